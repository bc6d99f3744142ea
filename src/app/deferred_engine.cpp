/*
 * Puts off loading the media engine until a call needs it, then forwards each IEngine call to it
 * and answers with an empty, false or null result when no engine could be loaded. Engine() makes
 * the engine once under lock_, and a sample rate forced before then is handed to the engine when
 * it is made. The detector asks the provider's own media detector on every call and never uses the
 * deferred engine. TEngineWarmUp runs the provider lookup and the GStreamer start on a thread of
 * its own, which Wait and the destructor join.
 */
#include "app/deferred_engine.h"

#include "core/session_log.h"
#include "playback/engine/engine_provider.h"

namespace zv {

TDeferredEngine::~TDeferredEngine() = default;

eng::IEngine* TDeferredEngine::Engine() {
  std::lock_guard<std::mutex> guard(lock_);
  // tried_ is set before the attempt, so a failed load is not tried again and is logged only once.
  if (!tried_) {
    tried_ = true;
    if (const eng::TEngineProvider* provider = eng::EngineProvider()) {
      engine_ = provider->makeEngine();
      // A rate of 0 means none is forced: after SetForcedSampleRate(48000) before the first call,
      // 48000 is applied here.
      if (forcedRate_ > 0)
        engine_->SetForcedSampleRate(forcedRate_);
    } else {
      Log("!Engine: there is no media engine; nothing can be played");
    }
  }
  // The pointer is used after the lock is released; engine_ is never reset in this class, so it
  // stays valid while the object lives.
  return engine_.get();
}

std::unique_ptr<eng::IGraph> TDeferredEngine::CreateGraph() {
  eng::IEngine* e = Engine();
  return e ? e->CreateGraph() : nullptr;
}

std::shared_ptr<eng::IFilter> TDeferredEngine::CreateFilter(const eng::TGuid& classId) {
  eng::IEngine* e = Engine();
  return e ? e->CreateFilter(classId) : nullptr;
}

std::string TDeferredEngine::FilterFriendlyName(const eng::TGuid& classId) {
  eng::IEngine* e = Engine();
  return e ? e->FilterFriendlyName(classId) : std::string();
}

eng::TFilterDescription TDeferredEngine::DescribeFilter(const eng::TGuid& classId) {
  eng::IEngine* e = Engine();
  return e ? e->DescribeFilter(classId) : eng::TFilterDescription{};
}

std::vector<eng::TFactoryEntry> TDeferredEngine::Factories() {
  eng::IEngine* e = Engine();
  return e ? e->Factories() : std::vector<eng::TFactoryEntry>{};
}

bool TDeferredEngine::LoadPlugin(const std::string& path) {
  eng::IEngine* e = Engine();
  return e && e->LoadPlugin(path);
}

bool TDeferredEngine::GrabFrame(const std::string& file, int64_t position, eng::TFrame& frame, int timeoutMs) {
  eng::IEngine* e = Engine();
  return e && e->GrabFrame(file, position, frame, timeoutMs);
}

std::vector<eng::TAudioDevice> TDeferredEngine::AudioDevices() {
  eng::IEngine* e = Engine();
  return e ? e->AudioDevices() : std::vector<eng::TAudioDevice>{};
}

std::shared_ptr<eng::IFilter> TDeferredEngine::CreateAudioRenderer(const std::string& device) {
  eng::IEngine* e = Engine();
  return e ? e->CreateAudioRenderer(device) : nullptr;
}

void TDeferredEngine::WatchAudioDevices(std::function<void(const std::string& name)> removed) {
  if (!removed) {
    // Stopping a watch never loads the engine.
    std::lock_guard<std::mutex> guard(lock_);
    // Engine() takes lock_ itself, so this branch checks engine_ directly and must not call it.
    if (engine_)
      engine_->WatchAudioDevices(nullptr);
    return;
  }
  if (eng::IEngine* e = Engine())
    e->WatchAudioDevices(std::move(removed));
}

std::unique_ptr<eng::ISoundClip> TDeferredEngine::CreateSoundClip() {
  eng::IEngine* e = Engine();
  return e ? e->CreateSoundClip() : nullptr;
}

void TDeferredEngine::SetForcedSampleRate(int rate) {
  std::lock_guard<std::mutex> guard(lock_);
  // The rate is stored even when the engine already exists, so forcedRate_ always holds the last
  // rate asked for.
  forcedRate_ = rate;
  if (engine_)
    engine_->SetForcedSampleRate(rate);
}

bool TDeferredDetector::Detect(const std::string& fileName, std::vector<TDetectedStream>& streams) {
  const eng::TEngineProvider* provider = eng::EngineProvider();
  // False when there is no provider.
  return provider && provider->mediaDetector()->Detect(fileName, streams);
}

void TEngineWarmUp::Start() {
  // A second Start while the thread has not been joined does nothing; after a join, Start runs the
  // thread again.
  if (!thread_.joinable())
    thread_ = std::thread([] {
      if (const eng::TEngineProvider* provider = eng::EngineProvider())
        provider->startGStreamer();
    });
}

void TEngineWarmUp::Wait() {
  if (thread_.joinable())
    thread_.join();
}

TEngineWarmUp::~TEngineWarmUp() { Wait(); }

} // namespace zv
