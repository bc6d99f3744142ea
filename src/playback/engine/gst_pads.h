#pragma once

// Small helpers over GStreamer pads, caps and elements shared by the graph's files, and owners
// that give a reference back when they go out of scope.
#include <cstdint>
#include <gst/gst.h>
#include <memory>
#include <string>

namespace eng {

struct TGstObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
struct TGstCapsUnref {
  void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
// A reference of our own to a pad, an element or another GstObject.
template <typename T>
using TGstRef = std::unique_ptr<T, TGstObjectUnref>;
// A reference of our own to caps.
using TCapsRef = std::unique_ptr<GstCaps, TGstCapsUnref>;

// The program's own debug category for the graph: GST_DEBUG=zelvar*:5 shows what the graph does
// among GStreamer's own messages.
GstDebugCategory* GraphDebugCategory();

// A pad's name ("" when it has none).
std::string PadName(GstPad* pad);
// The element's factory name, and its long name (the factory name when it has none).
std::string FactoryName(GstElement* e);
std::string LongName(GstElement* e);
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
