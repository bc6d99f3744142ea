/*
 * Wraps one GStreamer pipeline as a filter graph: filters join the pipeline under unique names,
 * renderers added before the first run are held until Run, Pause or Step releases them, and
 * transport calls become pipeline state changes, with Stop pausing the pipeline while the graph
 * reports itself stopped. Positions cross the interface in 100-nanosecond units, multiplied or
 * divided by 100 against GStreamer's nanoseconds. Removing a filter while data flows parks its
 * upstream peer at a block, flushes what lies below, then unlinks and drops it. The filter list,
 * child filters of transparent bins, hold and park probes, rate and state share the recursive
 * lock_; messages, tracing and netSource_ each have their own lock.
 */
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
namespace {

// The picture's size and pixel shape from the first structure of caps.
bool PictureOf(const GstCaps* caps, TPictureShape& shape) {
  // Reads only the first structure; null, empty or ANY caps, or a width or height that is not a
  // plain integer, such as a range, fail.
  if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
    return false;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  if (!gst_structure_get_int(s, "width", &shape.width) || !gst_structure_get_int(s, "height", &shape.height))
    return false;
  int n = 1, d = 1;
  // Pixel aspect is written only when present with both terms positive, otherwise shape keeps the
  // ratio it held; 720x576 caps with 16/15 give width 720, height 576, parN 16, parD 15.
  if (gst_structure_get_fraction(s, "pixel-aspect-ratio", &n, &d) && n > 0 && d > 0) {
    shape.parN = n;
    shape.parD = d;
  }
  return true;
}

// Walks upstream from a sink pad, element by element through their first inputs, until a pad
// offers caps with a fixed width and height.
bool UpstreamPicture(GstPad* sink, TPictureShape& shape) {
  // Starts at the peer of the sink, maps it inside any ghost pad with InnerPad and tries its caps;
  // failing that it moves to that element's first sink pad and on to its peer. At most eight steps
  // are taken.
  TGstRef<GstPad> pad(gst_pad_get_peer(sink));
  for (int depth = 0; pad && depth < 8; ++depth) {
    GstPad* inner = InnerPad(pad.get());
    if (const TCapsRef caps(CapsOf(inner)); PictureOf(caps.get(), shape))
      return true;
    const TGstRef<GstElement> element(gst_pad_get_parent_element(inner));
    // Cleared before looking for the next pad so the loop ends when the element has no sink pad or
    // its first one is unlinked.
    pad.reset();
    if (!element)
      break;
    const TIteratorRef it(gst_element_iterate_sink_pads(element.get()));
    GValue v = G_VALUE_INIT;
    // Only the first sink pad is followed; a resync, error or end from the iterator ends the walk
    // too.
    if (gst_iterator_next(it.get(), &v) == GST_ITERATOR_OK) {
      pad.reset(gst_pad_get_peer(GST_PAD(g_value_get_object(&v))));
      g_value_unset(&v);
    }
  }
  return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The graph

TGstGraph::TGstGraph() {
  pipeline_ = gst_pipeline_new(nullptr);
  // Sinking the floating reference leaves the graph as the pipeline's owner until the destructor's
  // final unref.
  gst_object_ref_sink(pipeline_);
  bus_ = gst_element_get_bus(pipeline_);
  // The sync handler runs on whatever thread posts each message, before the bus queues it.
  gst_bus_set_sync_handler(bus_, &TGstGraph::OnBusSync, this, nullptr);
  // Fires for elements added anywhere below the pipeline, inside bins too, so every element
  // plugged in later passes through TuneDecoder; the captureless lambda converts to a plain
  // function with +.
  g_signal_connect(pipeline_, "deep-element-added",
                   G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer) { TuneDecoder(element); }), nullptr);
  ZV_TSAN_RELEASE(this);
}

TGstGraph::~TGstGraph() {
  // Teardown order: watcher and video output first, then the DVD side, then the pipeline to NULL,
  // and only then the probes and lists the streaming threads could touch.
  StopWatch();
  SetVideoOutput(nullptr);
  if (dvd_)
    dvd_->Stop();
  // Stopping joins every streaming thread, so no callback can run after this.
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  dvd_.reset();
  ReleaseTextTracks();
  ReleaseSubpicture();
  // Removed only after the pipeline reaches NULL, so messages posted while stopping still reach
  // the handler.
  gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Each held or parked pad carries a reference taken when it was stored; the probe is removed
    // before that reference goes.
    for (auto& [pad, id] : holds_) {
      gst_pad_remove_probe(pad, id);
      gst_object_unref(pad);
    }
    holds_.clear();
    for (auto& [pad, id] : parked_) {
      gst_pad_remove_probe(pad, id);
      gst_object_unref(pad);
    }
    parked_.clear();
    inner_.clear();
    filters_.clear();
  }
  // Flushing drops any queued messages before the bus reference is released.
  gst_bus_set_flushing(bus_, TRUE);
  gst_object_unref(bus_);
  messages_.clear();
  // Last, so every earlier step still has a live pipeline.
  gst_object_unref(pipeline_);
}

HRESULT TGstGraph::QueryInterface(TInterface which) {
  // The answer is fixed: these interfaces are reported whatever filters the graph holds.
  switch (which) {
  case TInterface::BasicAudio:
  case TInterface::MediaControl:
  case TInterface::MediaSeeking:
  case TInterface::MediaEvent:
  case TInterface::VideoWindow:
  case TInterface::BasicVideo:
  case TInterface::VideoFrameStep: return S_OK;
  }
  return E_NOINTERFACE;
}

void TGstGraph::Trace(const std::string& line) {
  // Every line goes to the debug category; only with a log path set is it also appended to that
  // file, opened and closed per line with CRLF endings.
  GST_CAT_DEBUG(GraphDebugCategory(), "%s", line.c_str());
  std::lock_guard<std::mutex> guard(traceLock_);
  if (tracePath_.empty())
    return;
  std::ofstream out(tracePath_, std::ios::app | std::ios::binary);
  out << line << "\r\n";
}

void TGstGraph::SetLogFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(traceLock_);
  tracePath_ = path;
}

std::string TGstGraph::UniqueName(const std::string& wanted) {
  // Reads filters_ without locking, so callers hold lock_.
  auto taken = [this](const std::string& n) {
    for (auto& f : filters_)
      if (f->Name() == n)
        return true;
    return false;
  };
  if (!taken(wanted))
    return wanted;
  // With "Video Renderer" taken, candidates run "Video Renderer 0001", "Video Renderer 0002" and
  // on to 9999; if all are taken the wanted name comes back unchanged.
  for (int i = 1; i < 10000; ++i) {
    std::string candidate = wanted + zv::Format(" %.4d", i);
    if (!taken(candidate))
      return candidate;
  }
  return wanted;
}

HRESULT TGstGraph::AddFilter(std::shared_ptr<IFilter> filter, const std::string& name) {
  // Only filters of this engine can join; anything else is E_POINTER.
  auto f = std::dynamic_pointer_cast<TGstFilter>(filter);
  if (!f)
    return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // A filter already in a graph, this one or another, is refused.
  if (f->graph_)
    return VFW_E_WRONG_STATE;
  // gst_bin_add refuses an element that already has a parent or whose name is taken in the bin.
  if (!gst_bin_add(GST_BIN(pipeline_), f->Element()))
    return E_FAIL;
  std::string unique = UniqueName(name.empty() ? f->DefaultName() : name);
  f->SetName(unique);
  f->graph_ = this;
  filters_.push_back(f);
  // A renderer added before the first run waits with the others.
  if (!released_)
    HoldRenderer(f->Element());
  // Brings the element to the pipeline's current state, so a filter added while playing starts at
  // once; a held renderer is blocked before this.
  gst_element_sync_state_with_parent(f->Element());
  Trace("AddFilter " + unique + " (" + FactoryName(f->Element()) + ")");
  // S_OK when the requested name was used or none was asked for; VFW_S_DUPLICATE_NAME when a
  // numbered suffix was added.
  return unique == name || name.empty() ? S_OK : VFW_S_DUPLICATE_NAME;
}

// Unlike AddFilter it neither puts the element into the pipeline nor holds or syncs it, and it
// does not refuse a filter that already has a graph.
void TGstGraph::AddOwnFilter(const std::shared_ptr<TGstFilter>& f, const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  f->SetName(UniqueName(name));
  f->graph_ = this;
  filters_.push_back(f);
  Trace("AddFilter " + f->Name() + " (" + FactoryName(f->Element()) + ")");
}

HRESULT TGstGraph::RemoveFilter(IFilter* filter) {
  auto* f = dynamic_cast<TGstFilter*>(filter);
  if (!f)
    return E_POINTER;
  if (f->topLevel)
    f = f->topLevel; // a child of a looked-through bin goes with its bin
  // Keeps the filter alive through removal although the list entry that owned it is erased below.
  std::shared_ptr<TGstFilter> keep;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = std::find_if(filters_.begin(), filters_.end(), [f](auto& p) { return p.get() == f; });
    if (it == filters_.end())
      return VFW_E_NOT_IN_GRAPH;
    keep = *it;
    filters_.erase(it);
    // Child filters made for the insides of this bin go with it; pointers to them become invalid
    // here.
    for (auto i = inner_.begin(); i != inner_.end();) {
      if (i->second->topLevel == f)
        i = inner_.erase(i);
      else
        ++i;
    }
    // Only holds on the element's own pads are removed; the parent test does not look deeper.
    for (auto h = holds_.begin(); h != holds_.end();) {
      if (GST_OBJECT_PARENT(h->first) == GST_OBJECT(f->Element())) {
        gst_pad_remove_probe(h->first, h->second);
        gst_object_unref(h->first);
        h = holds_.erase(h);
      } else {
        ++h;
      }
    }
  }
  GstElement* e = f->Element();
  if (zv::IsZvVideoSink(e))
    zv::ZvVideoSinkSetOutput(e, nullptr);
  // While data flows, what feeds the element waits at a block, and the data it held is lost:
  // the flow starts again where it was once the links are mended. What lies below it is flushed
  // first: a thread that pushes through the element may wait in a full queue further down, and
  // stopping the element needs that thread.
  if (Live()) {
    // For each input, the upstream peer is parked at a block; for each output, the link is cut and
    // everything downstream is flushed.
    for (IPin* p : f->Pins()) {
      GstPad* pad = static_cast<TGstPin*>(p)->Pad();
      const TGstRef<GstPad> peer(gst_pad_get_peer(pad));
      if (GST_PAD_DIRECTION(pad) == GST_PAD_SINK) {
        {
          std::lock_guard<std::recursive_mutex> guard(lock_);
          flushed_ = true;
        }
        if (peer)
          Park(peer.get());
      } else if (peer) {
        gst_pad_unlink(pad, peer.get());
        FlushBelow(peer.get());
      }
    }
  }
  // A pad of the element that waits at a block lets its data fall instead: stopping the element
  // needs the streaming threads that wait there.
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // For every parked pad on the element or inside it, a drop probe goes on before the block
    // comes off, so the released thread's data falls away instead of entering the element; the
    // reverse order would let data through.
    for (auto it = parked_.begin(); it != parked_.end();) {
      if (gst_object_has_as_ancestor(GST_OBJECT(it->first), GST_OBJECT(e))) {
        gst_pad_add_probe(
            it->first, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM,
            [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
        gst_pad_remove_probe(it->first, it->second);
        gst_object_unref(it->first);
        it = parked_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Locked state keeps the element out of the pipeline's later state changes while it stops and
  // leaves; it is unlocked only after leaving the bin.
  gst_element_set_locked_state(e, TRUE);
  gst_element_set_state(e, GST_STATE_NULL);
  // Unlink every pad before the element leaves the bin.
  for (IPin* p : f->Pins()) {
    GstPad* pad = static_cast<TGstPin*>(p)->Pad();
    if (const TGstRef<GstPad> peer(gst_pad_get_peer(pad)); peer) {
      // gst_pad_unlink takes the source pad first, hence the two argument orders.
      if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC)
        gst_pad_unlink(pad, peer.get());
      else
        gst_pad_unlink(peer.get(), pad);
    }
    Unpark(pad); // an output of the element itself no longer waits for anything
  }
  // The bin's reference goes, but the filter still holds its own, so the element survives removal
  // and can join a graph again.
  gst_bin_remove(GST_BIN(pipeline_), e);
  gst_element_set_locked_state(e, FALSE);
  {
    // What the filter reported while it was in the graph goes with it (a splitter that failed
    // during building must not abort the graph that replaces it).
    std::lock_guard<std::mutex> guard(messageLock_);
    for (auto m = messages_.begin(); m != messages_.end();) {
      GstObject* from = GST_MESSAGE_SRC(m->get());
      // Messages from the element or anything inside it are dropped.
      if (from && (from == GST_OBJECT(e) || gst_object_has_as_ancestor(from, GST_OBJECT(e)))) {
        m = messages_.erase(m);
      } else {
        ++m;
      }
    }
  }
  {
    std::lock_guard<std::mutex> guard(waitLock_);
    // A removed element must not stay recorded as the network source.
    if (netSource_ == e)
      netSource_ = nullptr;
  }
  // Clearing graph_ lets AddFilter accept this filter again.
  f->graph_ = nullptr;
  Trace("RemoveFilter " + f->Name());
  return S_OK;
}

// Climbs from the element towards the pipeline, returning the first non-transparent filter whose
// element matches. Under a transparent bin a child filter is made on first request, tied to the
// nearest ancestor filter as topLevel and cached in inner_. Null when the climb reaches the
// pipeline, a non-element parent, or no owning filter.
TGstFilter* TGstGraph::FilterOfElement(GstElement* element) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Climb to the element the graph shows: the top-level filter, or the child of a looked-through bin.
  GstElement* e = element;
  while (e) {
    for (auto& f : filters_)
      if (f->Element() == e && !f->transparent)
        return f.get();
    GstObject* parent = GST_OBJECT_PARENT(e);
    if (IsTransparentBin(parent)) {
      auto it = inner_.find(e);
      if (it != inner_.end())
        return it->second.get();
      TGstFilter* top = nullptr;
      // The nearest ancestor that is a filter's element becomes topLevel.
      for (GstObject* p = parent; p && !top; p = GST_OBJECT_PARENT(p))
        for (auto& f : filters_)
          if (GST_OBJECT(f->Element()) == p)
            top = f.get();
      if (!top)
        return nullptr;
      // The child filter takes its own reference to the element and lives in inner_ until its
      // top-level filter is removed.
      auto inner = std::make_unique<TGstFilter>(e, ClassOfFactory(FactoryName(e)), LongName(e));
      inner->SetName(LongName(e));
      inner->graph_ = this;
      inner->topLevel = top;
      TGstFilter* raw = inner.get();
      inner_[e] = std::move(inner);
      return raw;
    }
    if (!parent || GST_OBJECT(parent) == GST_OBJECT(pipeline_) || !GST_IS_ELEMENT(parent))
      return nullptr;
    e = GST_ELEMENT(parent);
  }
  return nullptr;
}

std::vector<IFilter*> TGstGraph::EnumFilters() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<IFilter*> out;
  // Safe under the recursive lock, since FilterOfElement locks again from inside this walk.
  std::function<void(GstBin*)> walk = [&](GstBin* bin) {
    // Children of a bin iterate most recently added first, as filters of the graph do.
    std::vector<GstElement*> children;
    ForEachObject(
        TIteratorRef(gst_bin_iterate_elements(bin)).get(),
        [&](gpointer child) { children.push_back(GST_ELEMENT(child)); }, [&] { children.clear(); });
    for (GstElement* c : children) {
      // Bins marked zv-flatten are opened in place; any other child is shown as its filter, if the
      // graph has one.
      if (GST_IS_BIN(c) && g_object_get_data(G_OBJECT(c), "zv-flatten"))
        walk(GST_BIN(c));
      else if (TGstFilter* f = FilterOfElement(c))
        out.push_back(f);
    }
  };
  // Newest filter first; a transparent filter is replaced by its children and never listed itself.
  for (auto it = filters_.rbegin(); it != filters_.rend(); ++it) {
    if ((*it)->transparent)
      walk(GST_BIN((*it)->Element()));
    else
      out.push_back(it->get());
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Transport

HRESULT TGstGraph::Run() {
  ZV_TSAN_RELEASE(this);
  // Holds are released before PLAYING so held renderers take part in the state change; an ASYNC
  // return still counts as success.
  ReleaseHolds();
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    return E_FAIL;
  lastData_.store(SteadyMillis());
  running_.store(true);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  state_ = State_Running;
  return S_OK;
}

HRESULT TGstGraph::Pause() {
  ZV_TSAN_RELEASE(this);
  ReleaseHolds();
  // Cleared before the state change, so running_ already reads false while the pipeline pauses.
  running_.store(false);
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
    return E_FAIL;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  state_ = State_Paused;
  return S_OK;
}

HRESULT TGstGraph::Stop() {
  ZV_TSAN_RELEASE(this);
  // Stopping keeps the position: the pipeline pauses, the graph reports itself stopped.
  int64_t pos = 0;
  // A failed query leaves lastPosition_ as it was.
  if (Succeeded(GetCurrentPosition(pos)))
    lastPosition_ = pos;
  running_.store(false);
  // The same PAUSED pipeline state as Pause; only state_ tells the two apart.
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
    return E_FAIL;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  state_ = State_Stopped;
  return S_OK;
}

HRESULT TGstGraph::GetState(int timeoutMs, TFilterState& state) {
  GstState cur, pending;
  GstStateChangeReturn r =
      gst_element_get_state(pipeline_, &cur, &pending, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  state = state_;
  if (r == GST_STATE_CHANGE_FAILURE)
    return E_FAIL;
  // Before the holds are released a pending change reports S_OK; afterwards an asynchronous one
  // reports intermediate.
  return r == GST_STATE_CHANGE_ASYNC && released_ ? VFW_S_STATE_INTERMEDIATE : S_OK;
}

// ---------------------------------------------------------------------------------------------
// Seeking

HRESULT TGstGraph::GetDuration(int64_t& duration) {
  gint64 d = 0;
  if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &d) || d < 0)
    return E_FAIL;
  // One second, 1,000,000,000 ns, becomes 10,000,000 units of 100 ns.
  duration = d / 100;
  return S_OK;
}

HRESULT TGstGraph::GetCurrentPosition(int64_t& position) {
  gint64 p = 0;
  // A failed or negative query answers with the last known position and still S_OK, so this call
  // never fails.
  if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &p) && p >= 0) {
    position = p / 100;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    lastPosition_ = position;
    return S_OK;
  }
  std::lock_guard<std::recursive_mutex> guard(lock_);
  position = lastPosition_;
  return S_OK;
}

HRESULT TGstGraph::SetPositions(int64_t current, int currentFlags, int64_t stop, int stopFlags) {
  ZV_TSAN_RELEASE(this);
  // The low two bits select the positioning mode; no positioning returns S_FALSE without seeking
  // or storing anything.
  if ((currentFlags & 3) == AM_SEEKING_NoPositioning)
    return S_FALSE;
  if (current < 0)
    current = 0;
  int flags = GST_SEEK_FLAG_FLUSH;
  // Key-frame seeks snap to the key frame at or before the target; all others land on the exact
  // position.
  flags |= (currentFlags & AM_SEEKING_SeekToKeyFrame) ? (GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE)
                                                      : GST_SEEK_FLAG_ACCURATE;
  double rate;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    rate = rate_;
    // Stored before seeking so the position reads as the target while a query cannot answer yet.
    lastPosition_ = current;
  }
  // The stop time applies only for absolute positioning; any other mode leaves the end open with
  // -1.
  GstSeekType stopType = (stopFlags & 3) == AM_SEEKING_AbsolutePositioning ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE;
  // A current of 50,000,000 (five seconds) is sent as 5,000,000,000 ns.
  gboolean ok = gst_element_seek(pipeline_, rate, GST_FORMAT_TIME, static_cast<GstSeekFlags>(flags), GST_SEEK_TYPE_SET,
                                 static_cast<gint64>(current) * 100, stopType,
                                 stopType == GST_SEEK_TYPE_SET ? static_cast<gint64>(stop) * 100 : -1);
  Trace(zv::Format("SetPositions %d flags %d: %d", current, currentFlags, ok ? 1 : 0));
  return ok ? S_OK : E_FAIL;
}

HRESULT TGstGraph::SetRate(double rate) {
  ZV_TSAN_RELEASE(this);
  // Written negated so NaN fails too; zero, negative and infinite rates are refused.
  if (!(rate > 0) || !std::isfinite(rate))
    return E_INVALIDARG;
  {
    // The rate it has already: nothing to ask of the stream (a live one could not change it).
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (rate == rate_)
      return S_OK;
  }
  // Captured first so the seek restarts playback at the same spot with the new rate.
  int64_t pos = 0;
  GetCurrentPosition(pos);
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Stored before seeking and kept even if the seek fails, so later SetPositions seek with it.
    rate_ = rate;
  }
  gboolean ok = gst_element_seek(pipeline_, rate, GST_FORMAT_TIME,
                                 static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                 GST_SEEK_TYPE_SET, static_cast<gint64>(pos) * 100, GST_SEEK_TYPE_NONE, -1);
  return ok ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------------------------
// Video and audio

GstElement* TGstGraph::FirstElementOfClass(const TGuid& cls) {
  // First match in add order among top-level filters only; children of transparent bins are not
  // searched.
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (auto& f : filters_)
    if (f->ClassId() == cls)
      return f->Element();
  return nullptr;
}

HRESULT TGstGraph::PictureShape(TPictureShape& shape) {
  GstElement* r = FirstElementOfClass(classes::VideoRenderer);
  if (!r)
    return E_NOINTERFACE;
  // The format the renderer receives; until it has arrived there, what its upstream pad sends.
  const TGstRef<GstPad> sink(gst_element_get_static_pad(r, "sink"));
  // Tried in order: the renderer's sink caps, its peer's current caps, the pad inside that peer,
  // and last the upstream walk.
  TCapsRef caps(sink ? gst_pad_get_current_caps(sink.get()) : nullptr);
  if (!caps && sink)
    if (const TGstRef<GstPad> peer(gst_pad_get_peer(sink.get())); peer) {
      caps.reset(gst_pad_get_current_caps(peer.get()));
      if (!caps)
        caps.reset(gst_pad_get_current_caps(InnerPad(peer.get())));
    }
  bool ok = false;
  if (caps)
    ok = PictureOf(caps.get(), shape);
  else if (sink)
    // Nothing has flowed yet (a source that makes its outputs when it loads the file, not when
    // it first runs): the nearest upstream pad that knows the picture's size tells it.
    ok = UpstreamPicture(sink.get(), shape);
  // VFW_E_NOT_CONNECTED only when neither caps nor the walk found anything; caps without a plain
  // width and height give E_FAIL.
  if (!caps && !ok)
    return VFW_E_NOT_CONNECTED;
  return ok ? S_OK : E_FAIL;
}

HRESULT TGstGraph::GetVideoSize(int& width, int& height) {
  TPictureShape shape;
  const HRESULT hr = PictureShape(shape);
  // Outputs are written only on success; on failure the caller's variables keep their values.
  if (Succeeded(hr)) {
    width = shape.width;
    height = shape.height;
  }
  return hr;
}

HRESULT TGstGraph::GetPixelAspect(int& parN, int& parD) {
  TPictureShape shape;
  const HRESULT hr = PictureShape(shape);
  if (Succeeded(hr)) {
    parN = shape.parN;
    parD = shape.parD;
  }
  return hr;
}

HRESULT TGstGraph::Step(int frames) {
  ZV_TSAN_RELEASE(this);
  if (frames <= 0)
    return E_INVALIDARG;
  GstElement* r = FirstElementOfClass(classes::VideoRenderer);
  if (!r)
    return E_NOINTERFACE;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A running graph is paused and its state_ updated under the lock, so the step starts from a
    // still frame.
    if (state_ == State_Running) {
      gst_element_set_state(pipeline_, GST_STATE_PAUSED);
      state_ = State_Paused;
    }
  }
  ReleaseHolds();
  // Paused again after the holds go, which also covers a stopped or never-run graph.
  gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  // Asks the renderer for the given number of buffers at rate 1.0, flushing any earlier step; the
  // result only says whether the event was accepted.
  return gst_element_send_event(r,
                                gst_event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(frames), 1.0, TRUE, FALSE))
             ? S_OK
             : E_FAIL;
}

void TGstGraph::ApplyVideoOutput() {
  std::vector<GstElement*> sinks;
  IVideoOutput* out;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    out = video_;
    // Only video renderer filters whose element is a bin are searched; sinks are gathered under
    // lock_ and told of the output after it is released.
    for (auto& f : filters_)
      if (f->ClassId() == classes::VideoRenderer && GST_IS_BIN(f->Element())) {
        ForEachObject(
            TIteratorRef(gst_bin_iterate_sinks(GST_BIN(f->Element()))).get(),
            [&](gpointer sink) { sinks.push_back(GST_ELEMENT(sink)); }, [&] { sinks.clear(); });
      }
  }
  for (GstElement* s : sinks)
    zv::ZvVideoSinkSetOutput(s, out);
}

HRESULT TGstGraph::SetVideoOutput(IVideoOutput* output) {
  ZV_TSAN_RELEASE(this);
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A null output detaches the sinks; the destructor does this before stopping the pipeline.
    video_ = output;
  }
  ApplyVideoOutput();
  return S_OK;
}

HRESULT TGstGraph::SetVolume(long volume) {
  // Volume goes to the filter of the first audio renderer; without one the result is
  // E_NOINTERFACE.
  GstElement* r = FirstElementOfClass(classes::DirectSoundRenderer);
  TGstFilter* f = r ? FilterOfElement(r) : nullptr;
  return f ? f->SetVolume(volume) : E_NOINTERFACE;
}

HRESULT TGstGraph::SetBalance(long balance) {
  GstElement* r = FirstElementOfClass(classes::DirectSoundRenderer);
  TGstFilter* f = r ? FilterOfElement(r) : nullptr;
  return f ? f->SetBalance(balance) : E_NOINTERFACE;
}

std::string TGstGraph::GraphDescription() {
  // Dot text showing every detail of the pipeline; an empty string when GStreamer returns none.
  const TGlibPtr<gchar> dot(gst_debug_bin_to_dot_data(GST_BIN(pipeline_), GST_DEBUG_GRAPH_SHOW_ALL));
  return dot ? dot.get() : "";
}

} // namespace eng
