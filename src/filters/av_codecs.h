#pragma once

#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zv {

// What the program's own decoders take, the codec that decodes it and the formats they give,
// between GStreamer's caps and libavcodec's identifiers.

// The decoders' sink caps, as a caps string for their pad templates.
extern const char* const kAvVideoDecoderCaps;
extern const char* const kAvAudioDecoderCaps;

// The codec for a stream of these caps; AV_CODEC_ID_NONE when it is not one the decoders take.
AVCodecID AvCodecForCaps(const GstCaps* caps);

// The GStreamer format of libavcodec's pictures and sound; UNKNOWN for those not handed on as
// they are.
GstVideoFormat AvVideoFormat(int pixelFormat);
GstAudioFormat AvAudioFormat(int sampleFormat);

// Decoding threads for a codec (libavcodec's name: "mpeg4", "h264") on a machine of `cores`
// processors, for pictures of width x height at `fps` (0: not known, taken as 30). One for the
// codecs whose pictures decode in a few milliseconds, and for H.264 up to 1080p at 30 pictures a
// second: frame threads add their own cost, a picture of delay and a set of pictures each to them.
// Otherwise one per processor, at most eight.
int AvDecodeThreads(const std::string& codec, int cores, int width, int height, double fps);

// The rank an element of the program registers with: the one GST_PLUGIN_FEATURE_RANK gives its
// name ("name:RANK,..." with NONE, MARGINAL, SECONDARY, PRIMARY, MAX or a number), else `rank`.
guint RankFromEnvironment(const char* name, guint rank);

} // namespace zv
