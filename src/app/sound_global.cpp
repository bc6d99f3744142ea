/*
 * Owns a sound clip device from the engine and a mixer, used to play a short click and to apply
 * the main volume. The device is opened at construction when 44.1 kHz output is forced, and
 * otherwise on the first click. The mixer is restored when the object goes. Each click is stopped
 * 50 ms later through the host's timer, unless a newer click has started since.
 */
#include "app/sound_global.h"
#include "prefs/pref_read.h"

#include "core/format.h"
#include "core/resources.h"
#include "core/session_log.h"
#include "skin/language_manager.h"

#include <algorithm>
#include <cstring>

namespace zv {

TSoundGlobal::TSoundGlobal(TSoundGlobalHost host) : host_(std::move(host)), mixer_(host_.openMixer) {
  if (PrefBool(host_.prefs, "Sound.Force44"))
    OpenDirectSound();
}

TSoundGlobal::~TSoundGlobal() {
  if (device_)
    device_->Stop();
  device_.reset();
  mixer_.Restore();
}

void TSoundGlobal::OpenDirectSound() {
  device_ = host_.engine ? host_.engine->CreateSoundClip() : nullptr;
  opened_ = device_ && device_->Open();
  // A failed open drops the device, so the next click tries to open it again.
  if (!opened_) {
    Log("!E:80004005 (DirectSoundCreate)");
    device_.reset();
    return;
  }
  // The output format is the renderers' business here: they all resample to 44.1 kHz.
  const bool force = PrefBool(host_.prefs, "Sound.Force44");
  if (host_.engine)
    host_.engine->SetForcedSampleRate(force ? 44100 : 0);
  if (force)
    Log("DSound: output forced to 44100 Hz, 16 bits, stereo");
}

std::vector<int16_t> TSoundGlobal::ClickSamples(std::string_view wave) {
  std::vector<int16_t> samples;
  // Drops the first 48 bytes and reads the rest as 16-bit samples. For example, 148 bytes give 50
  // samples, and 48 bytes or fewer give none. An odd trailing byte is ignored.
  if (wave.size() <= 48)
    return samples;
  samples.resize((wave.size() - 48) / 2);
  std::memcpy(samples.data(), wave.data() + 48, samples.size() * 2);
  return samples;
}

std::vector<int16_t> TSoundGlobal::Scaled(const std::vector<int16_t>& samples, int percent) {
  // Above 100 % the samples would wrap around into noise.
  const int v = std::clamp(percent, 0, 100);
  std::vector<int16_t> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(),
                 [v](int16_t s) { return static_cast<int16_t>(s * v / 100); });
  return out;
}

void TSoundGlobal::PlayClick() {
  if (!device_)
    OpenDirectSound();
  if (!device_)
    return;
  if (click_.empty())
    if (std::optional<std::string_view> wave = FindResource("Click"))
      click_ = ClickSamples(*wave);
  const int volume = PrefInt(host_.prefs, "Modules.WinLIRC.Sound.Volume");
  if (!device_->Play(Scaled(click_, volume), 44100))
    return;
  // Stopped after 50 ms without holding up the user interface; a later click owns the output.
  const int serial = ++clickSerial_;
  if (host_.after)
    host_.after(50, [self = std::weak_ptr<TSoundGlobal*>(self_), serial] {
      std::shared_ptr<TSoundGlobal*> s = self.lock();
      if (s && serial == (*s)->clickSerial_ && (*s)->device_)
        (*s)->device_->Stop();
    });
}

void TSoundGlobal::SetMainVolume(int v) {
  v = std::clamp(v, 0, 100);
  if (host_.prefs)
    host_.prefs->SetInt("Sound.Volume", v);
  if (host_.osd)
    host_.osd(Format(Lang("OSD.Volume") + ": %d%%", v) + (muted ? " (X)" : ""));
  // The master and wave channels follow only when their preferences are set, always with the
  // clamped value.
  if (PrefBool(host_.prefs, "Sound.VolumeMaster"))
    mixer_.SetMaster(v);
  if (PrefBool(host_.prefs, "Sound.VolumeWave"))
    mixer_.SetWave(v);
}

} // namespace zv
