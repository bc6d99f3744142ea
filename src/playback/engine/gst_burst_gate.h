#pragma once

#include <gst/gst.h>

#include <cstddef>

namespace eng {

// Makes a queue of decoded pictures fill in bursts: once it holds its most, what feeds it waits
// until it is down to two pictures, then decodes the next ones one after the other. A decoder at
// work on consecutive pictures keeps its code and tables in the processor's caches, where one
// woken for each picture shown finds them gone: paced at 25 pictures a second, a 1080p MPEG-4
// decoder costs a third more than flat out. The queue's own blocking does the waiting, so flushes
// and state changes release the decoder as from any full queue.
//
// The most is `pictures`, fewer when that many of the stream's pictures would take more than
// `bytes` (a 4K picture is 12 MB); until the stream's format is known, and for pictures so large
// that two would not fit, the queue holds two. So do the first `warmUp` pictures of a stream: the
// pictures decoded ahead would only add to the work before the first one is shown. `queue` is a
// GStreamer queue element.
void AddBurstGate(GstElement* queue, unsigned pictures, size_t bytes, unsigned warmUp = 0);

// The most pictures the gate lets the queue hold for pictures of `pictureBytes`.
unsigned BurstPictures(unsigned pictures, size_t bytes, size_t pictureBytes);

} // namespace eng
