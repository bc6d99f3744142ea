// The engine control's sound chain: the renderers and their volume and balance, the decoders, the
// sound streams of a file, and the equalizer put in before a renderer.
#include "playback/direct_show_helper.h"

#include "core/format.h"
#include "core/session_log.h"

namespace zv {

using namespace eng;

namespace {
// These hold the same strings as classes::DirectSoundRenderer and classes::WaveOutRenderer in
// engine.cpp; FindAudioRenderer compares each filter's class against both, so the two pairs must
// change together.
const TGuid kDirectSound = *TGuid::Parse("{79376820-07D0-11CF-A24D-0020AFD79767}");
const TGuid kWaveOut = *TGuid::Parse("{E30629D1-27E5-11CE-875D-00608CB78066}");
} // namespace

// Returns nullptr when there is no graph or the index lies outside the renderers found.
// CountAudioRenderers probes n = 0, 1, 2 and so on until this gives nullptr.
IFilter* TDirectShowHelper::FindAudioRenderer(int n) {
  if (!graph_)
    return nullptr;
  std::vector<IFilter*> renderers;
  for (IFilter* f : graph_->EnumFilters()) {
    TGuid c = FilterClass(f);
    if (c == kDirectSound || c == kWaveOut)
      renderers.push_back(f);
  }
  // Counted from the end of the walk: the last one enumerated is number 0.
  if (n < 0 || n >= static_cast<int>(renderers.size()))
    return nullptr;
  // With renderers A, B and C found in that order (size 3), n=0 picks index 2 (C) and n=2 picks
  // index 0 (A).
  return renderers[renderers.size() - 1 - static_cast<size_t>(n)];
}

// Does nothing when the renderer is missing or has no IBasicAudio. The volume is passed on
// unchecked, and the result of SetVolume is dropped.
void TDirectShowHelper::SetVolume(int n, long volume) {
  if (IFilter* r = FindAudioRenderer(n))
    if (IBasicAudio* a = r->BasicAudio())
      a->SetVolume(volume);
}

void TDirectShowHelper::SetBalance(int n, long balance) {
  if (IFilter* r = FindAudioRenderer(n))
    if (IBasicAudio* a = r->BasicAudio())
      a->SetBalance(balance);
}

// A decoder here is any filter whose first output pin is connected and carries a wave-format audio
// type with the kPcm or kFloat subtype. It uses the same back-to-front numbering as
// FindAudioRenderer, so n=0 is the last such filter enumerated.
IFilter* TDirectShowHelper::FindAudioDecoder(int n) {
  if (!graph_)
    return nullptr;
  // Decoders that give floating-point samples count too: most of them do.
  static const TGuid kPcm = TGuid::FromFourCC(1), kFloat = TGuid::FromFourCC(3);
  std::vector<IFilter*> decoders;
  for (IFilter* f : graph_->EnumFilters()) {
    // Only the first output pin is examined, so audio leaving through a later output pin is not
    // counted.
    IPin* out = FirstPin(f, TPinDirection::Output);
    TMediaType mt;
    // The tests short-circuit in order, so ConnectionMediaType is asked only of a connected pin,
    // and mt is read only after that call succeeded.
    if (out && out->ConnectedTo() && Succeeded(out->ConnectionMediaType(mt)) && mt.IsAudio() &&
        mt.formattype == guids::FORMAT_WaveFormatEx && (mt.subtype == kPcm || mt.subtype == kFloat))
      decoders.push_back(f);
  }
  if (n < 0 || n >= static_cast<int>(decoders.size()))
    return nullptr;
  return decoders[decoders.size() - 1 - static_cast<size_t>(n)];
}

// Acts on the first filter that offers IStreamSelect and has an enabled audio stream, then
// returns. At most one filter's streams change per call, and filters without an enabled audio
// stream are passed over.
void TDirectShowHelper::NextAudioStream() {
  if (!graph_)
    return;
  const auto isAudio = [](const TMediaType& mt) { return mt.IsAudio(); };
  for (IFilter* f : graph_->EnumFilters()) {
    IStreamSelect* select = f->StreamSelect();
    const int count = select ? select->Count() : 0;
    int current = -1;
    // The lowest-indexed enabled audio stream becomes the current one; any later enabled audio
    // streams are ignored.
    for (int i = 0; i < count && current < 0; ++i) {
      std::string name;
      bool enabled = false;
      TMediaType mt;
      if (select->Info(i, name, enabled, &mt) && enabled && isAudio(mt))
        current = i;
    }
    if (current < 0)
      continue;
    // The next audio stream after it, enabled or not, else the first from the start.
    int next = -1;
    // Pass 0 searches from current+1 to the end, and pass 1 searches from 0. With audio streams at
    // 1, 3 and 5 and current at 5, pass 0 finds none and pass 1 gives 1. A lone audio stream is
    // found again and simply re-enabled.
    for (int pass = 0; pass < 2 && next < 0; ++pass)
      for (int i = pass == 0 ? current + 1 : 0; i < count && next < 0; ++i) {
        std::string name;
        bool enabled = false;
        TMediaType mt;
        if (select->Info(i, name, enabled, &mt) && isAudio(mt))
          next = i;
      }
    if (next >= 0) {
      // The state starts as Stopped and is read before Stop, so Run is called only if the graph
      // was running; a paused graph is left stopped after the switch.
      TFilterState state = State_Stopped;
      graph_->GetState(0, state);
      graph_->Stop();
      select->Enable(next);
      if (state == State_Running)
        graph_->Run();
    }
    return;
  }
}

// Breaks the link into renderer number 0 and chains n new DMO wrapper filters into the gap, each
// joined with the old link's media type, before the last output is rejoined to the renderer. With
// n of 0 or less, the original pair is simply disconnected and reconnected.
void TDirectShowHelper::InsertParamEq(int n) {
  Log(Format("+TDirectShowHelper.InsertParamEq(%d)", n));
  IFilter* rnd = FindAudioRenderer(0);
  if (!rnd) {
    Log(" = No Audio Renderer.");
    return;
  }
  if (IPin* rndIn = FirstPin(rnd, TPinDirection::Input)) {
    Log(" = RndInPin <> NIL");
    IPin* decOut = rndIn->ConnectedTo();
    CheckResult(decOut ? S_OK : VFW_E_NOT_CONNECTED, "RndInPin.ConnectedTo");
    TMediaType mt;
    // The type is read before disconnecting, because the connection it describes is gone after the
    // two Disconnect calls.
    CheckResult(rndIn->ConnectionMediaType(mt), "RndInPin.ConnectionMediaType");
    CheckResult(graph_->Disconnect(decOut), "Graph.Disconnect(DecOutPin)");
    CheckResult(graph_->Disconnect(rndIn), "Graph.Disconnect(RndInPin)");
    Log(" = Initialize every eq param:");
    Log(" = ----------------");
    for (int i = 1; i <= n; ++i) {
      Log(Format(" = Eq param \u2116: %d", i));
      std::shared_ptr<IFilter> eq = engine_.CreateFilter(classes::DMOWrapper);
      // A wrapper that cannot be created is skipped without logging, so fewer than n filters may
      // go in; decOut then stays on the previous pin.
      if (!eq)
        continue;
      Log(" = CLSID_DMOWrapperFilter: Success");
      CheckResult(eq->ParamEq() ? S_OK : E_NOINTERFACE, "DMOW.Init(ParamEq)");
      CheckResult(graph_->AddFilter(eq, "ParamEq"), "Graph.AddFilter(ParamEq)");
      // Every link is forced to mt, so each equalizer must accept that type on its input and give
      // it on its output.
      CheckResult(graph_->ConnectDirect(decOut, FirstPin(eq.get(), TPinDirection::Input), &mt),
                  "Graph.ConnectDirect(DecOutPin,EqInPin)");
      // Moving decOut to this filter's output makes the next filter, or finally the renderer,
      // attach behind it.
      decOut = FirstPin(eq.get(), TPinDirection::Output);
    }
    Log(" = ----------------");
    Log(" = Graph.ConnectDirect(DecOutPin,RndInPin,@MT), Graph.ConnectDirect(DecOutPin,RndInPin)");
    CheckResult(graph_->ConnectDirect(decOut, rndIn, &mt), "Graph.ConnectDirect(DecOutPin,RndInPin)");
    Log(" = Free: MT");
    Log(" = Free: RndInPin");
  }
  Log(" = Free: Rnd");
  Log("-TDirectShowHelper.InsertParamEq");
}

} // namespace zv
