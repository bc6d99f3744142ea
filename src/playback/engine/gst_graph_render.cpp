// Discovery of a file's or a disc's streams and the renderers attached to them as they appear.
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
// Discovery of streams

void TGstGraph::Hold(GstPad* pad) {
  // Buffers wait here until the first pause or run; events pass, so the renderer learns the
  // format and the graph can still be changed safely.
  gulong id = gst_pad_add_probe(
      pad,
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER |
                                   GST_PAD_PROBE_TYPE_BUFFER_LIST),
      [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  holds_.emplace_back(GST_PAD(gst_object_ref(pad)), id);
}

GstPad* RendererEntry(GstElement* renderer) {
  if (!GST_IS_BIN(renderer))
    return nullptr;
  if (const TGstRef<GstElement> q(gst_bin_get_by_name(GST_BIN(renderer), "zvhold")); q)
    return gst_element_get_static_pad(q.get(), "src");
  const TGstRef<GstPad> input(gst_element_get_static_pad(renderer, "sink"));
  return input && GST_IS_GHOST_PAD(input.get()) ? GST_PAD(gst_proxy_pad_get_internal(GST_PROXY_PAD(input.get())))
                                                : nullptr;
}

void TGstGraph::HoldRenderer(GstElement* renderer) {
  // Where the renderer's own work starts: the format still reaches the sink, the pictures wait (a
  // renderer without a queue holds them on the thread of the queue in front).
  if (const TGstRef<GstPad> at(RendererEntry(renderer)); at)
    Hold(at.get());
}

void TGstGraph::ReleaseHolds() {
  std::vector<std::pair<GstPad*, gulong>> holds;
  bool restart;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    released_ = true;
    holds.swap(holds_);
    restart = restart_;
    restart_ = false;
  }
  // A stream rendered after its source had started may have lost its beginning: everything starts
  // again from the top, which a graph that has not run yet can do unseen.
  if (restart && !holds.empty()) {
    Trace("restart from the beginning");
    gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH), 0);
  }
  for (auto& [pad, id] : holds) {
    gst_pad_remove_probe(pad, id);
    gst_object_unref(pad);
  }
}

bool TGstGraph::Live() const {
  GstState cur = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
  gst_element_get_state(pipeline_, &cur, &pending, 0);
  return cur >= GST_STATE_PAUSED || pending >= GST_STATE_PAUSED;
}

void TGstGraph::Park(GstPad* src) {
  bool first;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (parked_.count(src))
      return;
    first = parked_.empty() && !flushed_;
  }
  // Where the flow is now, for starting it again there; asked without the graph's lock, since the
  // sinks answer under locks of their own that streaming threads hold while they call the graph.
  gint64 pos = -1;
  if (first && !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &pos))
    pos = -1;
  const gulong id = gst_pad_add_probe(
      src, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; },
      nullptr, nullptr);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (first && pos >= 0)
    resyncPosition_ = pos / 100;
  parked_[GST_PAD(gst_object_ref(src))] = id;
  // Until the first run, everything starts again from the top anyway.
  if (!released_)
    restart_ = true;
}

void TGstGraph::Unpark(GstPad* src) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = parked_.find(src);
  if (it == parked_.end())
    return;
  gst_pad_remove_probe(it->first, it->second);
  gst_object_unref(it->first);
  parked_.erase(it);
}

void TGstGraph::FlushBelow(GstPad* sink) {
  // The stop waits for the stream lock, so it comes after the push that waited has returned.
  gst_pad_send_event(sink, gst_event_new_flush_start());
  gst_pad_send_event(sink, gst_event_new_flush_stop(FALSE));
}

void TGstGraph::Resync() {
  int64_t position;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!flushed_ || !parked_.empty())
      return;
    flushed_ = false;
    if (!released_) {
      restart_ = true;
      return;
    }
    position = resyncPosition_;
  }
  Trace(zv::Format("resync at %d", position));
  gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), position * 100);
}

std::shared_ptr<TGstFilter> TGstGraph::MakeRenderer(GstCaps* caps, HRESULT& hr, bool queued) {
  hr = S_OK;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  std::string kind = gst_structure_get_name(s);
  GError* err = nullptr;
  GstElement* bin = nullptr;
  TGuid cls;
  std::string name;
  if (kind == "video/x-raw") {
    std::string desc = std::string(queued ? "queue name=zvhold ! " : "") + "videoconvert ! " + VideoSinkDescription();
    bin = gst_parse_bin_from_description(desc.c_str(), TRUE, &err);
    cls = classes::VideoRenderer;
    name = "Video Renderer";
  } else if (kind == "audio/x-raw") {
    bin = MakeAudioRendererBin(nullptr, &err);
    cls = classes::DirectSoundRenderer;
    name = "Default DirectSound Device";
  } else if (kind == "text/x-raw") {
    bin = MakeTextRenderer(&err);
    cls = classes::NullRenderer;
    name = "Subtitle Renderer";
  } else {
    // Subpictures have no place to go yet; a null renderer takes them in time.
    bin = gst_parse_bin_from_description("queue name=zvhold ! fakesink sync=true async=false", TRUE, &err);
    cls = classes::NullRenderer;
    name = "Null Renderer";
  }
  if (const TErrorRef owned(err); owned) {
    Trace(std::string("renderer: ") + err->message);
    if (bin)
      gst_object_unref(bin);
    hr = kind == "audio/x-raw" ? VFW_E_NO_AUDIO_HARDWARE : VFW_E_CANNOT_RENDER;
    return nullptr;
  }
  if (kind == "audio/x-raw") {
    // The sound device opens here; without one there is nothing to play the sound on.
    gst_object_ref_sink(bin);
    if (gst_element_set_state(bin, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
      gst_element_set_state(bin, GST_STATE_NULL);
      gst_object_unref(bin);
      Trace("renderer: no audio device could be opened");
      hr = VFW_E_NO_AUDIO_HARDWARE;
      return nullptr;
    }
    auto f = std::make_shared<TGstFilter>(bin, cls, name);
    gst_object_unref(bin);
    return f;
  }
  return std::make_shared<TGstFilter>(bin, cls, name);
}

HRESULT TGstGraph::AttachRenderer(GstPad* pad, GstCaps* caps) {
  // Pictures go through the video processor the graph holds, when it has one free.
  std::shared_ptr<TGstFilter> processor =
      gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw") ? FreeProcessor() : nullptr;
  HRESULT hr;
  std::shared_ptr<TGstFilter> r = MakeRenderer(caps, hr, !processor);
  if (!r)
    return hr;
  bool held;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    held = !released_;
  }
  if (held)
    HoldRenderer(r->Element());
  gst_bin_add(GST_BIN(pipeline_), r->Element());
  const TGstRef<GstPad> sink(gst_element_get_static_pad(r->Element(), "sink"));
  GstPadLinkReturn link;
  if (processor) {
    const TGstRef<GstPad> in(gst_element_get_static_pad(processor->Element(), "sink"));
    const TGstRef<GstPad> out(gst_element_get_static_pad(processor->Element(), "src"));
    link = in && out ? gst_pad_link(pad, in.get()) : GST_PAD_LINK_REFUSED;
    if (link == GST_PAD_LINK_OK) {
      link = gst_pad_link(out.get(), sink.get());
      if (link != GST_PAD_LINK_OK)
        gst_pad_unlink(pad, in.get());
    }
    // The renderer, without a queue of its own, shows each picture on the thread that processed
    // it, just before its time: what the processor draws in (texts, colours) is on the screen at
    // once rather than queued pictures later.
    Trace("Render through " + processor->Name() + (link == GST_PAD_LINK_OK ? "" : ": refused"));
  }
  // Without a processor, or when it refused the pictures, the renderer takes them directly (on the
  // decoder's thread where the processor refused them).
  if (!processor || link != GST_PAD_LINK_OK)
    link = gst_pad_link(pad, sink.get());
  if (link != GST_PAD_LINK_OK) {
    gst_bin_remove(GST_BIN(pipeline_), r->Element());
    Trace(zv::Format("renderer: link failed (%d)", static_cast<int>(link)));
    return VFW_E_CANNOT_CONNECT;
  }
  AddOwnFilter(r, r->DefaultName());
  ApplyVideoOutput();
  gst_element_sync_state_with_parent(r->Element());
  return S_OK;
}

std::shared_ptr<TGstFilter> TGstGraph::FreeProcessor() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (const auto& f : filters_) {
    if (f->ClassId() != classes::VideoProcessor)
      continue;
    if (const TGstRef<GstPad> in(gst_element_get_static_pad(f->Element(), "sink")); in && !gst_pad_is_linked(in.get()))
      return f;
  }
  return nullptr;
}

void TGstGraph::OnPadAdded(GstElement* element, GstPad* pad, gpointer self) {
  ZV_TSAN_ACQUIRE(self);
  static_cast<TGstGraph*>(self)->HandleNewPad(element, pad);
}

void TGstGraph::HandleNewPad(GstElement* element, GstPad* pad) {
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
    return;
  const TCapsRef held(CapsOf(pad));
  GstCaps* caps = held.get();
  const TGlibPtr<gchar> text(caps ? gst_caps_to_string(caps) : nullptr);
  Trace(std::string("pad-added ") + PadName(pad) + ": " + (text ? text.get() : "(no caps)"));
  bool raw = IsRawCaps(caps);
  bool isAudio =
      caps && !gst_caps_is_empty(caps) && gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-raw");
  bool isVideo =
      caps && !gst_caps_is_empty(caps) && gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw");
  HRESULT hr = raw ? AttachRenderer(pad, caps) : IsSubpicture(caps) ? AttachSubpicture(pad, caps) : VFW_E_CANNOT_RENDER;
  if (isVideo && Succeeded(hr))
    ConnectSubpicture(); // pictures that came before the film's video
  {
    std::lock_guard<std::mutex> guard(waitLock_);
    if (Succeeded(hr)) {
      (isVideo ? renderedVideo_ : isAudio ? renderedAudio_ : renderedOther_)++;
    } else {
      ++freePins_; // a stream no decoder could take stays a free output pin
      if (hr == VFW_E_NO_AUDIO_HARDWARE)
        ++noAudioHardware_;
    }
  }
  waitCond_.notify_all();
}

void TGstGraph::OnUnknownType(GstElement*, GstPad* pad, GstCaps* caps, gpointer self) {
  ZV_TSAN_ACQUIRE(self);
  // A stream no decoder takes: its pad stays unlinked inside the decoding bin, a free output pin.
  auto* g = static_cast<TGstGraph*>(self);
  const TGlibPtr<gchar> text(caps ? gst_caps_to_string(caps) : nullptr);
  g->Trace(std::string("unknown-type ") + PadName(pad) + ": " + (text ? text.get() : ""));
  {
    std::lock_guard<std::mutex> guard(g->waitLock_);
    ++g->freePins_;
    if (!IsMediaCaps(caps))
      ++g->notMedia_;
  }
  g->waitCond_.notify_all();
}

void TGstGraph::OnNoMorePads(GstElement* element, gpointer self) {
  ZV_TSAN_ACQUIRE(self);
  auto* g = static_cast<TGstGraph*>(self);
  g->Trace("no-more-pads");
  {
    std::lock_guard<std::mutex> guard(g->waitLock_);
    g->noMorePads_.insert(element);
  }
  g->waitCond_.notify_all();
}

GstBusSyncReply TGstGraph::OnBusSync(GstBus*, GstMessage* msg, gpointer self) {
  ZV_TSAN_ACQUIRE(self);
  auto* g = static_cast<TGstGraph*>(self);
  ShareHttpSession(msg);
  if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
    GError* err = nullptr;
    gchar* dbg = nullptr;
    gst_message_parse_error(msg, &err, &dbg);
    const TErrorRef ownedError(err);
    const TGlibPtr<gchar> ownedDebug(dbg);
    g->Trace(std::string("error: ") + (err ? err->message : "?") + " (" + (dbg ? dbg : "") + ")");
    {
      std::lock_guard<std::mutex> guard(g->waitLock_);
      if (!g->error_) {
        g->error_ = true;
        g->errorCode_ = g->ErrorToResult(err);
      }
      GstObject* from = GST_MESSAGE_SRC(msg);
      if (g->netSource_ && Succeeded(g->netError_) && from &&
          (from == GST_OBJECT(g->netSource_) || gst_object_has_as_ancestor(from, GST_OBJECT(g->netSource_))))
        g->netError_ = NetworkErrorResult(err, dbg);
    }
    g->waitCond_.notify_all();
  }
  // What a stream tells is taken as it is posted, in order; a message that tells nothing new (a
  // title repeated a thousand times a second) ends here, on the thread that made it.
  if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_TOC)
    g->TakeChapters(msg);
  if ((GST_MESSAGE_TYPE(msg) == GST_MESSAGE_TAG || GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ELEMENT) &&
      !g->TakeNotices(msg)) {
    gst_message_unref(msg);
    return GST_BUS_DROP;
  }
  // The message joins the graph's own queue before anyone is told: a notification never arrives
  // ahead of its message. GetEvent takes them from there in order. A sync handler that drops a
  // message owns it: the bus's reference moves into the queue.
  {
    std::lock_guard<std::mutex> guard(g->messageLock_);
    g->messages_.emplace_back(msg);
  }
  std::function<void()> notify;
  {
    std::lock_guard<std::mutex> guard(g->notifyLock_);
    notify = g->notify_;
  }
  if (notify)
    notify();
  return GST_BUS_DROP;
}

HRESULT TGstGraph::ErrorToResult(GError* error) const {
  if (!error)
    return E_FAIL;
  if (error->domain == GST_RESOURCE_ERROR) {
    if (error->code == GST_RESOURCE_ERROR_NOT_FOUND)
      return Code(0x80070002); // the file was not found
    if (error->code == GST_RESOURCE_ERROR_OPEN_WRITE || error->code == GST_RESOURCE_ERROR_BUSY)
      return VFW_E_NO_AUDIO_HARDWARE;
    return Code(0x8007001E); // the file could not be read
  }
  if (error->domain == GST_STREAM_ERROR) {
    if (error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND || error->code == GST_STREAM_ERROR_WRONG_TYPE)
      return VFW_E_UNKNOWN_FILE_TYPE;
    if (error->code == GST_STREAM_ERROR_DEMUX || error->code == GST_STREAM_ERROR_FORMAT)
      return VFW_E_INVALID_FILE_FORMAT;
    return VFW_E_UNSUPPORTED_STREAM;
  }
  if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)
    return VFW_E_UNSUPPORTED_STREAM;
  return E_FAIL;
}

void TGstGraph::WaitForDiscovery(GstElement* element, int timeoutMs) {
  std::unique_lock<std::mutex> guard(waitLock_);
  waitCond_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                     [&] { return error_ || noMorePads_.count(element) > 0; });
}

void TGstGraph::BeginRenderCount() {
  std::lock_guard<std::mutex> guard(waitLock_);
  error_ = false;
  errorCode_ = S_OK;
  renderedVideo_ = renderedAudio_ = renderedOther_ = freePins_ = noAudioHardware_ = notMedia_ = 0;
}

namespace {
// decodebin's answers to "autoplug-select" (GstAutoplugSelectResult, not in a public header).
enum { kAutoplugTry = 0, kAutoplugSkip = 2 };

// AVI keeps each MPEG-4 picture in a chunk of its own, and the decoders take the chunks as they are
// (the stream's configuration comes in the chunk header's codec data or in the first picture): the
// parser decodebin would put in between only scans every picture for start codes once more, 2 to
// 5 % of what a 1080p film costs in full screen. Raw MPEG-4 streams and the other containers keep
// it.
int SkipNeedlessParser(GstElement* decodebin, GstPad*, GstCaps*, GstElementFactory* factory, gpointer) {
  return g_str_equal(GST_OBJECT_NAME(factory), "mpeg4videoparse") && BinHolds(GST_BIN(decodebin), "avidemux")
             ? kAutoplugSkip
             : kAutoplugTry;
}
} // namespace

HRESULT TGstGraph::StartDiscovery(GstElement* src, const TGuid& sourceClass, const std::string& location,
                                  GstElement** decoderOut) {
  GstElement* decode = gst_element_factory_make("decodebin", nullptr);
  if (!decode) {
    gst_object_unref(src);
    return VFW_E_CANNOT_RENDER;
  }
  g_object_set_data(G_OBJECT(decode), "zv-transparent", GINT_TO_POINTER(1));
  BeginRenderCount();
  auto source = std::make_shared<TGstFilter>(src, sourceClass, location);
  auto decoder = std::make_shared<TGstFilter>(decode, TGuid::FromName("gst:decodebin"), "decodebin");
  decoder->transparent = true;
  g_signal_connect(decode, "pad-added", G_CALLBACK(&TGstGraph::OnPadAdded), this);
  g_signal_connect(decode, "no-more-pads", G_CALLBACK(&TGstGraph::OnNoMorePads), this);
  g_signal_connect(decode, "unknown-type", G_CALLBACK(&TGstGraph::OnUnknownType), this);
  g_signal_connect(decode, "autoplug-select", G_CALLBACK(&SkipNeedlessParser), nullptr);
  gst_bin_add_many(GST_BIN(pipeline_), source->Element(), decoder->Element(), nullptr);
  AddOwnFilter(source, location);
  AddOwnFilter(decoder, "decodebin");
  *decoderOut = decode;
  if (!gst_element_link(source->Element(), decoder->Element()))
    return VFW_E_CANNOT_CONNECT;
  gst_element_sync_state_with_parent(source->Element());
  gst_element_sync_state_with_parent(decoder->Element());
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    std::lock_guard<std::mutex> guard(waitLock_);
    if (!error_) {
      error_ = true;
      errorCode_ = VFW_E_CANNOT_RENDER;
    }
  }
  return S_OK;
}

HRESULT TGstGraph::RenderResult(GstElement* decoder, bool timedOut) {
  int rendered = renderedVideo_ + renderedAudio_ + renderedOther_;
  Trace(zv::Format("RenderFile: video %d, audio %d, other %d, free %d%s", renderedVideo_, renderedAudio_,
                   renderedOther_, freePins_, timedOut ? ", timed out" : ""));
  if (rendered == 0) {
    if (noAudioHardware_ > 0 && freePins_ == noAudioHardware_)
      return VFW_E_NO_AUDIO_HARDWARE;
    if (notMedia_ > 0 && freePins_ == notMedia_)
      return VFW_E_UNKNOWN_FILE_TYPE; // what the file holds is no media at all
    if (error_)
      return Failed(errorCode_) ? errorCode_ : E_FAIL;
    if (timedOut)
      return VFW_E_TIMEOUT;
    return VFW_E_UNSUPPORTED_STREAM;
  }
  if (freePins_ == 0 && !timedOut && !error_)
    return S_OK;
  if (freePins_ > 0 && renderedVideo_ > 0 && renderedAudio_ == 0 && noAudioHardware_ == freePins_)
    return VFW_S_AUDIO_NOT_RENDERED;
  return VFW_S_PARTIAL_RENDER;
}

HRESULT TGstGraph::RenderFile(const std::string& name) {
  ZV_TSAN_RELEASE(this);
  {
    std::lock_guard<std::mutex> guard(messageLock_);
    chapters_.clear(); // the next file's table comes with it
  }
  if (zv::IsStreamName(name))
    return BeginNetworkRender(name);
  std::error_code ec;
  std::string location = std::filesystem::absolute(name, ec).lexically_normal().string();
  if (!std::filesystem::exists(location, ec))
    return Code(0x80070002);
  Trace("RenderFile " + location);
  GstElement* src = gst_element_factory_make("filesrc", nullptr);
  if (!src)
    return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
  g_object_set(src, "location", location.c_str(), nullptr);
  GstElement* decoder = nullptr;
  HRESULT hr = StartDiscovery(src, classes::AsyncFileReader, location, &decoder);
  if (Failed(hr))
    return hr;
  WaitForDiscovery(decoder, 10000);
  std::lock_guard<std::mutex> guard(waitLock_);
  return RenderResult(decoder, !error_ && !noMorePads_.count(decoder));
}

// ---------------------------------------------------------------------------------------------
// DVD

IDvdControl* TGstGraph::DvdControl() {
  if (!dvd_)
    dvd_ = std::make_unique<TGstDvdNavigator>([this](const std::string& root) { return RenderDvd(root); },
                                              [this](const TEvent& e) { PostEvent(e); });
  return dvd_.get();
}

HRESULT TGstGraph::RenderDvd(const std::string& root) {
  ZV_TSAN_RELEASE(this);
  Trace("RenderDVD " + root);
  if (!MissingDvdElements().empty())
    return VFW_E_DVD_DECNOTENOUGH;
  GstElement* bin = MakeDvdBin(root);
  if (!bin)
    return VFW_E_DVD_DECNOTENOUGH;
  BeginRenderCount();
  auto navigator = std::make_shared<TGstFilter>(bin, classes::DVDNavigator, "DVD Navigator");
  g_signal_connect(bin, "pad-added", G_CALLBACK(&TGstGraph::OnPadAdded), this);
  g_signal_connect(bin, "no-more-pads", G_CALLBACK(&TGstGraph::OnNoMorePads), this);
  gst_bin_add(GST_BIN(pipeline_), navigator->Element());
  AddOwnFilter(navigator, "DVD Navigator");
  dvdBin_ = bin;
  dvd_->Attach(bin);
  gst_element_sync_state_with_parent(bin);
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    std::lock_guard<std::mutex> guard(waitLock_);
    if (!error_) {
      error_ = true;
      errorCode_ = VFW_E_CANNOT_RENDER;
    }
  }
  WaitForDiscovery(bin, 10000);
  std::lock_guard<std::mutex> guard(waitLock_);
  return RenderResult(bin, !error_ && !noMorePads_.count(bin));
}

} // namespace eng
