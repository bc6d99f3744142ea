#pragma once

#include "playback/engine/engine.h"

#include <functional>
#include <gst/gst.h>
#include <mutex>
#include <string>

namespace eng {

// Initialises GStreamer once for the process (its registry read) and registers the program's own
// elements; later calls return at once, calls made meanwhile wait for the first.
void StartGStreamer();

enum class TGstStart { Now, OnFirstUse };

// The engine over GStreamer. GStreamer is started when the engine is made, or, for a program that
// may never play anything, by the first call that needs it.
class TGstEngine : public IEngine {
public:
  explicit TGstEngine(TGstStart start = TGstStart::Now);
  ~TGstEngine() override;
  std::unique_ptr<IGraph> CreateGraph() override;
  std::shared_ptr<IFilter> CreateFilter(const TGuid& classId) override;
  std::string ErrorText(HRESULT code) override { return StandardErrorText(code); }
  std::string FilterFriendlyName(const TGuid& classId) override;
  TFilterDescription DescribeFilter(const TGuid& classId) override;
  std::vector<TFactoryEntry> Factories() override;
  bool LoadPlugin(const std::string& path) override;
  bool GrabFrame(const std::string& file, int64_t position, TFrame& frame, int timeoutMs) override;
  std::vector<TAudioDevice> AudioDevices() override;
  std::shared_ptr<IFilter> CreateAudioRenderer(const std::string& device) override;
  void WatchAudioDevices(std::function<void(const std::string& name)> removed) override;
  void SetForcedSampleRate(int rate) override;
  std::unique_ptr<ISoundClip> CreateSoundClip() override;

private:
  std::mutex watchLock_;
  GstDeviceMonitor* watcher_ = nullptr;
  std::function<void(const std::string&)>* onRemoved_ = nullptr;
};

// Known filter classes.

// The sink elements the renderers use: the environment's choice (ZELVAR_AUDIO_SINK,
// ZELVAR_VIDEO_SINK, an element name or a launch description) or the defaults.
std::string AudioSinkDescription();
std::string VideoSinkDescription();
// An audio renderer: its queue, conversion, the forced rate, volume and balance in front of `sink`
// (none: the default sink). Floating, as parsed.
GstElement* MakeAudioRendererBin(GstElement* sink, GError** error);

// Decoding threads for a decoder of that factory on a machine of `cores` processors, for pictures of
// width x height at `fps` (0: not known, taken as 30). One for the codecs whose pictures decode in a
// few milliseconds, and for H.264 up to 1080p at 30 pictures a second: frame threads add their own
// cost, a picture of delay and a set of pictures each to them. Otherwise one per processor, at most
// eight; 0 leaves the decoder's own choice (an element that is not a decoder of ours to tune).
int DecoderThreads(const std::string& factory, int cores, int width, int height, double fps);
// Applies it to a decoder as it joins a graph, once the size of its pictures is known.
void TuneDecoder(GstElement* element);

} // namespace eng
