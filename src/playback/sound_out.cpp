/*
 * Moves playback to the sound output named in the preferences. The device name is read from prefs_
 * and matched against the engine's audio device list to find its class id. SwitchOutput acts only
 * when that match succeeds; then Reroute swaps each audio renderer in the graph that dsh_ holds
 * for a new one, joined to the same upstream pin. FallBackToDefault runs the same swap with no
 * name, so it lands on the default output.
 */
#include "playback/sound_out.h"
#include "prefs/pref_read.h"

#include "core/session_log.h"
#include "core/text_util.h"
#include "playback/direct_show_helper.h"

namespace zv {

using namespace eng;

std::string TSoundOut::Chosen() const { return PrefText(prefs_, "Sound.OutDevice"); }

void TSoundOut::DeviceList(std::vector<std::string>& list) {
  list.clear();
  // Reset first so that, with no name matching, chosen_ stays the null id that SwitchOutput
  // checks.
  chosen_ = TGuid{};
  const std::string wanted = Chosen();
  for (const TAudioDevice& d : dsh_.Engine().AudioDevices()) {
    // Unnamed devices are listed as "Noname", and the match below is made against that listed
    // text.
    list.push_back(d.name.empty() ? "Noname" : d.name);
    if (SameText(list.back(), wanted))
      chosen_ = d.classId; // a later device of the same name wins, as the list shows both
  }
}

TGuid TSoundOut::ChosenDevice() {
  std::vector<std::string> scratch;
  // Only chosen_ is wanted; the list is filled as a side effect and then dropped.
  DeviceList(scratch);
  return chosen_;
}

std::shared_ptr<IFilter> TSoundOut::CreateChosenDevice() { return dsh_.Engine().CreateAudioRenderer(Chosen()); }

void TSoundOut::SwitchOutput() {
  const std::string device = Chosen();
  const TGuid c = ChosenDevice();
  // No listed device matches the preference, so the graph is left as it is.
  if (c.IsNull())
    return;
  Log("SoundOut:DestFilter=" + c.ToString());
  Reroute(device);
}

void TSoundOut::FallBackToDefault() {
  Log("SoundOut:back to the default device");
  // An empty name skips the named device in Reroute and goes straight to the default renderer.
  Reroute({});
}

void TSoundOut::Reroute(const std::string& device) {
  IGraph* graph = dsh_.Graph();
  if (!graph)
    return;
  const int k = dsh_.CountAudioRenderers();
  // All renderers are looked up before any is removed, so the lookup by index runs over the graph
  // as it was.
  std::vector<IFilter*> renderers;
  for (int i = 0; i < k; ++i)
    renderers.push_back(dsh_.FindAudioRenderer(i));
  for (IFilter* old : renderers) {
    IPin* in = TDirectShowHelper::FirstPin(old, TPinDirection::Input);
    // The upstream pin is read before disconnecting, because the new renderer must be joined to it
    // afterwards.
    IPin* fed = in ? in->ConnectedTo() : nullptr;
    try {
      dsh_.DisconnectAll(old);
    } catch (const std::exception& e) {
      Log(std::string("!SoundOut: ") + e.what());
    }
    // Removal goes on even when disconnecting threw.
    graph->RemoveFilter(old);
    std::shared_ptr<IFilter> r;
    std::string name;
    // Fallbacks in turn: the named device, then the default sound renderer, then a null renderer.
    if (!device.empty()) {
      r = dsh_.Engine().CreateAudioRenderer(device);
      name = "Forced: [" + device + "]";
    }
    if (!r) {
      if (!device.empty())
        Log("!SoundOut: the device \"" + device + "\" could not be opened; the default output plays");
      r = dsh_.CreateFilter(classes::DirectSoundRenderer);
      name = kDefaultSoundDevice;
    }
    if (!r) {
      // Nothing to play on: the sound goes nowhere, in time with the picture.
      r = dsh_.CreateFilter(classes::NullRenderer);
      name = "Null Renderer";
    }
    // Without an upstream pin the new renderer is not added, so that renderer just leaves the
    // graph.
    if (!r || !fed)
      continue;
    graph->AddFilter(r, name);
    IPin* newIn = TDirectShowHelper::FirstPin(r.get(), TPinDirection::Input);
    if (!newIn || Failed(graph->ConnectDirect(fed, newIn, nullptr)))
      Log("!SoundOut: could not connect " + name);
  }
}

} // namespace zv
