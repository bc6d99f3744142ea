#include "../engine/media_helpers.h"
#include "core/tsan_annotations.h"
#include "filters/av_audio_decoder.h"
#include "filters/av_codecs.h"
#include "filters/av_video_decoder.h"
#include "filters/video_process.h"
#include "filters/video_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <mutex>
#include <set>

using zvtest::Media;

namespace {

// What decoding one stream of a file gave: each buffer's time and its pictures' pixels (the rows
// of every plane without their padding) or its samples, the decoders plugged and the format.
struct TDecoded {
  std::vector<int64_t> times;
  std::vector<std::vector<uint8_t>> data;
  std::set<std::string> decoders;
  std::string format;    // video: "I420 320x240 1/1"
  bool readOnly = false; // some buffer's memory was read-only: lent by its decoder
  bool error = false;
};

struct TRun {
  std::mutex lock;
  std::set<std::string> decoders;
  const char* kind = "";
  GstElement* pipeline = nullptr;
  GstElement* out = nullptr;  // the end of the stream that is looked at
  GstElement* sink = nullptr; // its appsink
  bool linked = false;
  std::string theirs; // this decoder of GStreamer's libav plug-in instead of the program's own
};

std::vector<uint8_t> Pixels(GstBuffer* buffer, GstCaps* caps) {
  GstVideoInfo info;
  GstVideoFrame frame;
  std::vector<uint8_t> out;
  if (!gst_video_info_from_caps(&info, caps) || !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
    return out;
  ZV_TSAN_ACQUIRE(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)); // drawn into by the processor, as the video sink reads it
  for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&frame); ++p) {
    const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, p);
    const int bytes = GST_VIDEO_FRAME_COMP_WIDTH(&frame, p) * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, p);
    for (int y = 0; y < rows; ++y) {
      const auto* row = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p)) +
                        static_cast<ptrdiff_t>(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
      out.insert(out.end(), row, row + bytes);
    }
  }
  gst_video_frame_unmap(&frame);
  return out;
}

// Decodes the file's first stream of that kind ("video" or "audio") to its end. Sound is converted
// to interleaved 32-bit float, so that both decoders' samples compare.
TDecoded Decode(const std::string& file, const char* kind, const std::string& theirs, bool videoMeta,
                const std::string& effect = "") {
  TRun run;
  run.kind = kind;
  run.theirs = theirs;
  run.pipeline = gst_pipeline_new(nullptr);
  GstElement* src = gst_element_factory_make("filesrc", nullptr);
  GstElement* decode = gst_element_factory_make("decodebin", nullptr);
  g_object_set(src, "location", file.c_str(), nullptr);
  gst_bin_add_many(GST_BIN(run.pipeline), src, decode, nullptr);
  gst_element_link(src, decode);
  g_signal_connect(decode, "autoplug-select",
                   G_CALLBACK(+[](GstElement*, GstPad*, GstCaps*, GstElementFactory* f, gpointer self) -> int {
                     zv::TTsanUse use(self);
                     // GStreamer's libav decoder alone, when it is asked for.
                     const std::string& only = static_cast<TRun*>(self)->theirs;
                     const char* klass = gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_KLASS);
                     const bool skip =
                         !only.empty() && klass && std::strstr(klass, "Decoder") && only != GST_OBJECT_NAME(f);
                     return skip ? 2 /* GST_AUTOPLUG_SELECT_SKIP */ : 0 /* TRY */;
                   }),
                   &run);
  g_signal_connect(decode, "deep-element-added", G_CALLBACK(+[](GstBin*, GstBin*, GstElement* e, gpointer self) {
                     zv::TTsanUse use(self);
                     GstElementFactory* f = gst_element_get_factory(e);
                     const char* klass = f ? gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_KLASS) : nullptr;
                     auto* r = static_cast<TRun*>(self);
                     const char* want = std::string(r->kind) == "video" ? "Decoder/Video" : "Decoder/Audio";
                     if (klass && std::strstr(klass, want)) {
                       std::lock_guard<std::mutex> guard(r->lock);
                       r->decoders.insert(GST_OBJECT_NAME(f));
                     }
                   }),
                   &run);
  // The stream's end, made here (appsink is not made on streaming threads): its sound as interleaved
  // floats, its pictures read as the program's video sink reads them when asked to.
  const std::string tail = std::string(kind) == "audio"
                               ? "audioconvert ! audio/x-raw,format=F32LE,layout=interleaved ! appsink name=out"
                           : effect.empty() ? "appsink name=out"
                                            : "zvvideoproc effect=" + effect + " ! appsink name=out";
  run.out = gst_parse_bin_from_description(tail.c_str(), TRUE, nullptr);
  gst_bin_add(GST_BIN(run.pipeline), run.out);
  run.sink = gst_bin_get_by_name(GST_BIN(run.out), "out");
  g_object_set(run.sink, "sync", FALSE, nullptr);
  if (videoMeta) {
    GstPad* in = gst_element_get_static_pad(run.sink, "sink");
    gst_pad_add_probe(
        in, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
        +[](GstPad*, GstPadProbeInfo* info, gpointer) {
          GstQuery* q = GST_PAD_PROBE_INFO_QUERY(info);
          if (GST_QUERY_TYPE(q) == GST_QUERY_ALLOCATION)
            gst_query_add_allocation_meta(q, GST_VIDEO_META_API_TYPE, nullptr);
          return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(in);
  }
  g_signal_connect(decode, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                     zv::TTsanUse use(self);
                     auto* r = static_cast<TRun*>(self);
                     GstCaps* caps = gst_pad_get_current_caps(pad);
                     const std::string name = caps ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
                     if (caps)
                       gst_caps_unref(caps);
                     std::lock_guard<std::mutex> guard(r->lock);
                     GstElement* to = r->out;
                     if (r->linked || name.rfind(std::string(r->kind) + "/", 0) != 0) {
                       to = gst_element_factory_make("fakesink", nullptr);
                       gst_bin_add(GST_BIN(r->pipeline), to);
                       gst_element_sync_state_with_parent(to);
                     } else {
                       r->linked = true;
                     }
                     GstPad* in = gst_element_get_static_pad(to, "sink");
                     gst_pad_link(pad, in);
                     gst_object_unref(in);
                   }),
                   &run);
  ZV_TSAN_RELEASE(&run);
  TDecoded d;
  gst_element_set_state(run.pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(run.pipeline);
  while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(run.sink), 5 * GST_SECOND)) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    d.times.push_back(static_cast<int64_t>(GST_BUFFER_PTS(buffer)));
    d.readOnly = d.readOnly || GST_MEMORY_IS_READONLY(gst_buffer_peek_memory(buffer, 0));
    if (std::string(kind) == "video") {
      d.data.push_back(Pixels(buffer, caps));
      GstVideoInfo info;
      if (gst_video_info_from_caps(&info, caps))
        d.format = std::string(gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info))) + " " +
                   std::to_string(info.width) + "x" + std::to_string(info.height) + " " + std::to_string(info.par_n) +
                   "/" + std::to_string(info.par_d);
    } else {
      GstMapInfo map;
      if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        d.data.emplace_back(map.data, map.data + map.size);
        gst_buffer_unmap(buffer, &map);
      }
    }
    gst_sample_unref(sample);
  }
  if (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
    d.error = true;
    gst_message_unref(m);
  }
  gst_object_unref(bus);
  gst_element_set_state(run.pipeline, GST_STATE_NULL);
  ZV_TSAN_ACQUIRE(&run);
  gst_object_unref(run.sink);
  gst_object_unref(run.pipeline);
  d.decoders = run.decoders;
  return d;
}

std::vector<uint8_t> Joined(const TDecoded& d) {
  std::vector<uint8_t> all;
  for (const auto& b : d.data)
    all.insert(all.end(), b.begin(), b.end());
  return all;
}

class AvDecoders : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    gst_init(nullptr, nullptr);
    zv::RegisterAvVideoDecoder();
    zv::RegisterAvAudioDecoder();
    zv::RegisterVideoProcessor();
  }
};

// The program's decoders give what GStreamer's libav decoders give from the same library, picture
// for picture and sample for sample, at the same times: H.264 with B-frames (pictures reordered),
// MPEG-4 Part 2 with its aspect in the stream, MP3, AAC (raw and in ADTS frames) and AC-3. The
// sound leaves in fewer, longer pieces.
TEST_F(AvDecoders, DecodeWhatGStreamersLibavDecodersDecode) {
  struct TCase {
    const char* file;
    const char* kind;
    const char* ours;
    const char* theirs; // the same codec of libavcodec in GStreamer's plug-in
    const char* format; // the pictures' format, size and pixel aspect
  } cases[] = {
      {"h264_aac.mkv", "video", "zvavviddec", "avdec_h264", "I420 320x240 1/1"},
      {"mpeg4_mp3.avi", "video", "zvavviddec", "avdec_mpeg4", "I420 320x240 1/1"},
      {"anamorphic.mkv", "video", "zvavviddec", "avdec_mpeg4", "I420 720x576 64/45"},
      {"h264_aac.mkv", "audio", "zvavauddec", "avdec_aac", ""},
      {"mpeg4_mp3.avi", "audio", "zvavauddec", "avdec_mp3float", ""},
      {"avi/ff_mpeg4_aac.avi", "audio", "zvavauddec", "avdec_aac", ""},
      {"mediainfo/tagged.aac", "audio", "zvavauddec", "avdec_aac", ""},
      {"mediainfo/tagged.ac3", "audio", "zvavauddec", "avdec_ac3", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.kind);
    const bool video = std::string(c.kind) == "video";
    const TDecoded ours = Decode(Media(c.file), c.kind, "", video);
    const TDecoded theirs = Decode(Media(c.file), c.kind, c.theirs, false);
    EXPECT_FALSE(ours.error);
    EXPECT_FALSE(theirs.error);
    EXPECT_EQ(ours.decoders.count(c.ours), 1u);
    EXPECT_EQ(theirs.decoders, std::set<std::string>{c.theirs});
    ASSERT_FALSE(ours.data.empty());
    if (video) {
      EXPECT_EQ(ours.format, c.format);
      EXPECT_EQ(theirs.format, c.format);
      EXPECT_TRUE(ours.readOnly) << "pictures lent by the decoder, not copied";
      EXPECT_EQ(ours.times, theirs.times);
      ASSERT_EQ(ours.data.size(), theirs.data.size());
      for (size_t i = 0; i < ours.data.size(); ++i)
        ASSERT_EQ(ours.data[i], theirs.data[i]) << "picture " << i;
    } else {
      EXPECT_EQ(ours.times.front(), theirs.times.front());
      EXPECT_EQ(Joined(ours), Joined(theirs));
      // The same sound in pieces of a tenth of a second, a few packets each, not packet by packet.
      EXPECT_LE(ours.data.size() * 3, theirs.data.size() + 3) << theirs.data.size() << " packets";
      EXPECT_TRUE(std::is_sorted(ours.times.begin(), ours.times.end()));
    }
  }
}

// Where the next element does not read video metas, pictures are copied into its layout; where an
// effect is drawn into a lent picture, the processor draws into a copy: every picture shows the
// effect over the decoder's own picture, which later pictures are predicted from and which would
// otherwise carry the effect on into them.
TEST_F(AvDecoders, PicturesAreCopiedWhereTheyCannotBeLent) {
  const TDecoded lent = Decode(Media("h264_aac.mkv"), "video", "", true);
  const TDecoded copied = Decode(Media("h264_aac.mkv"), "video", "", false);
  EXPECT_FALSE(copied.readOnly);
  EXPECT_EQ(copied.times, lent.times);
  EXPECT_EQ(copied.data, lent.data);
  const TDecoded blurred = Decode(Media("h264_aac.mkv"), "video", "", true, "2");
  EXPECT_FALSE(blurred.error);
  EXPECT_FALSE(blurred.readOnly);
  ASSERT_EQ(blurred.data.size(), lent.data.size());
  zv::TVideoProcess process;
  zv::TVideoProcValues values;
  values.effect = 2; // the soft blur
  const int w = 320, h = 240;
  for (size_t i = 0; i < lent.data.size(); ++i) {
    std::vector<uint8_t> expected = lent.data[i];
    ASSERT_EQ(expected.size(), static_cast<size_t>(w * h * 3 / 2));
    uint8_t* y = expected.data();
    process.ProcessPlanar(y, w, y + w * h, w / 2, y + w * h * 5 / 4, w / 2, w, h, values, nullptr);
    ASSERT_NE(expected, lent.data[i]) << "picture " << i;
    ASSERT_EQ(blurred.data[i], expected) << "picture " << i;
  }
}

TEST(AvDecoderRank, TheEnvironmentRanksTheProgramsElementsAsGStreamersOwn) {
  struct TCase {
    const char* env;
    guint rank;
  } cases[] = {
      {nullptr, 257},
      {"zvavviddec:NONE", 0},
      {"avdec_mpeg4:NONE,zvavviddec:primary", 256},
      {"a:1,zvavviddec:300,b:2", 300},
      {"zvavviddecX:NONE", 257},
      {"zvavviddec:junk", 257},
      {"zvavviddec:", 257},
      {",,zvavviddec:MAX", G_MAXINT},
  };
  for (const TCase& c : cases) {
    if (c.env)
      setenv("GST_PLUGIN_FEATURE_RANK", c.env, 1);
    else
      unsetenv("GST_PLUGIN_FEATURE_RANK");
    EXPECT_EQ(zv::RankFromEnvironment("zvavviddec", 257), c.rank) << (c.env ? c.env : "(unset)");
  }
  unsetenv("GST_PLUGIN_FEATURE_RANK");
}

} // namespace
