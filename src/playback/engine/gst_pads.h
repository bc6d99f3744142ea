#pragma once

// Small helpers over GStreamer pads, caps and elements shared by the graph's files, and owners
// that give a reference back when they go out of scope.
#include <cstdint>
#include <gst/gst.h>
#include <memory>
#include <string>

namespace eng {

// Gives a pointer back through the function that frees its kind.
template <auto Free>
struct TFreeWith {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
// GStreamer's own unref functions for these kinds are inline in its headers, so each gets an
// entry of ours that any file can name.
inline void UnrefCaps(GstCaps* caps) { gst_caps_unref(caps); }
inline void UnrefMessage(GstMessage* message) { gst_message_unref(message); }
inline void UnrefTagList(GstTagList* tags) { gst_tag_list_unref(tags); }

// A reference of our own to a pad, an element or another GstObject.
template <typename T>
using TGstRef = std::unique_ptr<T, TFreeWith<gst_object_unref>>;
// Caps, an iterator, a block GLib allocated for us, a message, an error and a tag list of ours,
// each given back at the end of scope.
using TCapsRef = std::unique_ptr<GstCaps, TFreeWith<UnrefCaps>>;
using TIteratorRef = std::unique_ptr<GstIterator, TFreeWith<gst_iterator_free>>;
template <typename T>
using TGlibPtr = std::unique_ptr<T, TFreeWith<g_free>>;
using TMessageRef = std::unique_ptr<GstMessage, TFreeWith<UnrefMessage>>;
using TErrorRef = std::unique_ptr<GError, TFreeWith<g_error_free>>;
using TTagListRef = std::unique_ptr<GstTagList, TFreeWith<UnrefTagList>>;

// Every object the iterator yields, in order, each lent to `visit` for the call (the iterator
// holds it meanwhile); when the iterated set changes under it, `resync` runs and the walk starts
// over. Stops at the end or on an error.
template <typename F, typename R>
void ForEachObject(GstIterator* it, F visit, R resync) {
  GValue v = G_VALUE_INIT;
  for (bool done = false; !done;) {
    switch (gst_iterator_next(it, &v)) {
    case GST_ITERATOR_OK:
      visit(g_value_get_object(&v));
      g_value_reset(&v);
      break;
    case GST_ITERATOR_RESYNC:
      resync();
      gst_iterator_resync(it);
      break;
    default: done = true; break;
    }
  }
  g_value_unset(&v);
}

// The program's own debug category for the graph: GST_DEBUG=zelvar*:5 shows what the graph does
// among GStreamer's own messages.
GstDebugCategory* GraphDebugCategory();

// A pad's name ("" when it has none).
std::string PadName(GstPad* pad);
// The element's factory name, and its long name (the factory name when it has none).
std::string FactoryName(GstElement* e);
std::string LongName(GstElement* e);
// Whether an element made by that factory is in the bin, or with `deep` in a bin inside it too.
bool BinHolds(GstBin* bin, const char* factory, bool deep = false);
// Whether the object is a bin the graph looks through (decodebin): its children appear as filters.
bool IsTransparentBin(GstObject* o);
// From a pad that belongs to a looked-through bin's border, the pad of the element behind it (no
// reference is taken: the ghost pad keeps it alive).
GstPad* InnerPad(GstPad* pad);
// A steady clock in milliseconds.
int64_t SteadyMillis();
// Whether a stream that no decoder takes is media at all: a web page or a text is not.
bool IsMediaCaps(GstCaps* caps);
// The pad's current caps, or what it could take when it has none yet; a reference of the caller's.
GstCaps* CapsOf(GstPad* pad);

} // namespace eng
