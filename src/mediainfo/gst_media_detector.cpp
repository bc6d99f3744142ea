#include "mediainfo/gst_media_detector.h"

#include "core/tsan_annotations.h"
#include "mediainfo/stream_info.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <gst/gst.h>
#include <memory>
#include <mutex>

namespace zv {
namespace {

uint32_t FourCCOf(const char* text) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && text[i]; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  return v;
}

// The compression code a video format is known by in AVI files.
uint32_t VideoFourCC(const GstStructure* s) {
  const char* name = gst_structure_get_name(s);
  int version = 0;
  if (std::strcmp(name, "video/x-raw") == 0) {
    const char* format = gst_structure_get_string(s, "format");
    return format ? FourCCOf(format) : 0;
  }
  if (std::strcmp(name, "video/x-h264") == 0)
    return FourCCOf("H264");
  if (std::strcmp(name, "video/x-divx") == 0)
    return FourCCOf("DIVX");
  if (std::strcmp(name, "video/x-xvid") == 0)
    return FourCCOf("XVID");
  if (std::strcmp(name, "video/x-theora") == 0)
    return FourCCOf("THEO");
  if (std::strcmp(name, "image/jpeg") == 0)
    return FourCCOf("MJPG");
  if (std::strcmp(name, "video/x-flash-video") == 0)
    return FourCCOf("FLV1");
  if (std::strcmp(name, "video/x-vp8") == 0)
    return FourCCOf("VP80");
  if (std::strcmp(name, "video/x-vp9") == 0)
    return FourCCOf("VP90");
  if (std::strcmp(name, "video/x-h265") == 0)
    return FourCCOf("HEVC");
  if (std::strcmp(name, "video/x-wmv") == 0 && gst_structure_get_int(s, "wmvversion", &version))
    return FourCCOf(version == 1 ? "WMV1" : version == 2 ? "WMV2" : "WMV3");
  if (std::strcmp(name, "video/mpeg") == 0 && gst_structure_get_int(s, "mpegversion", &version))
    return FourCCOf(version == 4 ? "MP4V" : version == 2 ? "MPG2" : "MPG1");
  return 0;
}

// The wave format tag of an audio format, or the program's own tag for formats without one.
uint16_t FormatTag(const GstStructure* s) {
  const char* name = gst_structure_get_name(s);
  int version = 0, layer = 0;
  if (std::strcmp(name, "audio/mpeg") == 0 && gst_structure_get_int(s, "mpegversion", &version)) {
    if (version == 1)
      return gst_structure_get_int(s, "layer", &layer) && layer == 3 ? 0x0055 : 0x0050;
    return 0x00FF; // AAC
  }
  if (std::strcmp(name, "audio/x-vorbis") == 0)
    return 0x674F;
  if (std::strcmp(name, "audio/x-flac") == 0)
    return 0xF1AC;
  if (std::strcmp(name, "audio/x-ac3") == 0 || std::strcmp(name, "audio/ac3") == 0)
    return 0x2000;
  if (std::strcmp(name, "audio/x-wma") == 0 && gst_structure_get_int(s, "wmaversion", &version))
    return version == 1 ? 0x0160 : 0x0161;
  if (std::strcmp(name, "audio/x-raw") == 0) {
    const char* format = gst_structure_get_string(s, "format");
    return format && format[0] == 'F' ? 0x0003 : 0x0001;
  }
  if (std::strcmp(name, "audio/x-alaw") == 0)
    return 0x0006;
  if (std::strcmp(name, "audio/x-mulaw") == 0)
    return 0x0007;
  // AIFF and AU hold PCM (their parsers take no other); the media information reads an AU file's
  // own encoding.
  if (std::strcmp(name, "audio/x-aiff") == 0 || std::strcmp(name, "audio/x-au") == 0)
    return 0x0001;
  if (std::strcmp(name, "audio/x-opus") == 0)
    return 0x704F;
  if (std::strcmp(name, "audio/x-speex") == 0)
    return 0xA109;
  if (std::strcmp(name, "audio/x-wavpack") == 0)
    return 0x5756;
  return 0;
}

std::string TagText(const GstTagList* tags, const char* tag) {
  gchar* value = nullptr;
  if (!tags || !gst_tag_list_get_string(tags, tag, &value))
    return {};
  std::string s = value ? value : "";
  g_free(value);
  return s;
}

} // namespace

namespace {

// One stream of the file as the probing pipeline exposed it: its caps, and the tags that reached
// its sink.
struct TProbedStream {
  GstCaps* caps = nullptr;
  GstElement* sink = nullptr;
  GstTagList* tags = nullptr;
  std::shared_ptr<std::atomic<uint32_t>> firstPacketRate = std::make_shared<std::atomic<uint32_t>>(0);
};

// A sound stream's bit rate as its first packet tells it (tags may come only from a decoder).
GstPadProbeReturn OnFirstPacket(GstPad*, GstPadProbeInfo* info, gpointer rate) {
  ZV_TSAN_ACQUIRE(rate); // made on the thread that added the pad
  GstMapInfo map;
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    (*static_cast<std::shared_ptr<std::atomic<uint32_t>>*>(rate))->store(FirstPacketBitRate(map.data, map.size));
    gst_buffer_unmap(buffer, &map);
  }
  return GST_PAD_PROBE_REMOVE;
}

// The file taken apart as far as its demuxer and parsers go, never through a decoder: what a
// stream is, its picture size and rate, its sound format and bit rate are known by then, and no
// picture or sound is decoded to find them out.
struct TProbe {
  GstElement* pipeline = nullptr;
  std::mutex lock; // the streams are added on a streaming thread
  std::vector<TProbedStream> streams;
  std::vector<std::string> unknown; // streams nothing could take, by their caps' name
  GstTagList* global = nullptr;     // the file's own tags

  ~TProbe() {
    for (TProbedStream& p : streams) {
      gst_caps_unref(p.caps);
      if (p.tags)
        gst_tag_list_unref(p.tags);
    }
    if (global)
      gst_tag_list_unref(global);
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
  }

  // decodebin's answers to "autoplug-select" (GstAutoplugSelectResult, not in a public header).
  enum { kTry = 0, kExpose = 1 };
  static int OnSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer) {
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Decoder") ? kExpose : kTry;
  }

  static void OnPad(GstElement*, GstPad* pad, gpointer self) {
    ZV_TSAN_ACQUIRE(self); // made on the calling thread, which started the streaming threads
    auto* probe = static_cast<TProbe*>(self);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
      caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool media = s && (g_str_has_prefix(gst_structure_get_name(s), "video/") ||
                             g_str_has_prefix(gst_structure_get_name(s), "audio/") ||
                             g_str_has_prefix(gst_structure_get_name(s), "image/"));
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!caps || !sink) {
      if (caps)
        gst_caps_unref(caps);
      if (sink)
        gst_object_unref(sink);
      return;
    }
    // Sparse streams (texts, subpictures) need not bring a buffer before the file counts as read.
    g_object_set(sink, "sync", FALSE, "async", media ? TRUE : FALSE, nullptr);
    gst_bin_add(GST_BIN(probe->pipeline), sink);
    GstPad* in = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
    TProbedStream stream{caps, sink, nullptr};
    if (g_str_has_prefix(gst_structure_get_name(s), "audio/")) {
      auto* rate = new std::shared_ptr<std::atomic<uint32_t>>(stream.firstPacketRate);
      ZV_TSAN_RELEASE(rate);
      gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &OnFirstPacket, rate,
                        [](gpointer p) { delete static_cast<std::shared_ptr<std::atomic<uint32_t>>*>(p); });
    }
    gst_element_sync_state_with_parent(sink);
    std::lock_guard<std::mutex> guard(probe->lock);
    probe->streams.push_back(std::move(stream));
    ZV_TSAN_RELEASE(self);
  }

  static void OnUnknown(GstElement*, GstPad*, GstCaps* caps, gpointer self) {
    ZV_TSAN_ACQUIRE(self);
    auto* probe = static_cast<TProbe*>(self);
    const GstStructure* s = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    std::lock_guard<std::mutex> guard(probe->lock);
    probe->unknown.push_back(s ? gst_structure_get_name(s) : "");
    ZV_TSAN_RELEASE(self);
  }

  // The tags of a message from a stream's sink: the file's own (global scope) apart from the
  // stream's.
  void TakeTags(GstMessage* msg) {
    GstTagList* tags = nullptr;
    gst_message_parse_tag(msg, &tags);
    if (!tags)
      return;
    std::lock_guard<std::mutex> guard(lock);
    GstTagList** into = &global;
    if (gst_tag_list_get_scope(tags) == GST_TAG_SCOPE_STREAM) {
      into = nullptr;
      for (TProbedStream& p : streams)
        if (GST_MESSAGE_SRC(msg) == GST_OBJECT(p.sink))
          into = &p.tags;
    }
    if (into) {
      GstTagList* merged = gst_tag_list_merge(*into, tags, GST_TAG_MERGE_APPEND);
      if (*into)
        gst_tag_list_unref(*into);
      *into = merged;
    }
    gst_tag_list_unref(tags);
  }
};

uint32_t BitRateOf(const GstTagList* tags) {
  guint rate = 0;
  if (tags && !gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &rate) &&
      !gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &rate))
    gst_tag_list_get_uint(tags, GST_TAG_MAXIMUM_BITRATE, &rate);
  return rate;
}

bool IsTextCaps(const char* name) {
  return g_str_has_prefix(name, "text/") || g_str_has_prefix(name, "subpicture/") ||
         g_str_has_prefix(name, "application/x-ssa") || g_str_has_prefix(name, "application/x-ass") ||
         g_str_has_prefix(name, "application/x-subtitle");
}
} // namespace

bool TGstMediaDetector::Detect(const std::string& fileName, std::vector<TDetectedStream>& streams) {
  if (start_) {
    start_();
  } else {
    static std::once_flag once;
    std::call_once(once, [] {
      if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    });
  }
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(fileName, ec).string();
  if (!std::filesystem::is_regular_file(absolute, ec))
    return false; // a folder, a device or a pipe is no media file, and could hold the reader up
  TProbe probe;
  probe.pipeline = gst_pipeline_new(nullptr);
  GstElement* src = gst_element_factory_make("filesrc", nullptr);
  GstElement* decode = gst_element_factory_make("decodebin", nullptr);
  if (!probe.pipeline || !src || !decode) {
    if (src)
      gst_object_unref(src);
    if (decode)
      gst_object_unref(decode);
    return false;
  }
  g_object_set(src, "location", absolute.c_str(), nullptr);
  gst_bin_add_many(GST_BIN(probe.pipeline), src, decode, nullptr);
  gst_element_link(src, decode);
  g_signal_connect(decode, "autoplug-select", G_CALLBACK(&TProbe::OnSelect), &probe);
  g_signal_connect(decode, "pad-added", G_CALLBACK(&TProbe::OnPad), &probe);
  g_signal_connect(decode, "unknown-type", G_CALLBACK(&TProbe::OnUnknown), &probe);
  GstBus* bus = gst_element_get_bus(probe.pipeline);
  ZV_TSAN_RELEASE(&probe);
  bool ok = gst_element_set_state(probe.pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
  // Every message is taken in turn (tags among them) until the file is read, fails or runs out
  // of time.
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeout_) * G_USEC_PER_SEC;
  bool done = false;
  while (ok && !done) {
    const gint64 left = deadline - g_get_monotonic_time();
    GstMessage* msg = left > 0 ? gst_bus_timed_pop(bus, static_cast<GstClockTime>(left) * GST_USECOND) : nullptr;
    if (!msg) {
      ok = false;
      break;
    }
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_TAG: probe.TakeTags(msg); break;
    case GST_MESSAGE_ERROR: ok = false; break;
    case GST_MESSAGE_ASYNC_DONE: done = GST_MESSAGE_SRC(msg) == GST_OBJECT(probe.pipeline); break;
    default: break;
    }
    gst_message_unref(msg);
  }
  // Tags that came with the last buffers.
  while (GstMessage* msg = ok ? gst_bus_pop_filtered(bus, GST_MESSAGE_TAG) : nullptr) {
    probe.TakeTags(msg);
    gst_message_unref(msg);
  }
  gst_object_unref(bus);
  gint64 duration = 0;
  if (ok && !gst_element_query_duration(probe.pipeline, GST_FORMAT_TIME, &duration))
    duration = 0;
  gst_element_set_state(probe.pipeline, GST_STATE_NULL); // no streaming thread touches the probe now
  ZV_TSAN_ACQUIRE(&probe);
  ok = ok && (!probe.streams.empty() || !probe.unknown.empty());
  if (!ok)
    return false;
  const double length = static_cast<double>(std::max<gint64>(duration, 0)) / GST_SECOND;
  // The file's own tags: a container's, or for a bare stream the stream's. (Every stream's
  // merged would give a track name such as "Audio" as the file's title.)
  std::string title = TagText(probe.global, GST_TAG_TITLE), artist = TagText(probe.global, GST_TAG_ARTIST);
  std::string album = TagText(probe.global, GST_TAG_ALBUM);
  // Formats that keep their tags in the stream (Opus, Speex and FLAC in Ogg): the first audio
  // stream's, when the container has none.
  if (title.empty() && artist.empty())
    for (const TProbedStream& p : probe.streams)
      if (g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(p.caps, 0)), "audio/")) {
        title = TagText(p.tags, GST_TAG_TITLE);
        artist = TagText(p.tags, GST_TAG_ARTIST);
        album = TagText(p.tags, GST_TAG_ALBUM);
        break;
      }
  for (const TProbedStream& p : probe.streams) {
    const GstStructure* s = gst_caps_get_structure(p.caps, 0);
    const char* name = gst_structure_get_name(s);
    TDetectedStream d;
    d.length = length;
    if (g_str_has_prefix(name, "video/") || g_str_has_prefix(name, "image/")) {
      d.kind = TDetectedStream::Kind::Video;
      gst_structure_get_int(s, "width", &d.width);
      gst_structure_get_int(s, "height", &d.height);
      int n = 0, den = 0;
      if (gst_structure_get_fraction(s, "framerate", &n, &den) && den > 0)
        d.frameRate = static_cast<double>(n) / den;
      d.fourcc = VideoFourCC(s);
    } else if (g_str_has_prefix(name, "audio/")) {
      d.kind = TDetectedStream::Kind::Audio;
      int channels = 0, rate = 0;
      gst_structure_get_int(s, "channels", &channels);
      gst_structure_get_int(s, "rate", &rate);
      d.channels = static_cast<uint32_t>(std::max(channels, 0));
      d.sampleRate = static_cast<uint32_t>(std::max(rate, 0));
      d.bitRate = BitRateOf(p.tags) / 1000;
      if (d.bitRate == 0)
        d.bitRate = p.firstPacketRate->load();
      d.formatTag = FormatTag(s);
    } else {
      d.type = IsTextCaps(name) ? "subtitles" : "unknown";
    }
    streams.push_back(d);
  }
  for (size_t i = 0; i < probe.unknown.size(); ++i) {
    TDetectedStream d;
    d.length = length;
    d.type = "unknown";
    streams.push_back(d);
  }
  if (!streams.empty()) {
    streams.front().title = title;
    streams.front().artist = artist;
    streams.front().album = album;
  }
  return true;
}

} // namespace zv
