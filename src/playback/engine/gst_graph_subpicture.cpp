// A film's subtitle pictures (DVD, Blu-ray and DVB subtitles): drawn into the picture by
// GStreamer's overlay for their kind, which joins the video renderer in front of its conversion.
// One picture track per film is drawn; it starts hidden and is shown when asked. The overlay takes
// every picture all the time (they come ahead of their time), and hiding only stops the drawing:
// a picture due now shows at once when the track is shown.
#include "playback/engine/gst_graph.h"
#include "playback/engine/gst_pads.h"

#include "core/format.h"

namespace eng {

namespace {

// The overlay for a kind of subtitle pictures and the names of its two inputs; none for caps of
// another kind.
struct TOverlayKind {
  const char* factory;
  const char* video;
  const char* pictures;
};

const TOverlayKind* OverlayFor(GstCaps* caps) {
  static const TOverlayKind kDvd{"dvdspu", "video", "subpicture"};
  static const TOverlayKind kDvb{"dvbsuboverlay", "video_sink", "text_sink"};
  if (!caps || gst_caps_is_empty(caps))
    return nullptr;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  if (gst_structure_has_name(s, "subpicture/x-dvd") || gst_structure_has_name(s, "subpicture/x-pgs"))
    return &kDvd;
  if (gst_structure_has_name(s, "subpicture/x-dvb"))
    return &kDvb;
  return nullptr;
}

} // namespace

bool TGstGraph::IsSubpicture(GstCaps* caps) { return OverlayFor(caps) != nullptr; }

HRESULT TGstGraph::AttachSubpicture(GstPad* pad, GstCaps* caps) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (picture_.source)
    return VFW_E_CANNOT_RENDER; // one picture track is drawn; the others stay free
  picture_.source = GST_PAD(gst_object_ref(pad));
  picture_.caps = gst_caps_ref(caps);
  {
    std::lock_guard<std::mutex> tracks(messageLock_);
    picture_.track = trackCount_++;
  }
  ConnectSubpicture();
  return S_OK;
}

// Once the film's video renderer is there, the overlay goes in front of its conversion: the
// renderer holds every picture until the first run (after its queue, or at its input when it has
// none), so nothing flows while it is linked.
void TGstGraph::ConnectSubpicture() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const TOverlayKind* kind = OverlayFor(picture_.caps);
  GstElement* renderer = FirstElementOfClass(classes::VideoRenderer);
  if (!kind || picture_.overlay || !renderer || !GST_IS_BIN(renderer))
    return;
  const TGstRef<GstPad> out(RendererEntry(renderer));
  const TGstRef<GstPad> next(out ? gst_pad_get_peer(out.get()) : nullptr);
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* overlay = gst_element_factory_make(kind->factory, nullptr);
  // Plain pictures after the overlay: it draws the subtitles into them rather than attaching them
  // for a sink that would draw them (ours does not).
  GstElement* plain = gst_element_factory_make("capsfilter", nullptr);
  if (!next || !convert || !overlay || !plain) {
    Trace(std::string("subtitle pictures: no ") + kind->factory);
    for (GstElement* e : {convert, overlay, plain})
      if (e)
        gst_object_unref(e);
    return;
  }
  {
    const TCapsRef caps(gst_caps_from_string("video/x-raw"));
    g_object_set(plain, "caps", caps.get(), nullptr);
  }
  gst_bin_add_many(GST_BIN(renderer), convert, overlay, plain, nullptr);
  const TGstRef<GstPad> convertIn(gst_element_get_static_pad(convert, "sink"));
  const TGstRef<GstPad> convertOut(gst_element_get_static_pad(convert, "src"));
  const TGstRef<GstPad> videoIn(gst_element_get_static_pad(overlay, kind->video));
  const TGstRef<GstPad> overlayOut(gst_element_get_static_pad(plain, "src"));
  const TGstRef<GstPad> picturesIn(gst_element_get_static_pad(overlay, kind->pictures));
  gst_pad_unlink(out.get(), next.get());
  bool ok = gst_pad_link(out.get(), convertIn.get()) == GST_PAD_LINK_OK &&
            gst_pad_link(convertOut.get(), videoIn.get()) == GST_PAD_LINK_OK && gst_element_link(overlay, plain) &&
            gst_pad_link(overlayOut.get(), next.get()) == GST_PAD_LINK_OK;
  GstPad* ghost = ok ? gst_ghost_pad_new("subpicture", picturesIn.get()) : nullptr;
  ok = ghost && gst_pad_set_active(ghost, TRUE) && gst_element_add_pad(renderer, ghost) &&
       gst_pad_link(picture_.source, ghost) == GST_PAD_LINK_OK;
  if (!ok) {
    // The renderer goes on as it was, without the pictures.
    Trace("subtitle pictures: the overlay could not be linked");
    gst_pad_unlink(out.get(), convertIn.get());
    gst_pad_unlink(overlayOut.get(), next.get());
    gst_bin_remove_many(GST_BIN(renderer), convert, overlay, plain, nullptr);
    gst_pad_link(out.get(), next.get());
    return;
  }
  picture_.overlay = overlay;
  picture_.input = GST_PAD(gst_object_ref(picturesIn.get()));
  for (GstElement* e : {convert, overlay, plain})
    gst_element_sync_state_with_parent(e);
  ApplyPictureSubtitlesShown();
  Trace(std::string("subtitle pictures through ") + kind->factory);
}

// The DVD overlay draws only the pictures a disc forces while told so; the DVB one has a switch.
// Told outside the graph's lock: the overlay answers under locks of its own.
void TGstGraph::ApplyPictureSubtitlesShown() {
  GstElement* overlay = nullptr;
  GstPad* input = nullptr;
  bool shown;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!picture_.overlay)
      return;
    overlay = GST_ELEMENT(gst_object_ref(picture_.overlay));
    input = GST_PAD(gst_object_ref(picture_.input));
    shown = picture_.shown;
  }
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(overlay), "enable")) {
    g_object_set(overlay, "enable", shown ? TRUE : FALSE, nullptr);
  } else {
    GstStructure* s = gst_structure_new("application/x-gst-dvd", "event", G_TYPE_STRING, "dvd-set-subpicture-track",
                                        "forced-only", G_TYPE_BOOLEAN, shown ? FALSE : TRUE, nullptr);
    gst_pad_send_event(input, gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM_OOB, s));
  }
  gst_object_unref(input);
  gst_object_unref(overlay);
}

void TGstGraph::ShowPictureSubtitles(int track, bool shown) {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!picture_.input || track != picture_.track || picture_.shown == shown)
      return;
    picture_.shown = shown;
  }
  ApplyPictureSubtitlesShown();
}

bool TGstGraph::PictureSubtitlesShown(int track) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return picture_.input && track == picture_.track && picture_.shown;
}

void TGstGraph::ReleaseSubpicture() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (picture_.source)
    gst_object_unref(picture_.source);
  if (picture_.input)
    gst_object_unref(picture_.input);
  if (picture_.caps)
    gst_caps_unref(picture_.caps);
  picture_.source = picture_.input = nullptr;
  picture_.caps = nullptr;
  picture_.overlay = nullptr;
}

} // namespace eng
