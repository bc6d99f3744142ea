// Pins and filters over GStreamer pads and elements: the shape the engine layer's callers see.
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
// Pins

TGstPin::TGstPin(TGstFilter* owner, GstPad* pad) : owner_(owner), pad_(GST_PAD(gst_object_ref(pad))) {}

// Drops the pad reference the constructor took, so a pin keeps its pad alive for exactly as long
// as the pin exists.
TGstPin::~TGstPin() { gst_object_unref(pad_); }

std::string TGstPin::Name() const { return PadName(pad_); }

TPinDirection TGstPin::Direction() const {
  // Only a source pad counts as an output; a sink pad, or a pad whose direction is unknown,
  // reports Input.
  return GST_PAD_DIRECTION(pad_) == GST_PAD_SRC ? TPinDirection::Output : TPinDirection::Input;
}

IFilter* TGstPin::Owner() const { return owner_; }

// Follows the pad outward through ghost pads of transparent bins: while the peer is the internal
// half of a ghost pad whose parent is such a bin, it moves to that ghost pad and looks again. It
// stops at the first pad with no peer or with an ordinary peer, and returns a borrowed pointer
// with no reference added.
GstPad* TGstPin::OuterPad() const {
  GstPad* pad = pad_;
  for (;;) {
    TGstRef<GstPad> peer(gst_pad_get_peer(pad));
    if (!peer)
      return pad;
    // The inside half of a ghost pad: the pad continues outside the bin.
    GstPad* ghost = nullptr;
    // A ghost pad is itself a proxy pad, so it is ruled out here; only the inside half, whose
    // internal partner is the ghost pad, leads outward.
    if (GST_IS_PROXY_PAD(peer.get()) && !GST_IS_GHOST_PAD(peer.get())) {
      TGstRef<GstProxyPad> internal(gst_proxy_pad_get_internal(GST_PROXY_PAD(peer.get())));
      if (internal && GST_IS_GHOST_PAD(internal.get()) && IsTransparentBin(GST_OBJECT_PARENT(internal.get())))
        ghost = GST_PAD(internal.get()); // its bin keeps it alive
    }
    if (!ghost)
      return pad;
    pad = ghost;
  }
}

// Takes the peer of the outermost pad, steps back inside any ghost pad with InnerPad, and maps
// that pad's parent element to a filter through the graph. Null comes back when nothing is linked,
// the filter is in no graph, or the graph has no filter for that element; PinOf creates the pin on
// first use.
IPin* TGstPin::ConnectedTo() const {
  TGstRef<GstPad> peer(gst_pad_get_peer(OuterPad()));
  if (!peer)
    return nullptr;
  GstPad* inner = InnerPad(peer.get());
  GstElement* element = GST_ELEMENT(GST_OBJECT_PARENT(inner));
  TGstGraph* g = owner_->Graph();
  TGstFilter* f = g ? g->FilterOfElement(element) : nullptr;
  return f ? f->PinOf(inner) : nullptr;
}

HRESULT TGstPin::ConnectionMediaType(TMediaType& mt) const {
  GstPad* outer = OuterPad();
  // Linking is checked on the outer pad because that is where the link to the next filter exists.
  if (!gst_pad_is_linked(outer))
    return VFW_E_NOT_CONNECTED;
  TCapsRef caps(gst_pad_get_current_caps(outer));
  // A ghost pad may not carry current caps of its own yet, so the pad inside it is asked next; a
  // link with no negotiated caps on either still counts as not connected.
  if (!caps)
    caps.reset(gst_pad_get_current_caps(pad_));
  if (!caps)
    return VFW_E_NOT_CONNECTED;
  mt = MediaTypeFromCaps(caps.get());
  return S_OK;
}

std::vector<TMediaType> TGstPin::MediaTypes() const {
  std::vector<TMediaType> types;
  TCapsRef caps(CapsOf(OuterPad()));
  // ANY or empty caps give an empty list rather than one open-ended type.
  if (!caps || gst_caps_is_any(caps.get()) || gst_caps_is_empty(caps.get()))
    return types;
  // At most 32 structures become media types; each is copied into caps of its own before
  // conversion.
  for (guint i = 0; i < gst_caps_get_size(caps.get()) && i < 32; ++i)
    types.push_back(MediaTypeFromCaps(TCapsRef(gst_caps_copy_nth(caps.get(), i)).get()));
  return types;
}

// ---------------------------------------------------------------------------------------------
// Filters

TGstFilter::TGstFilter(GstElement* element, TGuid classId, std::string defaultName)
    : element_(GST_ELEMENT(gst_object_ref_sink(element))), class_(classId), defaultName_(std::move(defaultName)) {}

TGstFilter::~TGstFilter() {
  // Pins are destroyed first so their pad references are released while the element still holds
  // its pads.
  pins_.clear();
  gst_object_unref(element_);
}

std::string TGstFilter::Name() const { return name_; }

TGstPin* TGstFilter::PinOf(GstPad* pad) {
  // The lock lets several threads ask for pins at once without two pins being made for one pad.
  std::lock_guard<std::mutex> guard(pinLock_);
  auto it = pins_.find(pad);
  if (it != pins_.end())
    return it->second.get();
  // One pin per pad, made on first request and kept until the filter is destroyed, so the same pad
  // always yields the same pointer and callers may compare pins by address.
  auto pin = std::make_unique<TGstPin>(this, pad);
  TGstPin* raw = pin.get();
  pins_[pad] = std::move(pin);
  return raw;
}

std::vector<IPin*> TGstFilter::Pins() {
  std::vector<IPin*> pins;
  std::vector<GstPad*> pads;
  // The last callback empties what was gathered, so a restarted walk does not list a pad twice.
  ForEachObject(
      TIteratorRef(gst_element_iterate_pads(element_)).get(), [&](gpointer pad) { pads.push_back(GST_PAD(pad)); },
      [&] { pads.clear(); });
  // Element pads iterate in the order they were added.
  for (GstPad* p : pads)
    pins.push_back(PinOf(p));
  return pins;
}

std::shared_ptr<zv::TVideoProcSettings> TGstFilter::ProcessorSettings() { return zv::ZvVideoProcSettings(element_); }

namespace {

// A named element inside a renderer bin, or none.
TGstRef<GstElement> Child(GstElement* bin, const char* name) {
  // gst_bin_get_by_name also searches nested bins and returns a new reference, which TGstRef
  // releases; anything that is not a bin yields null without a search.
  return TGstRef<GstElement>(GST_IS_BIN(bin) ? gst_bin_get_by_name(GST_BIN(bin), name) : nullptr);
}

// Sets a property of a named element inside a renderer bin; false without that element.
template <class T>
bool SetOnChild(GstElement* bin, const char* child, const char* property, T value) {
  TGstRef<GstElement> c = Child(bin, child);
  if (!c)
    return false;
  // g_object_set reads the value through varargs according to the property's type, so the argument
  // passed must suit that type.
  g_object_set(c.get(), property, value, nullptr);
  return true;
}

TGstRef<GstElement> EqualizerElement(GstElement* e) {
  // The equalizer element itself gets a fresh reference so both branches hand back an owned
  // reference that the caller releases.
  if (zv::IsZvParamEq(e))
    return TGstRef<GstElement>(GST_ELEMENT(gst_object_ref(e)));
  return Child(e, "zveq");
}

} // namespace

// The volume child is looked up on every call; volume control is offered only while the bin
// contains an element named zvvolume.
IBasicAudio* TGstFilter::BasicAudio() { return Child(element_, "zvvolume") ? this : nullptr; }

HRESULT TGstFilter::SetVolume(long volume) {
  volume = std::clamp<long>(volume, -10000, 0);
  // Hundredths of a decibel below full; the bottom of the scale is silence.
  const double linear = volume <= -10000 ? 0.0 : std::pow(10.0, static_cast<double>(volume) / 2000.0);
  // Without a volume child nothing is stored, so the remembered level stays the last one applied.
  if (!SetOnChild(element_, "zvvolume", "volume", linear))
    return E_NOINTERFACE;
  volume_ = volume;
  return S_OK;
}

HRESULT TGstFilter::SetBalance(long balance) {
  balance = std::clamp<long>(balance, -10000, 10000);
  // The other side is attenuated by |balance| hundredths of a decibel; the ends silence it. The
  // simple panorama scales that side by 1 - |panorama|.
  const double cut =
      std::abs(balance) >= 10000 ? 0.0 : std::pow(10.0, -std::abs(static_cast<double>(balance)) / 2000.0);
  // Worked values: 2000 gives cut 0.1 and pan +0.9, so the left side is scaled by 0.1; -10000
  // gives cut 0 and pan -1; 0 gives cut 1 and pan 0. The sign picks which side keeps full level.
  const double pan = (balance < 0 ? -1.0 : 1.0) * (1.0 - cut);
  if (!SetOnChild(element_, "zvbalance", "panorama", static_cast<float>(pan)))
    return E_NOINTERFACE;
  balance_ = balance;
  return S_OK;
}

HRESULT TGstFilter::GetVolume(long& volume) {
  // The remembered value is written even without a volume child, in which case the call still
  // reports E_NOINTERFACE.
  volume = volume_;
  return BasicAudio() ? S_OK : E_NOINTERFACE;
}

HRESULT TGstFilter::GetBalance(long& balance) {
  balance = balance_;
  return BasicAudio() ? S_OK : E_NOINTERFACE;
}

// Offered whenever EqualizerElement finds something: the filter's own element or a child named
// zveq.
IParamEq* TGstFilter::ParamEq() { return EqualizerElement(element_) ? this : nullptr; }

HRESULT TGstFilter::GetAllParameters(TParamEqParams& params) {
  TGstRef<GstElement> e = EqualizerElement(element_);
  if (!e)
    return E_NOINTERFACE;
  // Values are written straight into the struct fields, so their types must match the element's
  // centre, bandwidth and gain properties.
  g_object_get(e.get(), "centre", &params.centre, "bandwidth", &params.bandwidth, "gain", &params.gain, nullptr);
  return S_OK;
}

HRESULT TGstFilter::SetAllParameters(const TParamEqParams& params) {
  TGstRef<GstElement> e = EqualizerElement(element_);
  if (!e)
    return E_NOINTERFACE;
  // Checked only once an equalizer exists, so a filter without one gets E_NOINTERFACE even for bad
  // values. Allowed, ends included: centre 80 to 16000, bandwidth 1 to 36, gain -15 to 15;
  // anything outside leaves the element unchanged.
  if (!(params.centre >= 80 && params.centre <= 16000 && params.bandwidth >= 1 && params.bandwidth <= 36 &&
        params.gain >= -15 && params.gain <= 15))
    return E_INVALIDARG;
  g_object_set(e.get(), "centre", params.centre, "bandwidth", params.bandwidth, "gain", params.gain, nullptr);
  return S_OK;
}

namespace {

// Properties a settings dialog can offer: read and written while running, of a plain kind.
bool Offered(const GParamSpec* p) {
  // Both read and write bits are required, and construct-only properties are refused because they
  // cannot change after the element exists.
  if ((p->flags & G_PARAM_READWRITE) != G_PARAM_READWRITE || (p->flags & G_PARAM_CONSTRUCT_ONLY))
    return false;
  // These three pass the flag test but are excluded by name.
  if (g_str_equal(p->name, "name") || g_str_equal(p->name, "parent") || g_str_equal(p->name, "qos"))
    return false;
  const GType t = G_PARAM_SPEC_VALUE_TYPE(p);
  // Only types that Properties and SetProperty know how to show and parse pass; flags, boxed and
  // object properties are left out.
  return t == G_TYPE_BOOLEAN || t == G_TYPE_INT || t == G_TYPE_UINT || t == G_TYPE_INT64 || t == G_TYPE_UINT64 ||
         t == G_TYPE_FLOAT || t == G_TYPE_DOUBLE || t == G_TYPE_STRING || G_TYPE_IS_ENUM(t);
}

std::vector<GParamSpec*> OfferedSpecs(GObject* object) {
  guint n = 0;
  // The array is freed by TGlibPtr, but the specs it points to belong to the class, so the
  // pointers kept in the result stay valid without references of their own.
  TGlibPtr<GParamSpec*> specs(g_object_class_list_properties(G_OBJECT_GET_CLASS(object), &n));
  std::vector<GParamSpec*> offered;
  for (guint i = 0; i < n; ++i)
    if (Offered(specs.get()[i]))
      offered.push_back(specs.get()[i]);
  return offered;
}

// The plumbing the program puts around the elements that do the work.
bool IsPlumbing(GstElement* e) {
  GstElementFactory* f = gst_element_get_factory(e);
  // An element without a factory gets an empty name, which matches no plumbing entry.
  const char* name = f ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)) : "";
  for (const char* plumbing : {"queue", "videoconvert", "audioconvert", "audioresample", "capsfilter"})
    if (g_str_equal(name, plumbing))
      return true;
  return false;
}

// A bin shows the settings of its working element that has the most (a decoder, the processor).
GstElement* SettingsElement(GstElement* element) {
  // A plain element is its own settings element.
  if (!GST_IS_BIN(element))
    return element;
  // Null results when no working element offers any property; Properties then returns an empty
  // list and SetProperty refuses every name.
  GstElement* best = nullptr;
  size_t most = 0;
  ForEachObject(
      TIteratorRef(gst_bin_iterate_recurse(GST_BIN(element))).get(),
      [&](gpointer object) {
        auto* child = GST_ELEMENT(object);
        // The recursive iterator already walks into nested bins, so only the bin objects
        // themselves are skipped, not their contents.
        if (GST_IS_BIN(child) || IsPlumbing(child))
          return;
        // Strictly greater: an element with no offered properties is never chosen, and on a tie
        // the first one yielded wins; a decoder with 5 and a processor with 8 picks the processor.
        if (const size_t n = OfferedSpecs(G_OBJECT(child)).size(); n > most) {
          most = n;
          best = child;
        }
      },
      [&] { best = nullptr, most = 0; });
  return best; // the bin holds a reference to it for as long as the filter lives
}

} // namespace

std::vector<TFilterProperty> TGstFilter::Properties() {
  // One entry per offered property; the label falls back to the property name without a nick, the
  // description to an empty string without a blurb.
  GstElement* e = SettingsElement(element_);
  std::vector<TFilterProperty> out;
  if (!e)
    return out;
  for (GParamSpec* p : OfferedSpecs(G_OBJECT(e))) {
    TFilterProperty f;
    f.name = p->name;
    f.label = g_param_spec_get_nick(p) ? g_param_spec_get_nick(p) : p->name;
    f.description = g_param_spec_get_blurb(p) ? g_param_spec_get_blurb(p) : "";
    // The value is read into a GValue of the property's own type and unset at the end, which frees
    // any string copy.
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_PARAM_SPEC_VALUE_TYPE(p));
    g_object_get_property(G_OBJECT(e), p->name, &v);
    const GType t = G_PARAM_SPEC_VALUE_TYPE(p);
    if (t == G_TYPE_BOOLEAN) {
      f.kind = TFilterProperty::TKind::Bool;
      // Booleans become "1" or "0", which SetProperty reads back as nonzero or zero.
      f.value = g_value_get_boolean(&v) ? "1" : "0";
    } else if (G_TYPE_IS_ENUM(t)) {
      f.kind = TFilterProperty::TKind::Choice;
      GEnumClass* ec = G_PARAM_SPEC_ENUM(p)->enum_class;
      // Choices keep the enum's own order, pairing each numeric value with its nick; the current
      // value is given as the number, not the nick.
      for (guint i = 0; i < ec->n_values; ++i)
        f.choices.emplace_back(ec->values[i].value, ec->values[i].value_nick);
      f.value = std::to_string(g_value_get_enum(&v));
    } else if (t == G_TYPE_STRING) {
      // A string property keeps the kind the entry starts with; a null string becomes empty.
      f.value = g_value_get_string(&v) ? g_value_get_string(&v) : "";
    } else if (t == G_TYPE_FLOAT || t == G_TYPE_DOUBLE) {
      f.kind = TFilterProperty::TKind::Double;
      f.min = t == G_TYPE_FLOAT ? G_PARAM_SPEC_FLOAT(p)->minimum : G_PARAM_SPEC_DOUBLE(p)->minimum;
      f.max = t == G_TYPE_FLOAT ? G_PARAM_SPEC_FLOAT(p)->maximum : G_PARAM_SPEC_DOUBLE(p)->maximum;
      // %g keeps six significant digits, so 0.123456789 shows as 0.123457.
      f.value = zv::Format("%g", t == G_TYPE_FLOAT ? g_value_get_float(&v) : g_value_get_double(&v));
    } else {
      // Every remaining offered type is an integer of some width.
      f.kind = TFilterProperty::TKind::Int;
      if (t == G_TYPE_INT) {
        f.min = G_PARAM_SPEC_INT(p)->minimum, f.max = G_PARAM_SPEC_INT(p)->maximum;
        f.value = std::to_string(g_value_get_int(&v));
      } else if (t == G_TYPE_UINT) {
        f.min = G_PARAM_SPEC_UINT(p)->minimum, f.max = G_PARAM_SPEC_UINT(p)->maximum;
        f.value = std::to_string(g_value_get_uint(&v));
      } else if (t == G_TYPE_INT64) {
        // 64-bit limits pass through double, so bounds beyond 2^53 come out rounded; the value
        // string keeps every digit.
        f.min = static_cast<double>(G_PARAM_SPEC_INT64(p)->minimum),
        f.max = static_cast<double>(G_PARAM_SPEC_INT64(p)->maximum);
        f.value = std::to_string(g_value_get_int64(&v));
      } else {
        f.min = static_cast<double>(G_PARAM_SPEC_UINT64(p)->minimum),
        f.max = static_cast<double>(G_PARAM_SPEC_UINT64(p)->maximum);
        f.value = std::to_string(g_value_get_uint64(&v));
      }
    }
    g_value_unset(&v);
    out.push_back(std::move(f));
  }
  return out;
}

HRESULT TGstFilter::SetProperty(const std::string& name, const std::string& value) {
  GstElement* e = SettingsElement(element_);
  // Uses the same settings element as Properties, so only names that Properties lists can be set.
  GParamSpec* p = e ? g_object_class_find_property(G_OBJECT_GET_CLASS(e), name.c_str()) : nullptr;
  if (!p || !Offered(p))
    return E_INVALIDARG;
  const GType t = G_PARAM_SPEC_VALUE_TYPE(p);
  GValue v = G_VALUE_INIT;
  g_value_init(&v, t);
  // Text that is not a decimal number is refused for every kind except strings, which take the
  // text as it stands.
  const std::optional<double> number = zv::ParseDecimal(value);
  bool ok = true;
  if (t == G_TYPE_STRING) {
    g_value_set_string(&v, value.c_str());
  } else if (!number) {
    ok = false;
  } else if (t == G_TYPE_BOOLEAN) {
    g_value_set_boolean(&v, *number != 0);
  } else if (G_TYPE_IS_ENUM(t)) {
    // The number is truncated to int first, so "2.7" selects enum value 2, and a value the enum
    // does not define is refused.
    ok = g_enum_get_value(G_PARAM_SPEC_ENUM(p)->enum_class, static_cast<int>(*number)) != nullptr;
    if (ok)
      g_value_set_enum(&v, static_cast<int>(*number));
  } else {
    // Out-of-range numbers are refused by the property itself (g_param_value_validate).
    GValue d = G_VALUE_INIT;
    g_value_init(&d, G_TYPE_DOUBLE);
    g_value_set_double(&d, *number);
    // g_param_value_validate returns true when it had to change the value, so out-of-range input
    // is refused, not clamped: for an int property with maximum 100, "150" transforms to 150,
    // validation clamps it, and the call returns E_INVALIDARG.
    ok = g_value_type_transformable(G_TYPE_DOUBLE, t) && g_value_transform(&d, &v) && !g_param_value_validate(p, &v);
    g_value_unset(&d);
  }
  // Nothing is written unless every check passed.
  if (ok)
    g_object_set_property(G_OBJECT(e), name.c_str(), &v);
  g_value_unset(&v);
  return ok ? S_OK : E_INVALIDARG;
}

std::string TGstFilter::ImplementationFile() const {
  GstElementFactory* f = gst_element_get_factory(element_);
  // "?" stands for an element with no factory, a feature with no plugin, or a plugin with no file,
  // as with a statically registered one.
  if (!f)
    return "?";
  TGstRef<GstPlugin> plugin(gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(f)));
  const char* file = plugin ? gst_plugin_get_filename(plugin.get()) : nullptr;
  return file ? file : "?";
}

HRESULT TGstFilter::LoadFile(const std::string& name) {
  // The AVI source has its own loader; any other element accepts a file only through a "location"
  // property.
  if (zv::IsZvAviSource(element_))
    return zv::ZvAviSourceLoad(element_, name);
  if (!g_object_class_find_property(G_OBJECT_GET_CLASS(element_), "location"))
    return E_NOINTERFACE;
  // The name is handed over as it is; nothing here checks that the file exists or opens.
  g_object_set(element_, "location", name.c_str(), nullptr);
  return S_OK;
}

HRESULT TGstFilter::LoadFiles(const std::vector<std::string>& names) {
  // Passed to the AVI source loader whatever the element is, with no check like LoadFile's.
  return zv::ZvAviSourceLoadFiles(element_, names);
}

} // namespace eng
