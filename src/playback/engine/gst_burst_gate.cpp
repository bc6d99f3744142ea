#include "playback/engine/gst_burst_gate.h"

#include "core/tsan_annotations.h"

#include <gst/video/video.h>

#include <algorithm>
#include <atomic>

namespace eng {
namespace {

// The queue drains to two pictures before it is filled again. Its limit while it drains is the same
// two, so that the queue itself never lets the decoder in before the gate has opened (a picture
// leaving wakes the decoder before the gate sees the level it left).
constexpr guint kResume = 2;
constexpr guint kFewest = 2; // without bursts: a queue of two

struct TBurstGate {
  GstElement* queue; // the gate is the queue's own data
  unsigned pictures;
  size_t bytes;
  unsigned warmUp;
  std::atomic<unsigned> passed{0};  // pictures of the stream that left the queue
  std::atomic<guint> high{kFewest}; // the most once the stream has warmed up
  std::atomic<bool> draining{false};
};

guint Level(GstElement* queue) {
  guint n = 0;
  g_object_get(queue, "current-level-buffers", &n, nullptr);
  return n;
}

GstPadProbeReturn BeforeEntering(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* g = static_cast<TBurstGate*>(data);
  const zv::TTsanUse use(g); // made on the thread that built the graph, let go where the queue goes
  if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
    GstEvent* e = GST_PAD_PROBE_INFO_EVENT(info);
    if (!e || GST_EVENT_TYPE(e) != GST_EVENT_CAPS)
      return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(e, &caps);
    GstVideoInfo v;
    const guint high = caps && gst_video_info_from_caps(&v, caps)
                           ? BurstPictures(g->pictures, g->bytes, GST_VIDEO_INFO_SIZE(&v))
                           : kFewest;
    g->high.store(high);
    g->draining.store(false);
    g->passed.store(0);
    g_object_set(g->queue, "max-size-buffers", g->warmUp == 0 ? high : kFewest, nullptr);
    return GST_PAD_PROBE_OK;
  }
  // A full queue takes no more until it has drained: with its limit lowered, the queue holds
  // this picture back itself.
  const guint high = g->high.load();
  if (high > kFewest && g->passed.load() >= g->warmUp && !g->draining.load() && Level(g->queue) + 1 >= high) {
    g->draining.store(true);
    g_object_set(g->queue, "max-size-buffers", kResume, nullptr);
  }
  return GST_PAD_PROBE_OK;
}

// Drained down to two pictures, the limit goes back up, which wakes the waiting decoder (the queue
// signals every change of its limits).
GstPadProbeReturn AfterLeaving(GstPad*, GstPadProbeInfo*, gpointer data) {
  auto* g = static_cast<TBurstGate*>(data);
  const zv::TTsanUse use(g);
  if (const unsigned passed = g->passed.fetch_add(1) + 1; passed == g->warmUp) {
    g_object_set(g->queue, "max-size-buffers", g->high.load(), nullptr); // warmed up: bursts from now
    return GST_PAD_PROBE_OK;
  }
  if (g->draining.load() && Level(g->queue) <= kResume) {
    g->draining.store(false);
    g_object_set(g->queue, "max-size-buffers", g->high.load(), nullptr);
  }
  return GST_PAD_PROBE_OK;
}

} // namespace

unsigned BurstPictures(unsigned pictures, size_t bytes, size_t pictureBytes) {
  if (pictureBytes == 0)
    return kFewest;
  return static_cast<unsigned>(std::clamp<size_t>(bytes / pictureBytes, kFewest, std::max(pictures, kFewest)));
}

void AddBurstGate(GstElement* queue, unsigned pictures, size_t bytes, unsigned warmUp) {
  GstPad* sink = queue ? gst_element_get_static_pad(queue, "sink") : nullptr;
  GstPad* src = queue ? gst_element_get_static_pad(queue, "src") : nullptr;
  if (sink && src) {
    g_object_set(queue, "max-size-buffers", kFewest, "max-size-time", guint64{0}, "max-size-bytes", 0u, nullptr);
    auto* gate = new TBurstGate{queue, pictures, bytes, warmUp};
    g_object_set_data_full(G_OBJECT(queue), "zv-burst-gate", gate, [](gpointer data) {
      ZV_TSAN_ACQUIRE(data); // after the last probe, by the queue's own order
      delete static_cast<TBurstGate*>(data);
    });
    ZV_TSAN_RELEASE(gate);
    gst_pad_add_probe(sink,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &BeforeEntering, gate, nullptr);
    gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, &AfterLeaving, gate, nullptr);
  }
  if (sink)
    gst_object_unref(sink);
  if (src)
    gst_object_unref(src);
}

} // namespace eng
