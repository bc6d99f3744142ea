/*
 * Translates between GStreamer caps and libavcodec: which codec decodes a given stream, which
 * GStreamer format a decoded picture or sound format becomes, how many threads a video decoder
 * should use, and what rank an element gets from GST_PLUGIN_FEATURE_RANK. The caps strings here
 * define the decoders' sink templates, and AvCodecForCaps accepts exactly those families.
 */
#include "filters/av_codecs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zv {
namespace {
// Names match regardless of case; any other text must be a decimal number up to G_MAXINT. "256"
// gives 256, while "12x", "" and "-1" (strtoul wraps it past G_MAXINT) all give the fallback.
guint ParseRank(const std::string& text, guint fallback) {
  static const std::pair<const char*, guint> kNamed[] = {{"NONE", GST_RANK_NONE},
                                                         {"MARGINAL", GST_RANK_MARGINAL},
                                                         {"SECONDARY", GST_RANK_SECONDARY},
                                                         {"PRIMARY", GST_RANK_PRIMARY},
                                                         {"MAX", G_MAXINT}};
  for (const auto& [name, rank] : kNamed)
    if (g_ascii_strcasecmp(text.c_str(), name) == 0)
      return rank;
  char* end = nullptr;
  const unsigned long n = std::strtoul(text.c_str(), &end, 10);
  return !text.empty() && end && *end == '\0' && n <= G_MAXINT ? static_cast<guint>(n) : fallback;
}

} // namespace

// Parsed streams only: the parsers in front cut them into whole pictures and frames.
const char* const kAvVideoDecoderCaps = "video/x-h264, stream-format=(string){ avc, avc3, byte-stream }, "
                                        "alignment=(string)au; "
                                        "video/x-h265, stream-format=(string){ hvc1, hev1, byte-stream }, "
                                        "alignment=(string)au; "
                                        "video/mpeg, mpegversion=(int)4, systemstream=(boolean)false; "
                                        "video/x-divx, divxversion=(int)[ 3, 5 ]; "
                                        "video/x-xvid; "
                                        "video/x-msmpeg, msmpegversion=(int)43";

// Only parsed or framed streams, so that every input buffer holds whole packets for HandleFrame.
const char* const kAvAudioDecoderCaps = "audio/mpeg, mpegversion=(int)1, layer=(int)[ 1, 3 ], parsed=(boolean)true; "
                                        "audio/mpeg, mpegversion=(int){ 2, 4 }, framed=(boolean)true, "
                                        "stream-format=(string){ raw, adts }; "
                                        "audio/x-ac3, framed=(boolean)true; "
                                        "audio/x-eac3, framed=(boolean)true";

// Only the first structure of the caps counts.
AVCodecID AvCodecForCaps(const GstCaps* caps) {
  if (!caps || gst_caps_get_size(caps) == 0)
    return AV_CODEC_ID_NONE;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const char* name = gst_structure_get_name(s);
  int version = 0;
  if (std::strcmp(name, "video/x-h264") == 0)
    return AV_CODEC_ID_H264;
  if (std::strcmp(name, "video/x-h265") == 0)
    return AV_CODEC_ID_HEVC;
  if (std::strcmp(name, "video/x-xvid") == 0)
    return AV_CODEC_ID_MPEG4;
  // DivX 3 is the MS-MPEG-4 v3 codec, while DivX 4 and 5 are plain MPEG-4 Part 2; a missing
  // version field gives NONE.
  if (std::strcmp(name, "video/x-divx") == 0 && gst_structure_get_int(s, "divxversion", &version))
    return version == 3 ? AV_CODEC_ID_MSMPEG4V3 : version == 4 || version == 5 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_NONE;
  if (std::strcmp(name, "video/x-msmpeg") == 0 && gst_structure_get_int(s, "msmpegversion", &version))
    return version == 43 ? AV_CODEC_ID_MSMPEG4V3 : AV_CODEC_ID_NONE;
  if (std::strcmp(name, "video/mpeg") == 0 && gst_structure_get_int(s, "mpegversion", &version))
    return version == 4 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_NONE;
  if (std::strcmp(name, "audio/x-ac3") == 0)
    return AV_CODEC_ID_AC3;
  if (std::strcmp(name, "audio/x-eac3") == 0)
    return AV_CODEC_ID_EAC3;
  // Version 2 and version 4 are both AAC; version 1 also needs a layer field from 1 to 3.
  if (std::strcmp(name, "audio/mpeg") == 0 && gst_structure_get_int(s, "mpegversion", &version)) {
    if (version == 2 || version == 4)
      return AV_CODEC_ID_AAC;
    int layer = 0;
    if (version == 1 && gst_structure_get_int(s, "layer", &layer))
      return layer == 1   ? AV_CODEC_ID_MP1
             : layer == 2 ? AV_CODEC_ID_MP2
             : layer == 3 ? AV_CODEC_ID_MP3
                          : AV_CODEC_ID_NONE;
  }
  return AV_CODEC_ID_NONE;
}

GstVideoFormat AvVideoFormat(int pixelFormat) {
  switch (pixelFormat) {
  // Full-range (J) formats map to the same GStreamer layout as the limited-range ones.
  case AV_PIX_FMT_YUV420P:
  case AV_PIX_FMT_YUVJ420P: return GST_VIDEO_FORMAT_I420;
  case AV_PIX_FMT_NV12: return GST_VIDEO_FORMAT_NV12;
  case AV_PIX_FMT_YUV422P:
  case AV_PIX_FMT_YUVJ422P: return GST_VIDEO_FORMAT_Y42B;
  case AV_PIX_FMT_YUV444P:
  case AV_PIX_FMT_YUVJ444P: return GST_VIDEO_FORMAT_Y444;
  case AV_PIX_FMT_GRAY8: return GST_VIDEO_FORMAT_GRAY8;
  case AV_PIX_FMT_YUV420P10LE: return GST_VIDEO_FORMAT_I420_10LE;
  case AV_PIX_FMT_YUV422P10LE: return GST_VIDEO_FORMAT_I422_10LE;
  case AV_PIX_FMT_YUV444P10LE: return GST_VIDEO_FORMAT_Y444_10LE;
  default: return GST_VIDEO_FORMAT_UNKNOWN;
  }
}

GstAudioFormat AvAudioFormat(int sampleFormat) {
  switch (sampleFormat) {
  // Planar and packed sound map to the same format because the audio decoder interleaves planar
  // samples itself.
  case AV_SAMPLE_FMT_U8:
  case AV_SAMPLE_FMT_U8P: return GST_AUDIO_FORMAT_U8;
  case AV_SAMPLE_FMT_S16:
  case AV_SAMPLE_FMT_S16P: return GST_AUDIO_FORMAT_S16;
  case AV_SAMPLE_FMT_S32:
  case AV_SAMPLE_FMT_S32P: return GST_AUDIO_FORMAT_S32;
  case AV_SAMPLE_FMT_FLT:
  case AV_SAMPLE_FMT_FLTP: return GST_AUDIO_FORMAT_F32;
  case AV_SAMPLE_FMT_DBL:
  case AV_SAMPLE_FMT_DBLP: return GST_AUDIO_FORMAT_F64;
  default: return GST_AUDIO_FORMAT_UNKNOWN;
  }
}

int AvDecodeThreads(const std::string& codec, int cores, int width, int height, double fps) {
  // MPEG-1, MPEG-2 and MPEG-4 Part 2 and their relatives, motion JPEG, the early Windows Media
  // codecs and DV: a 1080p picture in 3 ms or less on one core.
  static const char* const kLight[] = {"mpeg1video", "mpeg2video", "mpeg4",   "msmpeg4", "msmpeg4v1", "msmpeg4v2",
                                       "msmpeg4v3",  "h263",       "h263i",   "h263p",   "flv",       "mjpeg",
                                       "mjpegb",     "wmv1",       "wmv2",    "dvvideo", "svq1",      "cinepak",
                                       "mpegvideo",  "indeo3",     "msvideo1"};
  for (const char* light : kLight)
    if (codec == light)
      return 1;
  // Pixels per second, with negative sizes taken as 0 and an unknown rate as 30 pictures a second.
  const double rate = std::max(width, 0) * static_cast<double>(std::max(height, 0)) * (fps > 0 ? fps : 30);
  // The limit is 1920 × 1088 × 30 ≈ 62.7 million. 1280×720 at 60 gives 55.3 million, so one
  // thread; 1920×1080 at 60 gives 124 million and falls through to the per-core count.
  if (codec == "h264" && width > 0 && height > 0 && rate <= 1920.0 * 1088 * 30)
    return 1;
  // Zero or negative core counts give 1, and sixteen cores give 8.
  return std::clamp(cores, 1, 8);
}

guint RankFromEnvironment(const char* name, guint rank) {
  const char* env = std::getenv("GST_PLUGIN_FEATURE_RANK");
  if (!env)
    return rank;
  const std::string list = env;
  // The bound includes the end, so the item after the last comma is read, and empty items match
  // nothing.
  for (size_t at = 0; at <= list.size();) {
    const size_t end = std::min(list.find(',', at), list.size());
    const std::string item = list.substr(at, end - at);
    const size_t colon = item.find(':');
    // The text before the colon must equal the whole name; a later matching item overrides an
    // earlier one, and a bad rank keeps whatever rank came before it.
    if (colon != std::string::npos && item.compare(0, colon, name) == 0)
      rank = ParseRank(item.substr(colon + 1), rank);
    at = end + 1;
  }
  return rank;
}

} // namespace zv
