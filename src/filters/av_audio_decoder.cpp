/*
 * Runs as a GStreamer audio decoder element that hands each parsed packet to libavcodec and passes
 * on the whole packet's output as one decoded frame. Start loads the library and allocates the
 * reusable frame and packet, SetFormat builds and opens a codec context from the sink caps, and
 * HandleFrame sends one packet, drains every frame it yields, interleaves and reorders their
 * samples into one buffer and renegotiates the output caps whenever the frame format changes. All
 * per-element state sits in a heap TAudState that init creates and Finalize frees. Each callback
 * wraps itself in TTsanUse, because GStreamer's streaming threads call them.
 */
#include "filters/av_audio_decoder.h"

#include "core/tsan_annotations.h"
#include "filters/av_codecs.h"
#include "filters/av_library.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gst/audio/gstaudiodecoder.h>
#include <mutex>
#include <vector>

namespace zv {
namespace {

// Loaded by the time a decoder has started (see Start).
const TAvLibrary& Av() { return *AvLibrary(); }

// Packets above 1 MiB are not decoded: AvPacketOf refuses them and HandleFrame counts them as a
// frame that gave nothing.
constexpr gsize kMaxPacket = 1u << 20;
// Codec data above 64 KiB is left out, and the context then opens without extradata.
constexpr gsize kMaxCodecData = 1u << 16;

// The padded vector holds a copy of the packet with libavcodec's zeroed padding, and out collects
// the interleaved bytes of one packet until FinishFrame hands them on.
struct TAudState {
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::vector<uint8_t> padded;
  std::vector<uint8_t> out;
  // What was negotiated downstream last, and the channel order libavcodec gives against the one
  // GStreamer wants.
  int sampleFormat = AV_SAMPLE_FMT_NONE, rate = 0, channels = 0;
  // The channel mask when libavcodec gives a native-order layout, otherwise 0, so that other
  // orders compare only by channel count.
  uint64_t layout = 0;
  GstAudioInfo info{};
  bool reorder = false;
  // Positions in libavcodec's order (from) and in GStreamer's valid order (to); 64 entries match
  // the channel limit of the source template and of SetFormat.
  std::array<GstAudioChannelPosition, 64> from{}, to{};
};

// The state pointer is set in init and deleted in Finalize; the GObject instance itself holds only
// plain C data.
struct ZvAvAudDec {
  GstAudioDecoder parent;
  TAudState* state; // C++ state lives outside the GObject instance
};

struct ZvAvAudDecClass {
  GstAudioDecoderClass parent_class;
};

G_DEFINE_TYPE(ZvAvAudDec, zv_av_aud_dec, GST_TYPE_AUDIO_DECODER)

GstStaticPadTemplate g_srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format=(string){ U8, " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(S32) ", " GST_AUDIO_NE(
        F32) ", " GST_AUDIO_NE(F64) " }, layout=(string)interleaved, "
                                    "rate=(int)[ 1, MAX ], channels=(int)[ 1, 64 ]"));

// The cast holds because the GstAudioDecoder is the instance's first member.
TAudState& State(gpointer self) { return *reinterpret_cast<ZvAvAudDec*>(self)->state; }

// Any channel without a GStreamer position gives INVALID, and Negotiate then drops positions for
// the whole layout.
GstAudioChannelPosition PositionOf(AVChannel c) {
  switch (c) {
  case AV_CHAN_FRONT_LEFT: return GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT;
  case AV_CHAN_FRONT_RIGHT: return GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT;
  case AV_CHAN_FRONT_CENTER: return GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER;
  case AV_CHAN_LOW_FREQUENCY: return GST_AUDIO_CHANNEL_POSITION_LFE1;
  case AV_CHAN_BACK_LEFT: return GST_AUDIO_CHANNEL_POSITION_REAR_LEFT;
  case AV_CHAN_BACK_RIGHT: return GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT;
  case AV_CHAN_FRONT_LEFT_OF_CENTER: return GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER;
  case AV_CHAN_FRONT_RIGHT_OF_CENTER: return GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER;
  case AV_CHAN_BACK_CENTER: return GST_AUDIO_CHANNEL_POSITION_REAR_CENTER;
  case AV_CHAN_SIDE_LEFT: return GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT;
  case AV_CHAN_SIDE_RIGHT: return GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT;
  case AV_CHAN_TOP_CENTER: return GST_AUDIO_CHANNEL_POSITION_TOP_CENTER;
  case AV_CHAN_TOP_FRONT_LEFT: return GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_LEFT;
  case AV_CHAN_TOP_FRONT_CENTER: return GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_CENTER;
  case AV_CHAN_TOP_FRONT_RIGHT: return GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_RIGHT;
  case AV_CHAN_TOP_BACK_LEFT: return GST_AUDIO_CHANNEL_POSITION_TOP_REAR_LEFT;
  case AV_CHAN_TOP_BACK_CENTER: return GST_AUDIO_CHANNEL_POSITION_TOP_REAR_CENTER;
  case AV_CHAN_TOP_BACK_RIGHT: return GST_AUDIO_CHANNEL_POSITION_TOP_REAR_RIGHT;
  case AV_CHAN_LOW_FREQUENCY_2: return GST_AUDIO_CHANNEL_POSITION_LFE2;
  default: return GST_AUDIO_CHANNEL_POSITION_INVALID;
  }
}

// The output format for this frame, told downstream when it differs from the last one.
bool Negotiate(GstAudioDecoder* dec, const AVFrame* f) {
  TAudState& s = State(dec);
  const int channels = f->ch_layout.nb_channels;
  const uint64_t layout = f->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? f->ch_layout.u.mask : 0;
  // The cached format matches, so nothing is sent downstream again; this check runs for every
  // decoded frame.
  if (f->format == s.sampleFormat && f->sample_rate == s.rate && channels == s.channels && layout == s.layout)
    return true;
  const GstAudioFormat format = AvAudioFormat(f->format);
  // Too many channels would overrun the position arrays, and an unknown sample format cannot be
  // described in caps.
  if (format == GST_AUDIO_FORMAT_UNKNOWN || f->sample_rate <= 0 || channels <= 0 ||
      channels > static_cast<int>(s.from.size()))
    return false;
  // Mono and stereo as they are; more channels where libavcodec names them, in the order GStreamer
  // keeps (the samples are put in that order), otherwise without positions.
  bool positioned = channels > 2;
  // Stops at the first channel that has no position; mono and stereo never enter the loop.
  for (int i = 0; i < channels && positioned; ++i) {
    s.from[static_cast<size_t>(i)] = PositionOf(Av().av_channel_layout_channel_from_index(&f->ch_layout, i));
    positioned = s.from[static_cast<size_t>(i)] != GST_AUDIO_CHANNEL_POSITION_INVALID;
  }
  s.reorder = false;
  if (positioned) {
    s.to = s.from;
    // Sorting into GStreamer's order can fail, for example on repeated positions, and the caps
    // then carry no positions.
    positioned = gst_audio_channel_positions_to_valid_order(s.to.data(), channels);
    // Reordering happens only when sorting moved a channel; a layout already in GStreamer's order
    // is copied as it is.
    s.reorder = positioned && !std::equal(s.from.begin(), s.from.begin() + channels, s.to.begin());
  }
  gst_audio_info_set_format(&s.info, format, f->sample_rate, channels, positioned ? s.to.data() : nullptr);
  // On failure the cache keeps its old values, so the next frame tries to negotiate again.
  if (!gst_audio_decoder_set_output_format(dec, &s.info))
    return false;
  s.sampleFormat = f->format;
  s.rate = f->sample_rate;
  s.channels = channels;
  s.layout = layout;
  return true;
}

// The frame's samples added to the output, interleaved.
void AppendInterleaved(TAudState& s, const AVFrame* f) {
  const int channels = s.channels, samples = f->nb_samples;
  const int width = Av().av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
  // One packet of 1152 stereo S16 samples gives 1152 × 2 × 2 = 4608 bytes.
  const size_t bytes = static_cast<size_t>(samples) * static_cast<size_t>(channels) * static_cast<size_t>(width);
  const size_t at = s.out.size();
  s.out.resize(at + bytes);
  uint8_t* dst = s.out.data() + at;
  // Packed formats are already interleaved and are copied in one piece.
  if (!Av().av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format))) {
    std::memcpy(dst, f->extended_data[0], bytes);
  } else {
    // Each plane is spread to every channels-th sample slot, starting at its own channel's offset;
    // with stereo S16P, sample i of channel 1 lands at byte 4·i + 2.
    for (int c = 0; c < channels; ++c) {
      const uint8_t* src = f->extended_data[c];
      uint8_t* out = dst + static_cast<ptrdiff_t>(c) * width;
      for (int i = 0; i < samples; ++i, out += static_cast<ptrdiff_t>(channels) * width, src += width)
        std::memcpy(out, src, static_cast<size_t>(width));
    }
  }
  // Reorders in place only the bytes just appended, using the orders that Negotiate stored.
  if (s.reorder)
    gst_audio_reorder_channels(dst, bytes, GST_AUDIO_INFO_FORMAT(&s.info), channels, s.from.data(), s.to.data());
}

// What one packet decodes to, handed on as the decoding of one frame.
GstFlowReturn FinishFrame(GstAudioDecoder* dec) {
  TAudState& s = State(dec);
  // A packet that gave no samples still finishes one frame, so the base class keeps its timestamps
  // and counts in step.
  if (s.out.empty())
    return gst_audio_decoder_finish_frame(dec, nullptr, 1);
  GstBuffer* buffer = gst_audio_decoder_allocate_output_buffer(dec, s.out.size());
  if (!buffer)
    return GST_FLOW_ERROR;
  gst_buffer_fill(buffer, 0, s.out.data(), s.out.size());
  // Emptied only after copying, so the next packet starts with an empty buffer.
  s.out.clear();
  return gst_audio_decoder_finish_frame(dec, buffer, 1);
}

// Clearing the cache forces negotiation on the next frame; the frame and packet are kept for
// reuse.
void Close(TAudState& s) {
  if (s.ctx)
    Av().avcodec_free_context(&s.ctx);
  s.sampleFormat = AV_SAMPLE_FMT_NONE;
  s.rate = s.channels = 0;
  s.layout = 0;
}

gboolean SetFormat(GstAudioDecoder* dec, GstCaps* caps) {
  TTsanUse use(dec);
  TAudState& s = State(dec);
  // Any earlier context is freed first, so a caps change always starts with a fresh codec.
  Close(s);
  s.ctx = AvContextForCaps(caps, kMaxCodecData);
  if (!s.ctx)
    return FALSE;
  const GstStructure* st = gst_caps_get_structure(caps, 0);
  int rate = 0, channels = 0;
  // Rate and channel count from the caps are hints set before opening; values of 0 or less, and
  // more than 64 channels, are ignored.
  if (gst_structure_get_int(st, "rate", &rate) && rate > 0)
    s.ctx->sample_rate = rate;
  if (gst_structure_get_int(st, "channels", &channels) && channels > 0 && channels <= 64)
    Av().av_channel_layout_default(&s.ctx->ch_layout, channels);
  if (!AvOpenContext(GST_ELEMENT(dec), s.ctx)) {
    // Without a context, HandleFrame answers NOT_NEGOTIATED until caps succeed.
    Close(s);
    return FALSE;
  }
  return TRUE;
}

GstFlowReturn HandleFrame(GstAudioDecoder* dec, GstBuffer* buffer) {
  TTsanUse use(dec);
  TAudState& s = State(dec);
  if (!s.ctx)
    return GST_FLOW_NOT_NEGOTIATED;
  // A null buffer is the base class asking for a drain.
  if (!buffer) {
    // The codecs taken here keep no samples back: a drain only readies the codec for what follows.
    Av().avcodec_flush_buffers(s.ctx);
    return GST_FLOW_OK;
  }
  // A buffer that is empty, too large or cannot be mapped is dropped as one frame with no output.
  if (!AvPacketOf(buffer, kMaxPacket, s.padded, s.packet))
    return gst_audio_decoder_finish_frame(dec, nullptr, 1);
  GstFlowReturn flow = GST_FLOW_OK;
  s.out.clear();
  if (Av().avcodec_send_packet(s.ctx, s.packet) < 0) {
    // The macro counts the error and sets flow to an error only once the decoder's error limit is
    // passed; below it, the packet is dropped and decoding goes on.
    GST_AUDIO_DECODER_ERROR(dec, 1, STREAM, DECODE, (nullptr), ("libavcodec refused a frame of sound"), flow);
    return flow == GST_FLOW_OK ? gst_audio_decoder_finish_frame(dec, nullptr, 1) : flow;
  }
  // Takes every frame the packet yields, until libavcodec has nothing more to give or reports an
  // error.
  while (Av().avcodec_receive_frame(s.ctx, s.frame) == 0) {
    // A format that changes inside one packet (not seen in practice) starts its output anew.
    const bool same = s.out.empty() || (s.frame->format == s.sampleFormat && s.frame->sample_rate == s.rate &&
                                        s.frame->ch_layout.nb_channels == s.channels);
    if (!same)
      s.out.clear();
    if (!Negotiate(dec, s.frame)) {
      // The frame is released before returning so that it can be reused.
      Av().av_frame_unref(s.frame);
      GST_ELEMENT_ERROR(dec, CORE, NEGOTIATION, (nullptr), ("decoded sound cannot be handed on"));
      return GST_FLOW_NOT_NEGOTIATED;
    }
    AppendInterleaved(s, s.frame);
    Av().av_frame_unref(s.frame);
  }
  return FinishFrame(dec);
}

void Flush(GstAudioDecoder* dec, gboolean) {
  TTsanUse use(dec);
  if (TAudState& s = State(dec); s.ctx)
    Av().avcodec_flush_buffers(s.ctx);
}

gboolean Start(GstAudioDecoder* dec) {
  TTsanUse use(dec);
  // Fails the start, with an element error, when libavcodec or libavutil could not be loaded;
  // after this, Av() may be dereferenced.
  if (!AvLibraryFor(GST_ELEMENT(dec)))
    return FALSE;
  TAudState& s = State(dec);
  // Allocated once per element and reused across stop and start; freed only in Finalize.
  if (!s.frame)
    s.frame = Av().av_frame_alloc();
  if (!s.packet)
    s.packet = Av().av_packet_alloc();
  return s.frame && s.packet;
}

gboolean Stop(GstAudioDecoder* dec) {
  TTsanUse use(dec);
  // Stop frees only the codec context; a later Start and SetFormat build a new one.
  Close(State(dec));
  return TRUE;
}

void Finalize(GObject* object) {
  TTsanUse use(object);
  TAudState* s = reinterpret_cast<ZvAvAudDec*>(object)->state;
  Close(*s);
  if (s->frame)
    Av().av_frame_free(&s->frame);
  if (s->packet)
    Av().av_packet_free(&s->packet);
  delete s;
  // Chained last, after the C++ state is gone.
  G_OBJECT_CLASS(zv_av_aud_dec_parent_class)->finalize(object);
}

void zv_av_aud_dec_class_init(ZvAvAudDecClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "Zelvar audio decoder", "Codec/Decoder/Audio",
                                        "MPEG audio, AAC and AC-3 decoded by libavcodec", "Zelvar");
  // The sink template is built from the shared caps string at run time, while the source template
  // is static.
  gst_element_class_add_pad_template(
      element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, gst_caps_from_string(kAvAudioDecoderCaps)));
  gst_element_class_add_static_pad_template(element, &g_srcTemplate);
  GstAudioDecoderClass* decoder = GST_AUDIO_DECODER_CLASS(klass);
  decoder->start = Start;
  decoder->stop = Stop;
  decoder->set_format = SetFormat;
  decoder->handle_frame = HandleFrame;
  decoder->flush = Flush;
}

// About a tenth of a second of sound per output buffer.
constexpr GstClockTime kOutputPiece = 100 * GST_MSECOND;

void zv_av_aud_dec_init(ZvAvAudDec* self) {
  self->state = new TAudState();
  // Releases after creating the state, so that a streaming thread's acquire in any callback sees
  // it filled in.
  ZV_TSAN_RELEASE(self);
  gst_audio_decoder_set_drainable(GST_AUDIO_DECODER(self), TRUE);
  // Needs-format makes the base class require caps, and so SetFormat's context, before
  // handle_frame is called.
  gst_audio_decoder_set_needs_format(GST_AUDIO_DECODER(self), TRUE);
  // A file's sound leaves in pieces of about a tenth of a second instead of one packet's 20 to
  // 30 ms: every piece passes the renderer's queue, conversion, volume and sink, and per piece
  // that cost as much as decoding it. Live sources are handed on packet by packet as before.
  gst_audio_decoder_set_min_latency(GST_AUDIO_DECODER(self), kOutputPiece);
}

} // namespace

void RegisterAvAudioDecoder() {
  static std::once_flag once;
  // Registered once per process without a plugin, at a rank above primary unless
  // GST_PLUGIN_FEATURE_RANK names this element.
  std::call_once(once, [] {
    gst_element_register(nullptr, "zvavauddec", RankFromEnvironment("zvavauddec", GST_RANK_PRIMARY + 1),
                         zv_av_aud_dec_get_type());
  });
}

} // namespace zv
