// Connecting pins: a direct link, and rendering a pin through decoders and the graph's own filters.
#include "playback/engine/gst_decoder_chain.h"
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

HRESULT TGstGraph::ConnectDirect(IPin* out, IPin* in, const TMediaType* mt) {
  ZV_TSAN_RELEASE(this);
  auto* o = dynamic_cast<TGstPin*>(out);
  auto* i = dynamic_cast<TGstPin*>(in);
  if (!o || !i)
    return E_POINTER;
  if (o->Direction() != TPinDirection::Output || i->Direction() != TPinDirection::Input)
    return VFW_E_INVALID_DIRECTION;
  GstPad* src = o->OuterPad();
  GstPad* sink = i->OuterPad();
  if (gst_pad_is_linked(src) || gst_pad_is_linked(sink))
    return VFW_E_ALREADY_CONNECTED;
  GstPadLinkReturn r = gst_pad_link(src, sink);
  if (r != GST_PAD_LINK_OK)
    return r == GST_PAD_LINK_NOFORMAT ? VFW_E_NO_ACCEPTABLE_TYPES : VFW_E_CANNOT_CONNECT;
  if (parked_.count(src)) {
    Unpark(src);
    Resync();
  }
  // An element that creates its outputs from the data (a splitter) shows them once it has read the
  // stream's header: wait for that, holding the data, as a connected splitter shows its pins.
  GstElement* downstream = GST_ELEMENT(GST_OBJECT_PARENT(InnerPad(sink)));
  bool dynamic = false;
  for (const GList* l = gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(downstream)); l; l = l->next)
    if (GST_PAD_TEMPLATE_PRESENCE(GST_PAD_TEMPLATE(l->data)) == GST_PAD_SOMETIMES &&
        GST_PAD_TEMPLATE_DIRECTION(GST_PAD_TEMPLATE(l->data)) == GST_PAD_SRC)
      dynamic = true;
  if (dynamic) {
    g_signal_connect(downstream, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                       auto* g = static_cast<TGstGraph*>(self);
                       bool held;
                       {
                         std::lock_guard<std::recursive_mutex> guard(g->lock_);
                         held = !g->released_;
                       }
                       if (held && GST_PAD_DIRECTION(pad) == GST_PAD_SRC)
                         g->Hold(pad);
                     }),
                     this);
    g_signal_connect(downstream, "no-more-pads", G_CALLBACK(&TGstGraph::OnNoMorePads), this);
    {
      std::lock_guard<std::mutex> guard(waitLock_);
      error_ = false;
      errorCode_ = S_OK;
    }
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    WaitForDiscovery(downstream, 10000);
    // A splitter that cannot read the stream's header refuses the connection.
    HRESULT failed = S_OK;
    {
      std::lock_guard<std::mutex> guard(waitLock_);
      if (error_)
        failed = Failed(errorCode_) ? errorCode_ : VFW_E_INVALID_FILE_FORMAT;
    }
    if (Failed(failed)) {
      Trace("ConnectDirect: the splitter refused the stream");
      gst_element_set_state(pipeline_, GST_STATE_READY);
      gst_pad_unlink(src, sink);
      return failed;
    }
  }
  return S_OK;
}

HRESULT TGstGraph::Disconnect(IPin* pin) {
  auto* p = dynamic_cast<TGstPin*>(pin);
  if (!p)
    return E_POINTER;
  GstPad* pad = p->OuterPad();
  const TGstRef<GstPad> held(gst_pad_get_peer(pad));
  GstPad* peer = held.get();
  if (!peer)
    return S_FALSE;
  GstPad* src = GST_PAD_DIRECTION(pad) == GST_PAD_SRC ? pad : peer;
  GstPad* sink = src == pad ? peer : pad;
  const bool live = Live();
  if (live)
    Park(src);
  bool ok = gst_pad_unlink(src, sink);
  // A push that waits below the cut is let go; the data below is lost.
  if (ok && live) {
    FlushBelow(sink);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    flushed_ = true;
  }
  return ok ? S_OK : E_FAIL;
}

GstPad* TGstGraph::Exposed(GstPad* pad) {
  // A pad inside a looked-through bin is reached from outside through a ghost pad on the bin.
  for (;;) {
    GstObject* element = GST_OBJECT_PARENT(pad);
    GstObject* bin = element ? GST_OBJECT_PARENT(element) : nullptr;
    if (!bin || bin == GST_OBJECT(pipeline_) || !IsTransparentBin(bin))
      return pad;
    GstPad* ghost = gst_ghost_pad_new(nullptr, pad);
    gst_pad_set_active(ghost, TRUE);
    gst_element_add_pad(GST_ELEMENT(bin), ghost);
    pad = ghost;
  }
}

HRESULT TGstGraph::Render(IPin* out) {
  ZV_TSAN_RELEASE(this);
  auto* p = dynamic_cast<TGstPin*>(out);
  if (!p)
    return E_POINTER;
  if (p->Direction() != TPinDirection::Output)
    return VFW_E_INVALID_DIRECTION;
  GstPad* pad = Exposed(p->OuterPad());
  if (gst_pad_is_linked(pad))
    return VFW_E_ALREADY_CONNECTED;
  const TCapsRef caps(CapsOf(pad));
  // A source that does not know what it delivers (a network stream before its data): nothing can
  // be chosen for it, only the decoding bin can find out.
  if (!caps || gst_caps_is_empty(caps.get()) || gst_caps_is_any(caps.get()))
    return VFW_E_CANNOT_RENDER;
  if (IsRawCaps(caps.get()))
    return AttachRenderer(pad, caps.get());
  // Filters already in the graph with a free input come first, in the order they were added:
  // that is how a decoder added by hand takes the stream.
  if (HRESULT hr = RenderThroughGraphFilters(p, pad, caps.get()); hr != VFW_E_CANNOT_RENDER)
    return hr;
  std::vector<std::string> chain = DecoderChainFor(caps.get());
  const TGlibPtr<gchar> text(gst_caps_to_string(caps.get()));
  Trace(std::string("Render ") + (text ? text.get() : "") + ": " +
        (chain.empty() ? "no decoder" : zv::Format("%d element(s)", static_cast<int>(chain.size()))));
  if (chain.empty())
    return VFW_E_CANNOT_RENDER;
  // The renderer follows the decoder's output kind; subtitle pictures have no place to go yet.
  const char* kind = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
  const TCapsRef rawCaps(gst_caps_from_string(g_str_has_prefix(kind, "video/") || g_str_has_prefix(kind, "image/")
                                                  ? "video/x-raw"
                                              : g_str_has_prefix(kind, "audio/")      ? "audio/x-raw"
                                              : g_str_has_prefix(kind, "subpicture/") ? "subpicture/x-raw"
                                                                                      : "text/x-raw"));
  HRESULT hr;
  std::shared_ptr<TGstFilter> renderer = MakeRenderer(rawCaps.get(), hr);
  if (!renderer)
    return hr;
  std::vector<std::shared_ptr<TGstFilter>> elements;
  for (const std::string& factory : chain) {
    GstElement* e = gst_element_factory_make(factory.c_str(), nullptr);
    if (!e)
      return VFW_E_CANNOT_RENDER;
    elements.push_back(std::make_shared<TGstFilter>(e, ClassOfFactory(factory), LongName(e)));
  }
  elements.push_back(renderer);
  bool held;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    held = !released_;
  }
  for (auto& e : elements)
    gst_bin_add(GST_BIN(pipeline_), e->Element());
  bool ok = true;
  for (size_t k = 0; ok && k + 1 < elements.size(); ++k)
    ok = gst_element_link(elements[k]->Element(), elements[k + 1]->Element());
  const TGstRef<GstPad> first(gst_element_get_static_pad(elements.front()->Element(), "sink"));
  ok = ok && first && gst_pad_link(pad, first.get()) == GST_PAD_LINK_OK;
  if (!ok) {
    for (auto& e : elements) {
      gst_element_set_state(e->Element(), GST_STATE_NULL);
      gst_bin_remove(GST_BIN(pipeline_), e->Element());
    }
    return VFW_E_CANNOT_RENDER;
  }
  if (held)
    HoldRenderer(renderer->Element());
  for (auto& e : elements) {
    AddOwnFilter(e, e->DefaultName());
    gst_element_sync_state_with_parent(e->Element());
  }
  ApplyVideoOutput();
  return S_OK;
}

HRESULT TGstGraph::RenderThroughGraphFilters(TGstPin* out, GstPad* pad, GstCaps* caps) {
  std::vector<std::shared_ptr<TGstFilter>> candidates;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& f : filters_)
      if (auto* owner = static_cast<TGstFilter*>(out->Owner());
          !f->transparent && f.get() != owner && f.get() != owner->topLevel)
        candidates.push_back(f);
  }
  for (const auto& f : candidates) {
    TGstRef<GstPad> input;
    ForEachObject(
        TIteratorRef(gst_element_iterate_sink_pads(f->Element())).get(),
        [&](gpointer object) {
          auto* candidate = GST_PAD(object);
          if (!input && !gst_pad_is_linked(candidate) &&
              gst_caps_can_intersect(TCapsRef(gst_pad_query_caps(candidate, nullptr)).get(), caps))
            input.reset(GST_PAD(gst_object_ref(candidate)));
        },
        [&] { input.reset(); });
    if (!input)
      continue;
    Trace("Render through " + f->Name());
    // Everything that filter puts out is rendered first, and the filter brought to the graph's
    // state, so that the stream finds its whole way ready the moment it is linked.
    bool ok = true;
    for (IPin* pin : f->Pins())
      if (pin->Direction() == TPinDirection::Output && !pin->ConnectedTo())
        ok = ok && Succeeded(Render(pin));
    if (ok) {
      gst_element_sync_state_with_parent(f->Element());
      ok = gst_pad_link(pad, input.get()) == GST_PAD_LINK_OK;
    }
    if (ok) {
      std::lock_guard<std::recursive_mutex> guard(lock_);
      restart_ = true; // the source may have been running (or about to) before the link
      return S_OK;
    }
  }
  return VFW_E_CANNOT_RENDER;
}

void TGstGraph::Abort() {
  std::lock_guard<std::mutex> guard(waitLock_);
  error_ = true;
  errorCode_ = E_ABORT;
  waitCond_.notify_all();
}

} // namespace eng
