/*
 * The fake engine's behaviour, driven by a TScript and a shared text log. TFakeEngine::CreateGraph
 * gives each graph its own copy of the engine's script and a pointer to the engine's log. Most
 * building, transport and DVD calls append a line to that log, then answer with whatever the
 * script holds. The graph accepts only fake filters and fake pins, because it writes their names
 * and links directly into them. Events travel through a mutex-guarded queue, so another thread can
 * post them while the test reads them.
 */
#include "playback/engine/fake_engine.h"

#include "core/format.h"
#include "core/text_util.h"

namespace eng::fake {

IFilter* TFakePin::Owner() const { return owner_; }

HRESULT TFakePin::ConnectionMediaType(TMediaType& mt) const {
  // Only this end's link counts; after Disconnect, `connection` keeps its old value but is no
  // longer reported.
  if (!peer_)
    return VFW_E_NOT_CONNECTED;
  mt = connection;
  return S_OK;
}

std::vector<IPin*> TFakeFilter::Pins() {
  std::vector<IPin*> r;
  for (auto& p : pins_)
    r.push_back(p.get());
  return r;
}

HRESULT TFakeFilter::LoadFile(const std::string& name) {
  if (!isFileSource)
    return E_NOINTERFACE;
  loaded = name;
  return S_OK;
}

TFakePin* TFakeFilter::AddPin(std::string name, TPinDirection dir, std::vector<TMediaType> types) {
  pins_.push_back(std::make_unique<TFakePin>(this, std::move(name), dir, std::move(types)));
  return pins_.back().get();
}

HRESULT TFakeGraph::QueryInterface(TInterface which) {
  // An interface missing from `refused` is offered; a refused one answers with the test's chosen
  // code, which may be any failure.
  auto it = script_.refused.find(which);
  return it == script_.refused.end() ? S_OK : it->second;
}

HRESULT TFakeGraph::AddFilter(std::shared_ptr<IFilter> filter, const std::string& name) {
  // Other filter types are refused because the graph sets `name_` itself.
  auto* f = dynamic_cast<TFakeFilter*>(filter.get());
  if (!f)
    return E_POINTER;
  std::string unique = name;
  // Example: adding "Src" when "Src" and "Src 0001" are taken tries "Src" first, then "Src 0001"
  // at i=1 and "Src 0002" at i=2, which is free.
  for (int i = 1;; ++i) {
    bool taken = false;
    for (auto& other : filters_)
      taken = taken || other->Name() == unique;
    if (!taken)
      break;
    unique = name + zv::Format(" %.4d", i);
  }
  f->name_ = unique;
  filters_.push_back(filter);
  Note("AddFilter(" + unique + ")");
  return unique == name ? S_OK : VFW_S_DUPLICATE_NAME;
}

HRESULT TFakeGraph::RemoveFilter(IFilter* filter) {
  for (auto it = filters_.begin(); it != filters_.end(); ++it)
    if (it->get() == filter) {
      Note("RemoveFilter(" + filter->Name() + ")");
      filters_.erase(it);
      return S_OK;
    }
  return VFW_E_NOT_IN_GRAPH;
}

std::vector<IFilter*> TFakeGraph::EnumFilters() {
  std::vector<IFilter*> r;
  // Walking backwards yields the most recently added filter first, as IGraph requires.
  for (auto it = filters_.rbegin(); it != filters_.rend(); ++it)
    r.push_back(it->get());
  return r;
}

HRESULT TFakeGraph::ConnectDirect(IPin* out, IPin* in, const TMediaType* mt) {
  auto* o = dynamic_cast<TFakePin*>(out);
  auto* i = dynamic_cast<TFakePin*>(in);
  if (!o || !i)
    return E_POINTER;
  // If either end is already linked, the call is refused before anything changes.
  if (o->peer_ || i->peer_)
    return VFW_E_ALREADY_CONNECTED;
  o->peer_ = i;
  i->peer_ = o;
  // The type is the one given, else the output pin's first offered type, else an empty type; both
  // ends store it.
  TMediaType type = mt ? *mt : (o->MediaTypes().empty() ? TMediaType{} : o->MediaTypes().front());
  o->connection = i->connection = type;
  Note("ConnectDirect(" + o->Name() + "," + i->Name() + ")");
  return S_OK;
}

HRESULT TFakeGraph::Disconnect(IPin* pin) {
  auto* p = dynamic_cast<TFakePin*>(pin);
  if (!p)
    return E_POINTER;
  // An unlinked pin answers S_FALSE and writes nothing to the log.
  if (!p->peer_)
    return S_FALSE;
  Note("Disconnect(" + p->Name() + ")");
  p->peer_ = nullptr; // the other end keeps its side, as each end is disconnected on its own
  return S_OK;
}

HRESULT TFakeGraph::Render(IPin* out) {
  Note("Render(" + (out ? out->Name() : std::string("null")) + ")");
  // A hook takes precedence over the fixed `renderPin` code, which defaults to
  // VFW_E_CANNOT_RENDER.
  if (script_.renderPinHook)
    return script_.renderPinHook(*this, out);
  return script_.renderPin;
}

HRESULT TFakeGraph::RenderFile(const std::string& name) {
  Note("RenderFile(" + name + ")");
  if (script_.renderFileHook)
    return script_.renderFileHook(*this, name);
  // A file name without its own entry falls back to `defaultRender`.
  auto it = script_.renderFile.find(name);
  return it == script_.renderFile.end() ? script_.defaultRender : it->second;
}

HRESULT TFakeGraph::AddSourceFilter(const std::string& name, const std::string& filterName,
                                    std::shared_ptr<IFilter>* filter) {
  // The source is always of the async file reader's class and counts as loaded without a LoadFile
  // call; a duplicate-name code from AddFilter is passed through, and the filter is still handed
  // out.
  auto f = std::make_shared<TFakeFilter>(*TGuid::Parse("{E436EBB5-524F-11CE-9F53-0020AF0BA770}"), filterName);
  f->isFileSource = true;
  f->loaded = name;
  f->AddPin("Output", TPinDirection::Output);
  HRESULT hr = AddFilter(f, filterName);
  if (filter)
    *filter = f;
  return hr;
}

HRESULT TFakeGraph::Run() {
  Note("Run");
  // A failing scripted code leaves the previous state in place.
  if (Succeeded(script_.run))
    state_ = State_Running;
  return script_.run;
}

HRESULT TFakeGraph::Pause() {
  Note("Pause");
  if (Succeeded(script_.pause))
    state_ = State_Paused;
  return script_.pause;
}

HRESULT TFakeGraph::Stop() {
  Note("Stop");
  if (Succeeded(script_.stop))
    state_ = State_Stopped;
  return script_.stop;
}

HRESULT TFakeGraph::GetDuration(int64_t& duration) {
  if (!script_.duration)
    return E_FAIL;
  duration = *script_.duration;
  return S_OK;
}

HRESULT TFakeGraph::SetPositions(int64_t current, int currentFlags, int64_t, int stopFlags) {
  // The stop position is ignored; `current` becomes the reported position and is also recorded for
  // SetPositionsCalls.
  Note(zv::Format("SetPositions(%d,%d,%d)", current, currentFlags, stopFlags));
  position_ = current;
  seeks_.push_back(current);
  return S_OK;
}

HRESULT TFakeGraph::SetRate(double rate) {
  rate_ = rate;
  Note(zv::Format("SetRate(%1.2f)", rate));
  return S_OK;
}

void TFakeGraph::SetEventNotify(std::function<void()> notify) {
  std::lock_guard<std::mutex> guard(eventLock_);
  notify_ = std::move(notify);
}

bool TFakeGraph::GetEvent(TEvent& event) {
  std::lock_guard<std::mutex> guard(eventLock_);
  if (events_.empty())
    return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void TFakeGraph::PostEvent(const TEvent& event) {
  // The callback is copied under the lock and called after it is released, so it may call
  // GetEvent, which takes the same lock, without deadlocking.
  std::function<void()> notify;
  {
    std::lock_guard<std::mutex> guard(eventLock_);
    events_.push_back(event);
    notify = notify_;
  }
  if (notify)
    notify();
}

HRESULT TFakeGraph::GetVideoSize(int& width, int& height) {
  // A width of zero or less means no video, so this and GetPixelAspect both answer E_NOINTERFACE.
  if (script_.videoWidth <= 0)
    return E_NOINTERFACE;
  width = script_.videoWidth;
  height = script_.videoHeight;
  return S_OK;
}

HRESULT TFakeGraph::GetPixelAspect(int& parN, int& parD) {
  if (script_.videoWidth <= 0)
    return E_NOINTERFACE;
  parN = script_.parN;
  parD = script_.parD;
  return S_OK;
}

HRESULT TFakeGraph::Step(int frames) {
  // The step is logged even when the script refuses it.
  Note(zv::Format("Step(%d)", frames));
  return script_.canStep ? S_OK : E_NOINTERFACE;
}

HRESULT TFakeGraph::SetVideoOutput(IVideoOutput* output) {
  video_ = output;
  Note(output ? "SetVideoOutput(set)" : "SetVideoOutput(none)");
  return S_OK;
}

HRESULT TFakeGraph::SetVolume(long volume) {
  volume_ = volume;
  return S_OK;
}

HRESULT TFakeGraph::SetBalance(long balance) {
  balance_ = balance;
  return S_OK;
}

HRESULT TFakeDvd::ShowMenu(TDvdMenu menu, int* commandId) {
  // Ids count up from 1; the first request for the root menu logs "DVD.ShowMenu(3)#1" and hands
  // out 1.
  if (commandId)
    *commandId = nextId_;
  return Note("ShowMenu(" + std::to_string(menu) + ")#" + std::to_string(nextId_++));
}

bool TFakeDvd::WaitCommand(int commandId, int timeoutMs) {
  Note("WaitCommand(#" + std::to_string(commandId) + ", " + std::to_string(timeoutMs) + ")");
  // The id and timeout only reach the log; the answer is always `commandsEnd`.
  return commandsEnd;
}

HRESULT TFakeDvd::PlayAtTime(const TDvdTime& t) {
  // Example: hours 1, minutes 2, seconds 3, frames 4 logs "PlayAtTime(1:02:03.4)".
  return Note(zv::Format("PlayAtTime(%d:%.2d:%.2d.%d)", t.hours, t.minutes, t.seconds, t.frames));
}

HRESULT TFakeDvd::SelectAtPosition(double x, double y) {
  // Selection is only recorded, not logged; activation is both.
  selected.emplace_back(x, y);
  return S_OK;
}

HRESULT TFakeDvd::ActivateAtPosition(double x, double y) {
  activated.emplace_back(x, y);
  return Note("ActivateAtPosition");
}

std::unique_ptr<IGraph> TFakeEngine::CreateGraph() {
  log.push_back("CreateGraph");
  // The graph copies the script as it is now, so a later change to the engine's script does not
  // reach it; `lastGraph` points at a graph the caller owns.
  auto g = std::make_unique<TFakeGraph>(script, &log);
  lastGraph = g.get();
  return g;
}

std::shared_ptr<IFilter> TFakeEngine::CreateFilter(const TGuid& classId) {
  // Only classes in `knownClasses` can be created; that map is filled by the test or by
  // LoadPlugin.
  auto it = knownClasses.find(classId);
  if (it == knownClasses.end())
    return nullptr;
  auto f = std::make_shared<TFakeFilter>(classId, it->second);
  if (classId == classes::VideoProcessor)
    f->processor = std::make_shared<zv::TVideoProcSettings>();
  f->eq = classId == classes::DMOWrapper;
  // Audio renderers have no output.
  f->audio = classId == classes::DirectSoundRenderer || classId == classes::WaveOutRenderer;
  // Every filter made here gets an "In" pin; all but audio renderers also get an "Out" pin.
  f->AddPin("In", TPinDirection::Input);
  if (!f->audio)
    f->AddPin("Out", TPinDirection::Output);
  log.push_back("CreateFilter(" + it->second + ")");
  return f;
}

bool TFakeEngine::LoadPlugin(const std::string& path) {
  log.push_back("LoadPlugin(" + path + ")");
  auto it = plugins.find(path);
  if (it == plugins.end())
    return false;
  // Class texts that do not parse are skipped; a class already known takes the plug-in's name.
  for (const auto& [cls, name] : it->second)
    if (auto guid = TGuid::Parse(cls))
      knownClasses[*guid] = name;
  return true;
}

std::string TFakeEngine::FilterFriendlyName(const TGuid& classId) {
  auto it = knownClasses.find(classId);
  return it == knownClasses.end() ? std::string() : it->second;
}

} // namespace eng::fake

namespace eng::fake {
std::shared_ptr<IFilter> TFakeEngine::CreateAudioRenderer(const std::string& device) {
  for (const TAudioDevice& d : devices)
    if (zv::SameText(d.name, device) && d.name != devices.front().name) {
      auto f = std::make_shared<TFakeFilter>(classes::DirectSoundRenderer, device);
      f->audio = true;
      f->AddPin("In", TPinDirection::Input);
      log.push_back("CreateAudioRenderer(" + device + ")");
      return f;
    }
  return nullptr;
}
} // namespace eng::fake
