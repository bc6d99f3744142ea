// The engine control's graph queries: connecting and disconnecting filters, finding them by class
// and by what they do, their property pages, and the graph as text for the log.
#include "playback/direct_show_helper.h"

#include "core/language.h"

#include <array>
#include <set>

namespace zv {

using namespace eng;

namespace {
// A filter of this class counts as found in FindVideoDecoder even when its pins are not connected.
const TGuid kDvdNavigator = *TGuid::Parse("{9BC1B781-85E3-11D2-98D0-0080C84E9C39}");

// The uncompressed and MPEG subtypes that a video decoder's output carries.
bool IsDecodedVideoSubtype(const TGuid& g) {
  // The two byte tables hold the d4 part of two id families. An id matches a family only when its
  // d2, d3 and d4 all equal the family's and its d1 falls in the listed values or ranges.
  static const std::array<uint8_t, 8> e436 = {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70};
  static const std::array<uint8_t, 8> e06d = {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA};
  if (g.d2 == 0x524F && g.d3 == 0x11CE && g.d4 == e436) {
    uint32_t d = g.d1;
    // For example, a d1 of 0xE436EB86 matches through the 84 to 89 range, while 0xE436EB82 and
    // 0xE436EB83 match nothing.
    if (d == 0xE436EB80 || d == 0xE436EB81 || (d >= 0xE436EB84 && d <= 0xE436EB89))
      return true;
    if (d >= 0xE436EB78 && d <= 0xE436EB7F)
      return true;
  }
  if (g == *TGuid::Parse("{773C9AC0-3274-11D0-B724-00AA006C1A01}"))
    return true;
  if (g.d2 == 0xDB46 && g.d3 == 0x11CF && g.d4 == e06d) {
    uint32_t d = g.d1;
    if (d == 0xE06D8022 || d == 0xE06D8023 || d == 0xE06D8026 || d == 0xE06D802B || d == 0xE06D802C)
      return true;
  }
  // For FourCC-based ids only d1 is compared, against the set below; any other id reaching the end
  // returns false.
  if (g.IsFourCCBased()) {
    static const std::set<uint32_t> kFourCCs = {
        MakeFourCC('Y', 'V', 'U', '9'), MakeFourCC('r', 'p', 'z', 'a'), MakeFourCC('s', 'm', 'c', ' '),
        MakeFourCC('r', 'l', 'e', ' '), MakeFourCC('j', 'p', 'e', 'g'), MakeFourCC('C', 'L', 'P', 'L'),
        MakeFourCC('Y', 'U', 'Y', 'V'), MakeFourCC('I', 'Y', 'U', 'V'), MakeFourCC('Y', 'V', '1', '2'),
        MakeFourCC('Y', '4', '1', '1'), MakeFourCC('Y', '4', '1', 'P'), MakeFourCC('Y', 'U', 'Y', '2'),
        MakeFourCC('Y', 'V', 'Y', 'U'), MakeFourCC('U', 'Y', 'V', 'Y'), MakeFourCC('Y', '2', '1', '1'),
        MakeFourCC('C', 'L', 'J', 'R'), MakeFourCC('I', 'F', '0', '9'), 0x00000050,
        // Layouts decoders of this platform give as well.
        MakeFourCC('I', '4', '2', '0'), MakeFourCC('N', 'V', '1', '2')};
    return kFourCCs.count(g.d1) > 0;
  }
  return false;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Graph utilities

void TDirectShowHelper::DisconnectAll(IFilter* filter) {
  // For each connected pin, the partner is disconnected first and then the pin itself, so both
  // ends of every link are released. Unconnected pins are skipped, and a null graph or filter does
  // nothing.
  if (!graph_ || !filter)
    return;
  for (IPin* pin : filter->Pins()) {
    IPin* other = pin->ConnectedTo();
    if (!other)
      continue;
    CheckResult(graph_->Disconnect(other), "Graph.Disconnect(cPin)");
    CheckResult(graph_->Disconnect(pin), "Graph.Disconnect(Pin)");
  }
}

void TDirectShowHelper::RemoveAllFilters() {
  if (!graph_)
    return;
  // The list is re-read after each removal and its front filter removed, until the graph is empty.
  // If a removal fails, the same filter comes first again, and the guard ends the loop after 10000
  // rounds.
  for (int guard = 0; guard < 10000; ++guard) {
    std::vector<IFilter*> filters = graph_->EnumFilters();
    if (filters.empty())
      break;
    DisconnectAll(filters.front());
    CheckResult(graph_->RemoveFilter(filters.front()), "Graph.RemoveFilter");
    // The walk starts again ("FEnum.Reset") after every removal.
  }
  // The cached duration is cleared even when the loop stopped at the guard.
  cachedDuration_ = 0;
}

// Joins only the first output pin of upstream to the first input pin of downstream, with no media
// type given. Returns E_FAIL for a missing graph, filter or pin, and otherwise ConnectDirect's
// result.
HRESULT TDirectShowHelper::ConnectFilters(IFilter* upstream, IFilter* downstream) {
  if (!graph_ || !upstream || !downstream)
    return E_FAIL;
  IPin* out = FirstPin(upstream, TPinDirection::Output);
  IPin* in = FirstPin(downstream, TPinDirection::Input);
  if (!out || !in)
    return E_FAIL;
  return graph_->ConnectDirect(out, in, nullptr);
}

// Returns the first pin in Pins() order with that direction, whether connected or not.
IPin* TDirectShowHelper::FirstPin(IFilter* filter, TPinDirection direction) {
  if (!filter)
    return nullptr;
  for (IPin* p : filter->Pins())
    if (p->Direction() == direction)
      return p;
  return nullptr;
}

TGuid TDirectShowHelper::FilterClass(IFilter* filter) { return filter ? filter->ClassId() : TGuid{}; }

std::string TDirectShowHelper::FilterName(IFilter* filter) { return filter ? CopyStr(filter->Name(), 1, 256) : ""; }

IFilter* TDirectShowHelper::FindFilterByClass(const TGuid& cls) { return FindFilterByClassIndex(cls, 0); }

// Filters with a null class id are skipped, so a null cls never matches. n counts matches from 0
// in enumeration order, because seen is compared before it is incremented; for example, n=1 gives
// the second filter of that class.
IFilter* TDirectShowHelper::FindFilterByClassIndex(const TGuid& cls, int n) {
  if (!graph_)
    return nullptr;
  int seen = 0;
  for (IFilter* f : graph_->EnumFilters()) {
    TGuid c = FilterClass(f);
    if (c.IsNull())
      continue;
    if (c == cls && seen++ == n)
      return f;
  }
  return nullptr;
}

// Keeps the last filter enumerated that is either of the navigator class or has connected first
// input and output pins whose video subtype goes from outside IsDecodedVideoSubtype to inside it.
// Returns nullptr when no filter qualifies.
IFilter* TDirectShowHelper::FindVideoDecoder() {
  if (!graph_)
    return nullptr;
  IFilter* found = nullptr;
  for (IFilter* f : graph_->EnumFilters()) {
    if (FilterClass(f) == kDvdNavigator) {
      found = f;
      continue;
    }
    IPin* in = FirstPin(f, TPinDirection::Input);
    IPin* out = FirstPin(f, TPinDirection::Output);
    if (!in || !out || !in->ConnectedTo() || !out->ConnectedTo())
      continue;
    TMediaType a, b;
    if (Failed(in->ConnectionMediaType(a)) || Failed(out->ConnectionMediaType(b)))
      continue;
    if (a.IsVideo() && !IsDecodedVideoSubtype(a.subtype) && b.IsVideo() && IsDecodedVideoSubtype(b.subtype))
      found = f;
  }
  return found;
}

// Returns the first filter, in enumeration order, that exposes processor settings.
IFilter* TDirectShowHelper::FindVideoProcessor() {
  if (!graph_)
    return nullptr;
  for (IFilter* f : graph_->EnumFilters())
    if (f->ProcessorSettings())
      return f;
  return nullptr;
}

bool TDirectShowHelper::HasPropertyPages(IFilter* filter) { return filter && !filter->Properties().empty(); }

void TDirectShowHelper::ShowFilterProperties(IFilter* filter) {
  if (!filter)
    return;
  if (!HasPropertyPages(filter)) {
    if (host_.alert)
      host_.alert(Lang("Error.NoProps"));
    return;
  }
  if (!host_.showProperties)
    return;
  // The dialog finds the filter again by name in the same graph, each time it changes something.
  const uint64_t serial = graphSerial_;
  const std::string name = filter->Name();
  host_.showProperties([this, serial, name]() -> IFilter* {
    if (serial != graphSerial_ || !graph_)
      return nullptr;
    for (IFilter* f : graph_->EnumFilters())
      if (f->Name() == name)
        return f;
    return nullptr;
  });
}

// Each probe re-enumerates the graph, so n renderers cost n+1 walks.
int TDirectShowHelper::CountAudioRenderers() {
  int c = 0;
  while (FindAudioRenderer(c))
    ++c;
  return c;
}

// Follows only the first input pin, and gives nullptr when the filter is null, has no input pin,
// or that pin is unconnected.
IFilter* TDirectShowHelper::UpstreamFilter(IFilter* filter) {
  IPin* in = FirstPin(filter, TPinDirection::Input);
  IPin* other = in ? in->ConnectedTo() : nullptr;
  return other ? other->Owner() : nullptr;
}

IFilter* TDirectShowHelper::PinOwner(IPin* pin) { return pin ? pin->Owner() : nullptr; }

// Each filter gives a block with its name, class id, implementation file, and then its pins. Each
// pin line shows its direction, its name and its partner if connected, followed by its media
// types. Lines end in CRLF, with blank lines between pins and between filters.
std::string TDSGraphLogger::GraphAsText(IGraph& graph) {
  std::string t = "+TDSGraphLogger.GraphAsText\r\n";
  for (IFilter* f : graph.EnumFilters()) {
    t += "[FLT:] " + f->Name() + "\r\n";
    t += "CLSID:" + f->ClassId().ToString() + "\r\n";
    t += "FN:" + f->ImplementationFile() + "\r\n";
    for (IPin* p : f->Pins()) {
      t += (p->Direction() == TPinDirection::Output ? "[out]" : "[in]") + p->Name();
      if (IPin* other = p->ConnectedTo())
        t += " <-c-> " + other->Name();
      t += "\r\n";
      for (const TMediaType& mt : p->MediaTypes())
        t += "MT:" + mt.majortype.ToString() + ":" + mt.subtype.ToString() + "\r\n";
      t += "\r\n";
    }
    t += "\r\n";
  }
  t += "-TDSGraphLogger.GraphAsText\r\n";
  return t;
}

} // namespace zv
