#pragma once

#include "mediainfo/media_info.h"
#include "playback/engine/engine.h"

#include <mutex>
#include <thread>

namespace zv {

// The program's engine and media detector reach the GStreamer engine (eng::EngineProvider) at their
// first call that needs it: the window shows, the preferences are read and the first file is
// chosen without it. Without the engine, what would need it fails as for a file that cannot play.
class TDeferredEngine : public eng::IEngine {
public:
  ~TDeferredEngine() override;
  std::unique_ptr<eng::IGraph> CreateGraph() override;
  std::shared_ptr<eng::IFilter> CreateFilter(const eng::TGuid& classId) override;
  std::string ErrorText(eng::HRESULT code) override { return eng::StandardErrorText(code); }
  std::string FilterFriendlyName(const eng::TGuid& classId) override;
  eng::TFilterDescription DescribeFilter(const eng::TGuid& classId) override;
  std::vector<eng::TFactoryEntry> Factories() override;
  bool LoadPlugin(const std::string& path) override;
  bool GrabFrame(const std::string& file, int64_t position, eng::TFrame& frame, int timeoutMs) override;
  std::vector<eng::TAudioDevice> AudioDevices() override;
  std::shared_ptr<eng::IFilter> CreateAudioRenderer(const std::string& device) override;
  void WatchAudioDevices(std::function<void(const std::string& name)> removed) override;
  std::unique_ptr<eng::ISoundClip> CreateSoundClip() override;
  void SetForcedSampleRate(int rate) override;

private:
  // The engine, made at the first call (none when it cannot be loaded).
  eng::IEngine* Engine();
  std::mutex lock_;
  bool tried_ = false;
  std::unique_ptr<eng::IEngine> engine_;
  int forcedRate_ = 0;
};

class TDeferredDetector : public IMediaDetector {
public:
  bool Detect(const std::string& fileName, std::vector<TDetectedStream>& streams) override;
};

// Loads the engine and starts GStreamer on a thread of its own, so that the first file opened does
// not wait for them; a call made meanwhile waits. Started once, joined when it goes.
class TEngineWarmUp {
public:
  TEngineWarmUp() = default;
  ~TEngineWarmUp();
  TEngineWarmUp(const TEngineWarmUp&) = delete;
  TEngineWarmUp& operator=(const TEngineWarmUp&) = delete;
  void Start();
  // Until the start has ended, when it began.
  void Wait();

private:
  std::thread thread_;
};

} // namespace zv
