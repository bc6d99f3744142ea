#pragma once

#include <gst/gst.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace zv {

// The functions of libavcodec and libavutil the program's decoders call.
#define ZV_AV_FUNCTIONS(X)                                                                                             \
  X(avcodec_find_decoder)                                                                                              \
  X(avcodec_alloc_context3)                                                                                            \
  X(avcodec_open2)                                                                                                     \
  X(avcodec_free_context)                                                                                              \
  X(avcodec_send_packet)                                                                                               \
  X(avcodec_receive_frame)                                                                                             \
  X(avcodec_flush_buffers)                                                                                             \
  X(av_frame_alloc)                                                                                                    \
  X(av_frame_clone)                                                                                                    \
  X(av_frame_free)                                                                                                     \
  X(av_frame_unref)                                                                                                    \
  X(av_packet_alloc)                                                                                                   \
  X(av_packet_free)                                                                                                    \
  X(av_mallocz)                                                                                                        \
  X(av_pix_fmt_desc_get)                                                                                               \
  X(av_pix_fmt_count_planes)                                                                                           \
  X(av_get_pix_fmt_name)                                                                                               \
  X(av_image_get_linesize)                                                                                             \
  X(av_image_copy_plane)                                                                                               \
  X(av_channel_layout_default)                                                                                         \
  X(av_channel_layout_channel_from_index)                                                                              \
  X(av_get_bytes_per_sample)                                                                                           \
  X(av_sample_fmt_is_planar)

// libavcodec and libavutil, loaded when a decoder first needs them rather than with the program:
// they bring ninety libraries with them (one measures its timer in a busy loop as it loads), and
// most starts of the program open no film at once.
struct TAvLibrary {
#define ZV_AV_MEMBER(name) decltype(&::name) name = nullptr;
  ZV_AV_FUNCTIONS(ZV_AV_MEMBER)
#undef ZV_AV_MEMBER
};

// The functions, loaded on the first call from any thread; null when the libraries (of the major
// versions the program was built with) cannot be loaded.
const TAvLibrary* AvLibrary();

// What both decoders do alike.

// The loaded library, with an element error when it cannot be loaded.
const TAvLibrary* AvLibraryFor(GstElement* element);

// A codec context for a stream of these caps, its codec_data (at most `maxCodecData` bytes) given
// as the codec's extradata; none when no codec of libavcodec takes the caps.
AVCodecContext* AvContextForCaps(const GstCaps* caps, gsize maxCodecData);
// Opens it, with an element error when libavcodec refuses.
bool AvOpenContext(GstElement* element, AVCodecContext* ctx);

// The packet over a copy of the buffer's bytes (libavcodec reads a little past their end, so the
// copy ends in zeros); false for an empty or unreadable buffer, or one larger than `maxSize`.
bool AvPacketOf(GstBuffer* buffer, gsize maxSize, std::vector<uint8_t>& padded, AVPacket* packet);

} // namespace zv
