#include "filters/video_sink.h"

#include "core/tsan_annotations.h"
#include "filters/picture_draw.h"
#include "filters/picture_levels_meta.h"

#include <algorithm>
#include <atomic>
#include <gst/video/gstvideosink.h>
#include <gst/video/video.h>
#include <mutex>
#include <optional>
#include <vector>

namespace zv {
namespace {

// The picture of a mapped frame as the drawer takes it; false for a format it does not know.
bool PictureOf(const GstVideoFrame& frame, TPictureSource& p) {
  switch (GST_VIDEO_FRAME_FORMAT(&frame)) {
  case GST_VIDEO_FORMAT_I420: p.format = TPixelFormat::I420; break;
  case GST_VIDEO_FORMAT_YV12: p.format = TPixelFormat::YV12; break;
  case GST_VIDEO_FORMAT_NV12: p.format = TPixelFormat::NV12; break;
  case GST_VIDEO_FORMAT_YUY2: p.format = TPixelFormat::YUY2; break;
  case GST_VIDEO_FORMAT_BGRx: p.format = TPixelFormat::BGRx; break;
  default: return false;
  }
  for (guint i = 0; i < std::min(GST_VIDEO_FRAME_N_PLANES(&frame), 3u); ++i) {
    p.plane[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
    p.stride[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i);
  }
  p.width = GST_VIDEO_FRAME_WIDTH(&frame);
  p.height = GST_VIDEO_FRAME_HEIGHT(&frame);
  const GstVideoColorimetry& c = frame.info.colorimetry;
  p.matrix = c.matrix == GST_VIDEO_COLOR_MATRIX_BT709    ? TColourMatrix::Bt709
             : c.matrix == GST_VIDEO_COLOR_MATRIX_BT2020 ? TColourMatrix::Bt2020
                                                         : TColourMatrix::Bt601;
  p.fullRange = c.range == GST_VIDEO_COLOR_RANGE_0_255;
  return true;
}

struct TSinkState {
  std::mutex lock;
  eng::IVideoOutput* output = nullptr;
  GstVideoInfo info{};
  bool haveInfo = false;
  std::atomic<uint64_t> frames{0};
  // Pictures that reached the sink in their segment; those not handed over came too late.
  std::atomic<uint64_t> received{0};
  // The pictures prepared and handed over last: a prerolled picture comes again when playback
  // starts. Used by the streaming thread only.
  const GstBuffer* lastPrepared = nullptr;
  const GstBuffer* lastBuffer = nullptr;
  GstClockTime lastPreparedPts = GST_CLOCK_TIME_NONE, lastPts = GST_CLOCK_TIME_NONE;
  // Shared with the frames handed out, which may outlive the element.
  std::shared_ptr<TPictureDrawer> drawer = std::make_shared<TPictureDrawer>();
};

struct ZvVideoSink {
  GstVideoSink parent;
  TSinkState* state; // C++ state lives outside the GObject instance
};

struct ZvVideoSinkClass {
  GstVideoSinkClass parent_class;
};

G_DEFINE_TYPE(ZvVideoSink, zv_video_sink, GST_TYPE_VIDEO_SINK)

GstStaticPadTemplate g_sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("video/x-raw, format=(string){ I420, YV12, NV12, YUY2, BGRx }"));

// The state is made where the element is made (a thread of the demuxer's, as its pads appear) and
// read on the streaming thread, ordered by GStreamer's locks that the thread sanitizer cannot see;
// the streaming thread's callbacks mark their use of it for the finalizer the same way.
TSinkState& State(gpointer self) {
  ZV_TSAN_ACQUIRE(self);
  return *reinterpret_cast<ZvVideoSink*>(self)->state;
}

gboolean SetCaps(GstBaseSink* sink, GstCaps* caps) {
  const TTsanUse use(sink); // for the finalizer, on whichever thread lets the sink go
  TSinkState& s = State(sink);
  std::lock_guard<std::mutex> guard(s.lock);
  s.haveInfo = gst_video_info_from_caps(&s.info, caps);
  return s.haveInfo;
}

// Pictures are read through their video meta, so a decoder may hand over its own padded pictures
// instead of copying each into a tightly packed buffer.
gboolean ProposeAllocation(GstBaseSink*, GstQuery* query) {
  gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  return TRUE;
}

GstFlowReturn Prepare(GstBaseSink* sink, GstBuffer* buffer) {
  const TTsanUse use(sink); // for the finalizer, on whichever thread lets the sink go
  // The prerolled picture is prepared again when playback starts.
  TSinkState& s = State(sink);
  const bool again = buffer == s.lastPrepared && GST_BUFFER_PTS(buffer) == s.lastPreparedPts;
  s.lastPrepared = buffer;
  s.lastPreparedPts = GST_BUFFER_PTS(buffer);
  if (!again)
    s.received.fetch_add(1, std::memory_order_relaxed);
  return GST_FLOW_OK;
}

// Keeps a mapped picture alive while the output shows it, with what the video processor left to
// be done to it where it is drawn.
struct TMappedFrame {
  GstVideoFrame frame{};
  TPictureSource picture;
  std::optional<TPictureLevels> levels;
  ~TMappedFrame() {
    if (!frame.buffer)
      return;
    ZV_TSAN_RELEASE(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)); // the pool may hand the picture out again
    gst_video_frame_unmap(&frame);
  }
};

GstFlowReturn ShowFrame(GstVideoSink* sink, GstBuffer* buffer) {
  const TTsanUse use(sink); // for the finalizer, on whichever thread lets the sink go
  TSinkState& s = State(sink);
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.output || !s.haveInfo)
    return GST_FLOW_OK;
  auto mapped = std::make_shared<TMappedFrame>();
  if (!gst_video_frame_map(&mapped->frame, &s.info, buffer, GST_MAP_READ))
    return GST_FLOW_OK; // a picture that cannot be read is skipped, playback goes on
  ZV_TSAN_ACQUIRE(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)); // written by the processor
  if (!PictureOf(mapped->frame, mapped->picture))
    return GST_FLOW_OK;
  if (const TPictureLevels* levels = PictureLevelsOf(buffer))
    mapped->levels = *levels;
  eng::TVideoFrame f;
  f.width = GST_VIDEO_FRAME_WIDTH(&mapped->frame);
  f.height = GST_VIDEO_FRAME_HEIGHT(&mapped->frame);
  if (GST_VIDEO_INFO_PAR_N(&s.info) > 0 && GST_VIDEO_INFO_PAR_D(&s.info) > 0) {
    f.parN = GST_VIDEO_INFO_PAR_N(&s.info);
    f.parD = GST_VIDEO_INFO_PAR_D(&s.info);
  }
  f.time = GST_BUFFER_PTS_IS_VALID(buffer) ? static_cast<int64_t>(GST_BUFFER_PTS(buffer) / 100) : 0;
  // The decoder's picture is converted where it is shown, straight into the window's buffer.
  std::weak_ptr<TMappedFrame> picture = mapped;
  f.draw = [picture, drawer = s.drawer](uint8_t* dst, int dstStride, int dstWidth, int dstHeight,
                                        const eng::TPictureRect* part) {
    std::shared_ptr<TMappedFrame> m = picture.lock();
    if (!m)
      return false;
    const TPictureLevels* levels = m->levels ? &*m->levels : nullptr;
    if (!part)
      return drawer->Draw(m->picture, levels, dst, dstStride, dstWidth, dstHeight);
    // Upside down, the part shown comes from the mirrored rows.
    const int y = levels && levels->flip ? m->picture.height - part->y - part->height : part->y;
    return drawer->Draw(CropPicture(m->picture, part->x, y, part->width, part->height), levels, dst, dstStride,
                        dstWidth, dstHeight);
  };
  f.keepAlive = mapped;
  const bool again = buffer == s.lastBuffer && GST_BUFFER_PTS(buffer) == s.lastPts;
  s.lastBuffer = buffer;
  s.lastPts = GST_BUFFER_PTS(buffer);
  f.sequence = again ? s.frames.load(std::memory_order_relaxed) : s.frames.fetch_add(1, std::memory_order_relaxed) + 1;
  const uint64_t received = s.received.load(std::memory_order_relaxed);
  f.lateDrops = received > f.sequence ? received - f.sequence : 0;
  s.output->PresentFrame(std::move(f));
  return GST_FLOW_OK;
}

void Finalize(GObject* object) {
  // The last reference may go on another thread than the one that made the element; GLib's
  // reference count orders the two, unseen by the thread sanitizer.
  ZV_TSAN_ACQUIRE(object);
  delete reinterpret_cast<ZvVideoSink*>(object)->state;
  G_OBJECT_CLASS(zv_video_sink_parent_class)->finalize(object);
}

void zv_video_sink_class_init(ZvVideoSinkClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "Zelvar video sink", "Sink/Video",
                                        "Hands pictures to the player's video widget", "Zelvar");
  gst_element_class_add_static_pad_template(element, &g_sinkTemplate);
  GST_BASE_SINK_CLASS(klass)->set_caps = SetCaps;
  GST_BASE_SINK_CLASS(klass)->prepare = Prepare;
  GST_BASE_SINK_CLASS(klass)->propose_allocation = ProposeAllocation;
  GST_VIDEO_SINK_CLASS(klass)->show_frame = ShowFrame;
}

void zv_video_sink_init(ZvVideoSink* self) {
  self->state = new TSinkState();
  ZV_TSAN_RELEASE(self);
}

} // namespace

GType ZvVideoSinkGetType() { return zv_video_sink_get_type(); }

void RegisterVideoSink() {
  static std::once_flag once;
  std::call_once(once, [] { gst_element_register(nullptr, "zvvideosink", GST_RANK_NONE, zv_video_sink_get_type()); });
}

bool IsZvVideoSink(GstElement* element) {
  return element && G_TYPE_CHECK_INSTANCE_TYPE(element, zv_video_sink_get_type());
}

void ZvVideoSinkSetOutput(GstElement* sink, eng::IVideoOutput* output) {
  if (!IsZvVideoSink(sink))
    return;
  TSinkState& s = State(sink);
  eng::IVideoOutput* old;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    old = s.output;
    s.output = output;
  }
  if (old && old != output)
    old->ClearFrame();
}

uint64_t ZvVideoSinkFrameCount(GstElement* sink) {
  return IsZvVideoSink(sink) ? State(sink).frames.load(std::memory_order_relaxed) : 0;
}

} // namespace zv
