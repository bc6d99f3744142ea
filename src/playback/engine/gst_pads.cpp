/*
 * Small lookups over GStreamer objects that the graph's files share: names of pads and factories,
 * searches through a bin, looking through the ghost pads of marked bins, and reading caps.
 */
#include "playback/engine/gst_pads.h"

#include <chrono>
#include <string_view>

namespace eng {

GstDebugCategory* GraphDebugCategory() {
  // Set up once, by the first caller; every later call returns the same category.
  static GstDebugCategory* const category = [] {
    GstDebugCategory* c = nullptr;
    GST_DEBUG_CATEGORY_INIT(c, "zelvar-graph", 0, "Zelvar's filter graph");
    return c;
  }();
  return category;
}

std::string PadName(GstPad* pad) {
  const TGlibPtr<gchar> n(gst_pad_get_name(pad));
  return n ? n.get() : "";
}

std::string FactoryName(GstElement* e) {
  GstElementFactory* f = gst_element_get_factory(e);
  return f ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)) : std::string();
}

std::string LongName(GstElement* e) {
  GstElementFactory* f = gst_element_get_factory(e);
  const char* n = f ? gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_LONGNAME) : nullptr;
  return n ? n : FactoryName(e);
}

bool BinHolds(GstBin* bin, const char* factory, bool deep) {
  bool found = false;
  TIteratorRef it(deep ? gst_bin_iterate_recurse(bin) : gst_bin_iterate_elements(bin));
  // A resync starts the walk over, so a hit found before it is forgotten; after a hit the walk
  // still goes on to the end, and found only stays true.
  ForEachObject(
      it.get(), [&](gpointer e) { found = found || FactoryName(GST_ELEMENT(e)) == factory; }, [&] { found = false; });
  return found;
}

bool IsTransparentBin(GstObject* o) {
  return o && GST_IS_BIN(o) && g_object_get_data(G_OBJECT(o), "zv-transparent") != nullptr;
}

GstPad* InnerPad(GstPad* pad) {
  // Descends through nested marked bins one ghost pad at a time. It stops at a pad whose parent is
  // not marked, or at a ghost pad with no target; the reference the target lookup adds is dropped
  // on each turn.
  while (pad && GST_IS_GHOST_PAD(pad) && IsTransparentBin(GST_OBJECT_PARENT(pad))) {
    const TGstRef<GstPad> target(gst_ghost_pad_get_target(GST_GHOST_PAD(pad)));
    if (!target)
      return pad;
    pad = target.get(); // the ghost pad keeps it alive
  }
  return pad;
}

int64_t SteadyMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsMediaCaps(GstCaps* caps) {
  if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
    return false;
  // Only the first structure counts; empty and any caps were refused above, so that structure
  // exists.
  std::string_view kind = gst_structure_get_name(gst_caps_get_structure(caps, 0));
  for (std::string_view prefix : {"audio/", "video/", "image/", "subpicture/", "application/x-rtp"})
    if (kind.starts_with(prefix))
      return true;
  return false;
}

GstCaps* CapsOf(GstPad* pad) {
  // Both calls give the caller a reference, which the caller must unref.
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps)
    caps = gst_pad_query_caps(pad, nullptr);
  return caps;
}

} // namespace eng
