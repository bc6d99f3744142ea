// Network streams: opening an address and watching a stream that stalls.
#include "playback/engine/gst_graph.h"
#include "playback/engine/gst_pads.h"

#include "core/format.h"
#include "core/stream_address.h"
#include "core/text_util.h"
#include "core/tsan_annotations.h"
#include "filters/avi_source.h"
#include "filters/param_eq_element.h"
#include "filters/video_processor.h"
#include "filters/video_sink.h"
#include "playback/engine/gst_engine.h"
#include "playback/engine/gst_media_type.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace eng {

// ---------------------------------------------------------------------------------------------
// Network streams

HRESULT TGstGraph::BeginNetworkRender(const std::string& url) {
  if (!zv::IsAcceptedStreamAddress(url)) {
    Trace("RenderFile: addresses of this kind are not opened: " + url);
    return ZV_E_ADDRESS_REFUSED;
  }
  // Stops and joins any earlier watcher first, so it cannot read the flags reset below or post a
  // stale render-done event for the previous address.
  StopWatch();
  Trace("RenderFile " + url);
  GstElement* src = MakeNetworkSource(url, netLimits_);
  if (!src)
    return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
  GstElement* reader = NetworkReader(src);
  {
    // These fields are shared with the watcher thread and the bus handler, so they are reset under
    // waitLock_ before either can see the new source.
    std::lock_guard<std::mutex> guard(waitLock_);
    answered_ = false;
    netError_ = S_OK;
    watchStop_ = false;
    netSource_ = src;
  }
  // Every piece of data from the network says the stream is alive.
  if (const TGstRef<GstPad> pad(gst_element_get_static_pad(reader, "src")); pad) {
    gst_pad_add_probe(
        pad.get(), static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad*, GstPadProbeInfo*, gpointer self) {
          // The probe only stamps the time of the latest buffer; the watcher compares it with
          // stallMs, so a relaxed store is enough.
          static_cast<TGstGraph*>(self)->lastData_.store(SteadyMillis(), std::memory_order_relaxed);
          return GST_PAD_PROBE_OK;
        },
        this, nullptr);
  }
  GstElement* decoder = nullptr;
  HRESULT hr = StartDiscovery(src, ClassOfFactory(FactoryName(reader)), url, &decoder);
  // When discovery fails to start, no watcher thread is launched and the caller gets the error at
  // once.
  if (Failed(hr))
    return hr;
  cancel_ = NewConnectionCancellable();
  watch_ = std::thread([this, decoder, url] { WatchNetwork(decoder, url); });
  // E_PENDING means the real outcome arrives later, as the EC_ZV_RENDER_DONE event that
  // WatchNetwork posts.
  return E_PENDING;
}

void TGstGraph::WatchNetwork(GstElement* decoder, std::string url) {
  ZV_TSAN_ACQUIRE(this);
  using namespace std::chrono;
  auto start = steady_clock::now();
  bool timedOut = false;
  HRESULT result;
  bool answered, told;
  {
    std::unique_lock<std::mutex> guard(waitLock_);
    for (;;) {
      if (watchStop_)
        return;
      if (error_ || noMorePads_.count(decoder))
        break;
      // A server gets its time to answer, and then its time to show what it sends.
      auto deadline = start + milliseconds(answered_ ? netLimits_.answerMs + netLimits_.typesMs : netLimits_.answerMs);
      if (steady_clock::now() >= deadline) {
        timedOut = true;
        break;
      }
      // A notify can wake this early, so the loop checks the stop flag, the error, no-more-pads
      // and the deadline again.
      waitCond_.wait_until(guard, deadline);
    }
    HRESULT rendered = RenderResult(decoder, timedOut);
    told = Failed(netError_);
    answered = answered_;
    // A source's own network error wins; otherwise a timeout that rendered nothing becomes
    // ZV_E_NO_ANSWER; otherwise the render count's result stands.
    result = told ? netError_ : timedOut && Failed(rendered) ? ZV_E_NO_ANSWER : rendered;
  }
  std::string scheme = zv::StreamScheme(url);
  // This runs outside waitLock_ because it can take up to 3000 ms, and StopWatch must be able to
  // set watchStop_ and cancel through cancel_ meanwhile.
  if (Failed(result) && !told && !answered && !timedOut && (scheme == "http" || scheme == "https"))
    result = DiagnoseConnection(url, 3000, cancel_); // the HTTP source does not say why
  {
    std::lock_guard<std::mutex> guard(waitLock_);
    // StopWatch may have run during the diagnosis; in that case no event is posted for an address
    // that was abandoned.
    if (watchStop_)
      return;
  }
  Trace(zv::Format("RenderFile done: %.8x", result));
  PostEvent(TEvent{EC_ZV_RENDER_DONE, result, 0});
  if (Failed(result))
    return;
  // While the graph runs, a stream that sends nothing for long enough has ended, like a file.
  std::unique_lock<std::mutex> guard(waitLock_);
  bool ended = false;
  while (!watchStop_) {
    waitCond_.wait_for(guard, milliseconds(250));
    // A paused graph receives no data, so a stall counts only while running_ is set; ended keeps
    // EC_COMPLETE from being posted twice.
    if (watchStop_ || ended || !running_.load())
      continue;
    // For example, with stallMs 5000, data last at 10000 ms and now at 15300 ms, 5300 > 5000 ends
    // the stream.
    if (SteadyMillis() - lastData_.load() > netLimits_.stallMs) {
      ended = true;
      Trace("the stream sends nothing: ended");
      PostEvent(TEvent{EC_COMPLETE, S_OK, 0});
    }
  }
}

void TGstGraph::StopWatch() {
  {
    std::lock_guard<std::mutex> guard(waitLock_);
    // Setting the flag under the lock ensures a watcher between its check and its wait cannot miss
    // it.
    watchStop_ = true;
  }
  waitCond_.notify_all();
  CancelConnection(cancel_);
  if (watch_.joinable())
    watch_.join();
  // cancel_ is released only after the join, because the watcher passes it to DiagnoseConnection.
  if (cancel_) {
    g_object_unref(cancel_);
    cancel_ = nullptr;
  }
}

HRESULT TGstGraph::AddSourceFilter(const std::string& name, const std::string& filterName,
                                   std::shared_ptr<IFilter>* filter) {
  bool isUrl = zv::IsStreamName(name);
  GstElement* src = nullptr;
  std::string location = name;
  if (isUrl) {
    if (!zv::IsAcceptedStreamAddress(name))
      return ZV_E_ADDRESS_REFUSED;
    GError* err = nullptr;
    src = gst_element_make_from_uri(GST_URI_SRC, name.c_str(), nullptr, &err);
    // The error is owned here and freed; a failure shows only as a null src.
    const TErrorRef owned(err);
  } else {
    std::error_code ec;
    // With the error_code overloads nothing throws; a path that cannot be resolved fails the
    // regular-file test and returns not found.
    location = std::filesystem::absolute(name, ec).lexically_normal().string();
    if (!std::filesystem::is_regular_file(location, ec))
      return Code(0x80070002);
    src = gst_element_factory_make("filesrc", nullptr);
    if (src)
      g_object_set(src, "location", location.c_str(), nullptr);
  }
  if (!src)
    return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
  // A URL source takes its class from its factory, and a file source is always AsyncFileReader.
  auto f = std::make_shared<TGstFilter>(src, isUrl ? ClassOfFactory(FactoryName(src)) : classes::AsyncFileReader,
                                        filterName);
  HRESULT hr = AddFilter(f, filterName);
  if (Failed(hr))
    return hr;
  if (filter)
    *filter = f;
  return hr;
}

} // namespace eng
