/*
 * Decodes compressed video through libavcodec as a GStreamer video decoder element. HandleFrame
 * copies each input frame's bytes into a padded packet and tags the codec context with the frame's
 * system number before sending it. ReceiveAll then pulls each finished picture, and Output finds
 * its codec frame by that number, renegotiates caps when format, size or aspect ratio change, and
 * finishes the frame. A picture leaves wrapped without a copy when DecideAllocation found that
 * downstream reads video metas, and copied into a negotiated buffer otherwise. SetFormat builds a
 * codec context per caps, and Start must run first so the library is loaded and the picture and
 * packet exist.
 */
#include "filters/av_video_decoder.h"

#include "core/tsan_annotations.h"
#include "filters/av_codecs.h"
#include "filters/av_library.h"

#include <atomic>
#include <cstring>
#include <gst/video/gstvideodecoder.h>
#include <mutex>
#include <string>
#include <vector>

namespace zv {
namespace {

// Loaded by the time a decoder has started (see Start).
const TAvLibrary& Av() { return *AvLibrary(); }

// A picture whose codec frame is this far behind the last picture out, in decoding order, never
// comes: no codec keeps more pictures back for reordering. Its frame is let go.
constexpr int64_t kGhostWindow = 64;
// Larger compressed pictures than this are damage, not pictures.
constexpr gsize kMaxPacket = 64u << 20;
// The most codec_data bytes AvContextForCaps passes on as extradata: 1 << 20, one MiB.
constexpr gsize kMaxCodecData = 1u << 20;

// Per-element state, made in init and deleted in Finalize. ctx exists only from a successful
// SetFormat to Stop or the next SetFormat; picture and packet are allocated by Start and reused
// for every packet.
struct TVidState {
  AVCodecContext* ctx = nullptr;
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;
  // Reused for every packet as the zero-padded copy of the input that the packet reads, so it must
  // stay untouched until the send returns.
  std::vector<uint8_t> padded;
  // Held by reference from SetFormat and passed to set_output_state so the output caps inherit its
  // fields; unref'd on Stop, Finalize or replacement.
  GstVideoCodecState* input = nullptr;
  // What was negotiated downstream last.
  int format = AV_PIX_FMT_NONE, width = 0, height = 0;
  // {0, 1} until a picture is negotiated; compared with av_cmp_q, so equal ratios written
  // differently do not renegotiate.
  AVRational sar{0, 1};
  // The next element reads pictures through their video meta: libavcodec's own can go as they are.
  bool videoMeta = false;
};

struct ZvAvVidDec {
  GstVideoDecoder parent;
  TVidState* state; // C++ state lives outside the GObject instance
};

struct ZvAvVidDecClass {
  GstVideoDecoderClass parent_class;
};

G_DEFINE_TYPE(ZvAvVidDec, zv_av_vid_dec, GST_TYPE_VIDEO_DECODER)

GstStaticPadTemplate g_srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("{ I420, NV12, Y42B, Y444, GRAY8, I420_10LE, I422_10LE, Y444_10LE }")));

// The pointer must be a ZvAvVidDec: the cast is unchecked.
TVidState& State(gpointer self) { return *reinterpret_cast<ZvAvVidDec*>(self)->state; }

// A decoded picture lent downstream: each plane's memory holds a share, the last one frees it.
struct THeldPicture {
  // A clone holding references to libavcodec's buffers, freed with the last share.
  AVFrame* frame;
  // Starts at the plane count; each plane's wrapped memory drops one when it is freed.
  std::atomic<int> shares;
};

// fetch_sub returns the old count, so the call that sees 1 is the last and frees the clone;
// acq_rel orders every earlier plane user's reads before the free.
void ReleaseShare(gpointer data) {
  auto* held = static_cast<THeldPicture*>(data);
  ZV_TSAN_ACQUIRE(held); // made on the decoder's thread, let go wherever the last plane is
  if (held->shares.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Av().av_frame_free(&held->frame);
    delete held;
  }
}

// Rows and bytes per row of each plane of a picture.
struct TPlaneLayout {
  int planes = 0;
  int rows[4]{};
  int bytes[4]{};
};

// Planes 1 and 2 are chroma and take the height shifted down by log2_chroma_h, rounded up: a 4:2:0
// picture of 1081 rows has 541 chroma rows. Fails on an unknown format, more than four planes, a
// missing plane pointer, or a stride shorter than the row's bytes.
bool LayoutOf(const AVFrame* p, TPlaneLayout& l) {
  const auto format = static_cast<AVPixelFormat>(p->format);
  const AVPixFmtDescriptor* d = Av().av_pix_fmt_desc_get(format);
  l.planes = Av().av_pix_fmt_count_planes(format);
  if (!d || l.planes <= 0 || l.planes > 4)
    return false;
  for (int i = 0; i < l.planes; ++i) {
    const bool chroma = i == 1 || i == 2;
    l.rows[i] = chroma ? AV_CEIL_RSHIFT(p->height, d->log2_chroma_h) : p->height;
    l.bytes[i] = Av().av_image_get_linesize(format, p->width, i);
    if (!p->data[i] || l.bytes[i] <= 0 || p->linesize[i] < l.bytes[i] || l.rows[i] <= 0)
      return false;
  }
  return true;
}

// The picture as it is, its planes shared with libavcodec; none when its layout cannot be told.
GstBuffer* WrapPicture(const AVFrame* p) {
  TPlaneLayout l;
  if (!LayoutOf(p, l))
    return nullptr;
  // The clone adds references to the frame's buffers, so s.picture can be unref'd right after
  // while these planes stay valid.
  AVFrame* share = Av().av_frame_clone(p);
  if (!share)
    return nullptr;
  // One share per plane because exactly one wrapped memory is appended per plane.
  auto* held = new THeldPicture{share, l.planes};
  GstBuffer* buffer = gst_buffer_new();
  gsize offsets[GST_VIDEO_MAX_PLANES]{};
  gint strides[GST_VIDEO_MAX_PLANES]{};
  gsize at = 0;
  for (int i = 0; i < l.planes; ++i) {
    // The last row needs only its bytes, not a whole stride: 540 rows at stride 1024 with 960
    // bytes a row wrap 1024*539+960 bytes, so the memory never reaches past the plane.
    const gsize size = static_cast<gsize>(share->linesize[i]) * static_cast<gsize>(l.rows[i] - 1) + l.bytes[i];
    gst_buffer_append_memory(
        buffer, gst_memory_new_wrapped(GST_MEMORY_FLAG_READONLY, share->data[i], size, 0, size, held, &ReleaseShare));
    // Video meta offsets count across the buffer's joined memories, so each plane's offset is the
    // sum of the sizes before it.
    offsets[i] = at;
    strides[i] = share->linesize[i];
    at += size;
  }
  ZV_TSAN_RELEASE(held); // its planes go wherever the buffer goes
  // The meta carries libavcodec's own strides, which only an element reading video metas can
  // follow.
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, AvVideoFormat(p->format),
                                 static_cast<guint>(p->width), static_cast<guint>(p->height),
                                 static_cast<guint>(l.planes), offsets, strides);
  return buffer;
}

// The picture copied into a buffer of the negotiated layout, for an element that does not read
// video metas.
GstFlowReturn CopyPicture(GstVideoDecoder* dec, GstVideoCodecFrame* frame, const AVFrame* p) {
  TPlaneLayout l;
  if (!LayoutOf(p, l))
    return GST_FLOW_ERROR;
  // The buffer comes in the negotiated layout, whose strides may differ from libavcodec's.
  GstFlowReturn flow = gst_video_decoder_allocate_output_frame(dec, frame);
  if (flow != GST_FLOW_OK)
    return flow;
  GstVideoCodecState* out = gst_video_decoder_get_output_state(dec);
  GstVideoFrame v;
  // A null output state skips the mapping, and the frame fails.
  const bool mapped = out && gst_video_frame_map(&v, &out->info, frame->output_buffer, GST_MAP_WRITE);
  if (out)
    gst_video_codec_state_unref(out);
  if (!mapped)
    return GST_FLOW_ERROR;
  // Copies as many planes as both layouts have, each row at most the destination stride long, so a
  // narrower destination row is not overrun.
  for (int i = 0; i < l.planes && i < static_cast<int>(GST_VIDEO_FRAME_N_PLANES(&v)); ++i)
    Av().av_image_copy_plane(static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&v, i)),
                             GST_VIDEO_FRAME_PLANE_STRIDE(&v, i), p->data[i], p->linesize[i],
                             std::min(l.bytes[i], GST_VIDEO_FRAME_PLANE_STRIDE(&v, i)), l.rows[i]);
  gst_video_frame_unmap(&v);
  return GST_FLOW_OK;
}

// A flushing source pad means a seek is under way, not a failed negotiation, so no error reaches
// the pipeline.
GstFlowReturn NotNegotiated(GstVideoDecoder* dec) {
  return GST_PAD_IS_FLUSHING(GST_VIDEO_DECODER_SRC_PAD(dec)) ? GST_FLOW_FLUSHING : GST_FLOW_NOT_NEGOTIATED;
}

// The output format for this picture, told downstream when it differs from the last one.
GstFlowReturn Negotiate(GstVideoDecoder* dec, const AVFrame* p) {
  TVidState& s = State(dec);
  // Only a change of format, size or aspect ratio renegotiates; any other picture keeps the
  // current caps.
  if (p->format == s.format && p->width == s.width && p->height == s.height &&
      av_cmp_q(p->sample_aspect_ratio, s.sar) == 0)
    return GST_FLOW_OK;
  const GstVideoFormat format = AvVideoFormat(p->format);
  if (format == GST_VIDEO_FORMAT_UNKNOWN || p->width <= 0 || p->height <= 0) {
    const char* name = Av().av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format));
    GST_ELEMENT_ERROR(dec, STREAM, FORMAT, (nullptr),
                      ("pictures of %s, %dx%d, cannot be handed on", name ? name : "?", p->width, p->height));
    return GST_FLOW_NOT_NEGOTIATED;
  }
  // The output state inherits from s.input, which SetFormat has stored before any picture can
  // come.
  GstVideoCodecState* out = gst_video_decoder_set_output_state(dec, format, static_cast<guint>(p->width),
                                                               static_cast<guint>(p->height), s.input);
  GstVideoInfo& info = out->info;
  const GstStructure* in = gst_caps_get_structure(s.input->caps, 0);
  // What the container does not tell, the stream does.
  if (!gst_structure_has_field(in, "pixel-aspect-ratio") && p->sample_aspect_ratio.num > 0 &&
      p->sample_aspect_ratio.den > 0) {
    info.par_n = p->sample_aspect_ratio.num;
    info.par_d = p->sample_aspect_ratio.den;
  }
  if (!gst_structure_has_field(in, "colorimetry")) {
    // Full range comes from the frame's range flag or from the YUVJ formats that imply it.
    const bool full = p->color_range == AVCOL_RANGE_JPEG || p->format == AV_PIX_FMT_YUVJ420P ||
                      p->format == AV_PIX_FMT_YUVJ422P || p->format == AV_PIX_FMT_YUVJ444P;
    info.colorimetry.range = full ? GST_VIDEO_COLOR_RANGE_0_255 : GST_VIDEO_COLOR_RANGE_16_235;
    // Each colour field is set only when the stream states it, leaving the value set_output_state
    // chose otherwise.
    if (p->colorspace != AVCOL_SPC_UNSPECIFIED)
      info.colorimetry.matrix = gst_video_color_matrix_from_iso(p->colorspace);
    if (p->color_primaries != AVCOL_PRI_UNSPECIFIED)
      info.colorimetry.primaries = gst_video_color_primaries_from_iso(p->color_primaries);
    if (p->color_trc != AVCOL_TRC_UNSPECIFIED)
      info.colorimetry.transfer = gst_video_transfer_function_from_iso(p->color_trc);
  }
  info.interlace_mode = GST_VIDEO_INTERLACE_MODE_PROGRESSIVE;
  gst_video_codec_state_unref(out);
  if (!gst_video_decoder_negotiate(dec)) {
    // Forgetting the format makes the next picture try negotiation again, even with the same
    // parameters.
    s.format = AV_PIX_FMT_NONE;
    return NotNegotiated(dec);
  }
  s.format = p->format;
  s.width = p->width;
  s.height = p->height;
  s.sar = p->sample_aspect_ratio;
  return GST_FLOW_OK;
}

// Frames whose pictures can no longer come (a packet that held no picture) are let go.
void ReleaseGhosts(GstVideoDecoder* dec, guint32 number) {
  // get_frames gives each pending frame with a reference of its own, which release_frame or unref
  // consumes.
  GList* frames = gst_video_decoder_get_frames(dec);
  for (GList* l = frames; l; l = l->next) {
    auto* f = static_cast<GstVideoCodecFrame*>(l->data);
    // With the window of 64, when picture 200 comes out, every frame numbered below 136 is
    // released.
    if (static_cast<int64_t>(f->system_frame_number) < static_cast<int64_t>(number) - kGhostWindow)
      gst_video_decoder_release_frame(dec, f);
    else
      gst_video_codec_frame_unref(f);
  }
  g_list_free(frames);
}

GstFlowReturn Output(GstVideoDecoder* dec, AVFrame* p) {
  TVidState& s = State(dec);
  // reordered_opaque brings back the number HandleFrame set; a frame already released gives null,
  // and its picture is dropped.
  GstVideoCodecFrame* frame = gst_video_decoder_get_frame(dec, static_cast<int>(p->reordered_opaque));
  if (!frame) {
    Av().av_frame_unref(p);
    return GST_FLOW_OK;
  }
  ReleaseGhosts(dec, frame->system_frame_number);
  GstFlowReturn flow = Negotiate(dec, p);
  if (flow == GST_FLOW_OK) {
    // A null from WrapPicture falls back to the copy.
    frame->output_buffer = s.videoMeta ? WrapPicture(p) : nullptr;
    if (!frame->output_buffer)
      flow = CopyPicture(dec, frame, p);
  }
  if (flow == GST_FLOW_OK && (p->flags & AV_FRAME_FLAG_CORRUPT))
    GST_BUFFER_FLAG_SET(frame->output_buffer, GST_BUFFER_FLAG_CORRUPTED);
  // Safe on either path: the wrapped buffer holds its own clone, and the copy is done.
  Av().av_frame_unref(p);
  if (flow != GST_FLOW_OK) {
    // A failed frame is dropped so the base class's list does not keep it.
    gst_video_decoder_release_frame(dec, frame);
    return flow;
  }
  return gst_video_decoder_finish_frame(dec, frame);
}

GstFlowReturn ReceiveAll(GstVideoDecoder* dec) {
  TVidState& s = State(dec);
  GstFlowReturn flow = GST_FLOW_OK;
  // receive_frame returns nonzero when it needs input, after a drain or on error, ending the loop;
  // a failed push ends it too.
  while (flow == GST_FLOW_OK && Av().avcodec_receive_frame(s.ctx, s.picture) == 0)
    flow = Output(dec, s.picture);
  return flow;
}

// The pictures the codec still holds, then a codec ready for the next stream.
GstFlowReturn Drain(GstVideoDecoder* dec) {
  TTsanUse use(dec);
  TVidState& s = State(dec);
  if (!s.ctx)
    return GST_FLOW_OK;
  // A null packet puts the codec into drain mode, and the flush after it leaves that mode so the
  // same context takes packets again.
  GstFlowReturn flow = Av().avcodec_send_packet(s.ctx, nullptr) == 0 ? ReceiveAll(dec) : GST_FLOW_OK;
  Av().avcodec_flush_buffers(s.ctx);
  return flow;
}

// The negotiated values are reset so the next picture renegotiates; s.input stays, and each caller
// releases it separately.
void Close(TVidState& s) {
  if (s.ctx)
    Av().avcodec_free_context(&s.ctx);
  s.format = AV_PIX_FMT_NONE;
  s.width = s.height = 0;
  s.sar = AVRational{0, 1};
}

gboolean SetFormat(GstVideoDecoder* dec, GstVideoCodecState* state) {
  TTsanUse use(dec);
  TVidState& s = State(dec);
  // New caps end the old stream: the pictures it still holds go out before its context is freed.
  if (s.ctx) {
    Drain(dec);
    Close(s);
  }
  s.ctx = AvContextForCaps(state->caps, kMaxCodecData);
  if (!s.ctx)
    return FALSE;
  const GstVideoInfo& info = state->info;
  s.ctx->width = GST_VIDEO_INFO_WIDTH(&info);
  s.ctx->height = GST_VIDEO_INFO_HEIGHT(&info);
  // A rate of 0 when the caps give no denominator.
  const double fps = info.fps_d > 0 ? static_cast<double>(info.fps_n) / info.fps_d : 0;
  s.ctx->thread_count =
      AvDecodeThreads(s.ctx->codec->name, static_cast<int>(g_get_num_processors()), s.ctx->width, s.ctx->height, fps);
  s.ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (!AvOpenContext(GST_ELEMENT(dec), s.ctx)) {
    Close(s);
    return FALSE;
  }
  // Replaced only after a successful open, so a failed SetFormat keeps the old input state.
  if (s.input)
    gst_video_codec_state_unref(s.input);
  s.input = gst_video_codec_state_ref(state);
  return TRUE;
}

GstFlowReturn HandleFrame(GstVideoDecoder* dec, GstVideoCodecFrame* frame) {
  TTsanUse use(dec);
  TVidState& s = State(dec);
  // No context means no SetFormat has succeeded.
  if (!s.ctx) {
    gst_video_decoder_release_frame(dec, frame);
    return NotNegotiated(dec);
  }
  // An empty chunk (AVI's "same picture again") or damage: nothing to decode.
  if (!AvPacketOf(frame->input_buffer, kMaxPacket, s.padded, s.packet)) {
    gst_video_decoder_release_frame(dec, frame);
    return GST_FLOW_OK;
  }
  s.packet->flags = GST_BUFFER_FLAG_IS_SET(frame->input_buffer, GST_BUFFER_FLAG_DELTA_UNIT) ? 0 : AV_PKT_FLAG_KEY;
  // The picture comes back with the number of its frame, which the decoder's list keeps till then.
  s.ctx->reordered_opaque = frame->system_frame_number;
  const guint32 number = frame->system_frame_number;
  // The frame stays in the decoder's pending list after this unref, and Output finds it again by
  // number.
  gst_video_codec_frame_unref(frame);
  GstFlowReturn flow = GST_FLOW_OK;
  int sent;
  // EAGAIN means the codec's pictures must be taken first; the send is repeated after each
  // ReceiveAll.
  while ((sent = Av().avcodec_send_packet(s.ctx, s.packet)) == AVERROR(EAGAIN)) {
    flow = ReceiveAll(dec); // it takes no more before its pictures are taken
    if (flow != GST_FLOW_OK)
      return flow;
  }
  if (sent < 0)
    GST_VIDEO_DECODER_ERROR(dec, 1, STREAM, DECODE, (nullptr), ("libavcodec refused picture %u", number), flow);
  return flow == GST_FLOW_OK ? ReceiveAll(dec) : flow;
}

gboolean DecideAllocation(GstVideoDecoder* dec, GstQuery* query) {
  TTsanUse use(dec);
  // Output reads this to choose wrapping over copying.
  State(dec).videoMeta = gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  return GST_VIDEO_DECODER_CLASS(zv_av_vid_dec_parent_class)->decide_allocation(dec, query);
}

gboolean Start(GstVideoDecoder* dec) {
  TTsanUse use(dec);
  if (!AvLibraryFor(GST_ELEMENT(dec)))
    return FALSE;
  TVidState& s = State(dec);
  // Kept across stop and start, freed only in Finalize.
  if (!s.picture)
    s.picture = Av().av_frame_alloc();
  if (!s.packet)
    s.packet = Av().av_packet_alloc();
  return s.picture && s.packet;
}

gboolean Stop(GstVideoDecoder* dec) {
  TTsanUse use(dec);
  TVidState& s = State(dec);
  Close(s);
  if (s.input)
    gst_video_codec_state_unref(s.input);
  s.input = nullptr;
  return TRUE;
}

gboolean Flush(GstVideoDecoder* dec) {
  TTsanUse use(dec);
  // The context stays open for the same caps; only its held packets and pictures go.
  if (TVidState& s = State(dec); s.ctx)
    Av().avcodec_flush_buffers(s.ctx);
  return TRUE;
}

void Finalize(GObject* object) {
  TTsanUse use(object);
  // Every Av() call here follows a check on a member that exists only after Start loaded the
  // library.
  TVidState* s = reinterpret_cast<ZvAvVidDec*>(object)->state;
  Close(*s);
  if (s->input)
    gst_video_codec_state_unref(s->input);
  if (s->picture)
    Av().av_frame_free(&s->picture);
  if (s->packet)
    Av().av_packet_free(&s->packet);
  delete s;
  G_OBJECT_CLASS(zv_av_vid_dec_parent_class)->finalize(object);
}

void zv_av_vid_dec_class_init(ZvAvVidDecClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "Zelvar video decoder", "Codec/Decoder/Video",
                                        "H.264, HEVC and MPEG-4 video decoded by libavcodec", "Zelvar");
  gst_element_class_add_pad_template(
      element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, gst_caps_from_string(kAvVideoDecoderCaps)));
  gst_element_class_add_static_pad_template(element, &g_srcTemplate);
  GstVideoDecoderClass* decoder = GST_VIDEO_DECODER_CLASS(klass);
  decoder->start = Start;
  decoder->stop = Stop;
  decoder->set_format = SetFormat;
  decoder->handle_frame = HandleFrame;
  decoder->flush = Flush;
  decoder->drain = Drain;
  // The end of a stream and a drain both take out what the codec holds.
  decoder->finish = Drain;
  decoder->decide_allocation = DecideAllocation;
}

void zv_av_vid_dec_init(ZvAvVidDec* self) {
  self->state = new TVidState();
  ZV_TSAN_RELEASE(self);
  // Each input buffer is one whole compressed picture, so the base class asks for no parsing.
  gst_video_decoder_set_packetized(GST_VIDEO_DECODER(self), TRUE);
  // The base class refuses data before caps arrive, so SetFormat always precedes HandleFrame.
  gst_video_decoder_set_needs_format(GST_VIDEO_DECODER(self), TRUE);
}

} // namespace

void RegisterAvVideoDecoder() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Registered once per process, whichever thread calls first.
    gst_element_register(nullptr, "zvavviddec", RankFromEnvironment("zvavviddec", GST_RANK_PRIMARY + 1),
                         zv_av_vid_dec_get_type());
  });
}

} // namespace zv
