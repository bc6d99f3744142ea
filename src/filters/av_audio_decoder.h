#pragma once

#include <gst/gst.h>

namespace zv {

// "zvavauddec": MPEG audio (layers 1 to 3), AAC, AC-3 and E-AC-3 decoded by libavcodec into
// interleaved samples, ranked above GStreamer's own libav decoders so that automatic plugging takes
// it: together with the video decoder a film opens without the libav plug-in and the hundred
// libraries it brings.
void RegisterAvAudioDecoder();

} // namespace zv
