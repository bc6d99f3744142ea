#pragma once

#include <gst/gst.h>

namespace zv {

// "zvavviddec": H.264, HEVC and MPEG-4 Part 2 (DivX, XviD and their kin) decoded by libavcodec,
// ranked above GStreamer's own libav decoders so that automatic plugging takes it. Its pictures
// go downstream as libavcodec made them, without a copy, where the next element reads pictures
// through their video meta (read-only: an element that draws into one copies it first); it
// decodes on the threads the codec and picture size call for. Unlike the libav plug-in it needs
// only libavcodec, so opening a film loads a third of the libraries.
void RegisterAvVideoDecoder();

} // namespace zv
