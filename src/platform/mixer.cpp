/*
 * Sets and restores the system volume through whichever mixer answers: the sound server over
 * libpulse, or else the default card's ALSA simple mixer. Both backends map the same 0–65535 scale
 * onto their own units. Each handles a Master line (the sink, or the card's Master control) and a
 * Wave line (this process's streams, or the PCM control). TMixer opens a backend at the first
 * change and remembers the values it found then, so Restore can write back the volumes from before
 * the program changed them.
 */
#include "platform/mixer.h"

#include "core/format.h"
#include "core/session_log.h"
#include "core/shared_library.h"

#include <algorithm>
#include <alloca.h>
#include <alsa/asoundlib.h>
#include <cstring>
#include <pulse/pulseaudio.h>
#include <unistd.h>
#include <vector>

namespace zv {

namespace {

// The sound server's and the sound card's libraries are loaded when the mixer is first used: most
// starts never change the system volume.
// clang-format off
#define ZV_PULSE_FUNCTIONS(X)                                                                                          \
  X(pa_context_connect) X(pa_context_disconnect) X(pa_context_errno) X(pa_context_get_server_info)                     \
  X(pa_context_get_sink_info_by_name) X(pa_context_get_sink_input_info_list) X(pa_context_get_state) X(pa_context_new) \
  X(pa_context_set_sink_input_volume) X(pa_context_set_sink_volume_by_name) X(pa_context_set_state_callback)           \
  X(pa_context_unref) X(pa_cvolume_set) X(pa_operation_get_state) X(pa_operation_unref) X(pa_proplist_gets)            \
  X(pa_threaded_mainloop_free) X(pa_threaded_mainloop_get_api) X(pa_threaded_mainloop_lock)                            \
  X(pa_threaded_mainloop_new) X(pa_threaded_mainloop_signal) X(pa_threaded_mainloop_start)                             \
  X(pa_threaded_mainloop_stop) X(pa_threaded_mainloop_unlock) X(pa_threaded_mainloop_wait)
#define ZV_ALSA_FUNCTIONS(X)                                                                                           \
  X(snd_mixer_attach) X(snd_mixer_close) X(snd_mixer_find_selem) X(snd_mixer_load) X(snd_mixer_open)                  \
  X(snd_mixer_selem_get_playback_volume) X(snd_mixer_selem_get_playback_volume_range)                                  \
  X(snd_mixer_selem_has_playback_volume) X(snd_mixer_selem_id_set_index) X(snd_mixer_selem_id_set_name)                \
  X(snd_mixer_selem_id_sizeof) X(snd_mixer_selem_register) X(snd_mixer_selem_set_playback_volume_all)
// clang-format on
ZV_LIBRARY_TABLE(TPulseApi, PulseApi, "libpulse.so.0", ZV_PULSE_FUNCTIONS)
ZV_LIBRARY_TABLE(TAlsaApi, AlsaApi, "libasound.so.2", ZV_ALSA_FUNCTIONS)

// Only after a successful load.
const TPulseApi& Pa() { return *PulseApi(); }
const TAlsaApi& Snd() { return *AlsaApi(); }

// The code is printed as eight hex digits of its unsigned value, so an ALSA error of -2 logs as
// fffffffe.
void MixerError(uint32_t code, const char* call) { Log(Format("!Mixer Error:[%.8x] %s", code, call)); }

// The sound server, through libpulse's threaded main loop; every call waits for its answer.
class TPulseMixer : public IMixerBackend {
public:
  // Returns false at the first step that fails, leaving what was made to the destructor;
  // OpenSystemMixer then tries ALSA.
  bool Connect() {
    if (!PulseApi())
      return false;
    loop_ = Pa().pa_threaded_mainloop_new();
    if (!loop_)
      return false;
    context_ = Pa().pa_context_new(Pa().pa_threaded_mainloop_get_api(loop_), "Zelvar");
    if (!context_)
      return false;
    // Each change of the context's state wakes the thread waiting below, so it can look at the new
    // state.
    Pa().pa_context_set_state_callback(
        context_,
        [](pa_context*, void* loop) { Pa().pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        loop_);
    // With NOAUTOSPAWN, no sound server is started when none runs, and the connection fails
    // instead.
    if (Pa().pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return false;
    if (Pa().pa_threaded_mainloop_start(loop_) < 0)
      return false;
    Pa().pa_threaded_mainloop_lock(loop_);
    pa_context_state_t state;
    // Waits under the loop's lock until the context is ready, and stops as soon as it reaches a
    // failed or terminated state.
    while ((state = Pa().pa_context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
      Pa().pa_threaded_mainloop_wait(loop_);
    Pa().pa_threaded_mainloop_unlock(loop_);
    return state == PA_CONTEXT_READY;
  }

  ~TPulseMixer() override {
    // The loop's thread is stopped first, so no callback runs while the context is torn down. The
    // loop is freed last, since the context was made from its API.
    if (loop_)
      Pa().pa_threaded_mainloop_stop(loop_);
    if (context_) {
      Pa().pa_context_disconnect(context_);
      Pa().pa_context_unref(context_);
    }
    if (loop_)
      Pa().pa_threaded_mainloop_free(loop_);
  }

  std::optional<uint32_t> Read(TLine line) override {
    // Master is the default sink; Wave is the first of this process's streams.
    std::vector<pa_cvolume> volumes = line == TLine::Master ? MasterVolumes() : StreamVolumes(nullptr);
    if (volumes.empty() || volumes.front().channels == 0)
      return std::nullopt;
    // Only the first channel is read. PA_VOLUME_NORM (100%) maps to 65535, and anything louder is
    // capped there.
    return static_cast<uint32_t>(
        std::min<uint64_t>(65535, uint64_t{volumes.front().values[0]} * 65535 / PA_VOLUME_NORM));
  }

  void Write(TLine line, uint32_t value) override {
    // The reverse scaling: 65535 gives exactly PA_VOLUME_NORM and 0 gives silence. Values above
    // 65535 are first cut to it.
    const pa_volume_t v = static_cast<pa_volume_t>(uint64_t{std::min<uint32_t>(value, 65535)} * PA_VOLUME_NORM / 65535);
    if (line == TLine::Master) {
      std::vector<pa_cvolume> cur = MasterVolumes();
      if (cur.empty())
        return;
      pa_cvolume cv;
      // Every channel of the sink gets the same volume, with the channel count taken from its
      // current volume.
      Pa().pa_cvolume_set(&cv, cur.front().channels, v);
      Wait(Pa().pa_context_set_sink_volume_by_name(context_, defaultSink_.c_str(), &cv, Done, this),
           "pa_context_set_sink_volume_by_name");
    } else {
      std::vector<uint32_t> indexes;
      // cur and indexes are filled in step, one entry per stream of this process. With no stream,
      // nothing is written.
      std::vector<pa_cvolume> cur = StreamVolumes(&indexes);
      for (size_t i = 0; i < indexes.size(); ++i) {
        pa_cvolume cv;
        Pa().pa_cvolume_set(&cv, cur[i].channels, v);
        Wait(Pa().pa_context_set_sink_input_volume(context_, indexes[i], &cv, Done, this),
             "pa_context_set_sink_input_volume");
      }
    }
  }

private:
  // The completion callback of the set-volume operations. A zero success marks the pending
  // operation as failed, so Wait logs it.
  static void Done(pa_context*, int success, void* self) {
    auto* m = static_cast<TPulseMixer*>(self);
    if (!success)
      m->failed_ = true;
    Pa().pa_threaded_mainloop_signal(m->loop_, 0);
  }

  // Runs an operation to its end; the loop's lock is held by the caller.
  void Wait(pa_operation* op, const char* call) {
    // Cleared before each operation so an earlier failure is not reported again.
    failed_ = false;
    if (!op) {
      MixerError(static_cast<uint32_t>(Pa().pa_context_errno(context_)), call);
      return;
    }
    // pa_threaded_mainloop_wait releases the lock while it sleeps, so the loop thread can run the
    // callback, whose signal wakes this thread to recheck the state.
    while (Pa().pa_operation_get_state(op) == PA_OPERATION_RUNNING)
      Pa().pa_threaded_mainloop_wait(loop_);
    Pa().pa_operation_unref(op);
    if (failed_)
      MixerError(static_cast<uint32_t>(Pa().pa_context_errno(context_)), call);
  }

  struct TLocked {
    // Holds the loop's lock for the scope of one query, while the loop thread may run its
    // callbacks.
    explicit TLocked(pa_threaded_mainloop* l) : loop(l) { Pa().pa_threaded_mainloop_lock(loop); }
    ~TLocked() { Pa().pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
  };

  std::vector<pa_cvolume> MasterVolumes() {
    TLocked lock(loop_);
    // Cleared first, so a server with no default sink leaves it empty and the result holds no
    // volume.
    defaultSink_.clear();
    Wait(Pa().pa_context_get_server_info(
             context_,
             [](pa_context*, const pa_server_info* info, void* self) {
               auto* m = static_cast<TPulseMixer*>(self);
               if (info && info->default_sink_name)
                 m->defaultSink_ = info->default_sink_name;
               Pa().pa_threaded_mainloop_signal(m->loop_, 0);
             },
             this),
         "pa_context_get_server_info");
    found_.clear();
    if (defaultSink_.empty())
      return found_;
    Wait(Pa().pa_context_get_sink_info_by_name(
             context_, defaultSink_.c_str(),
             [](pa_context*, const pa_sink_info* info, int eol, void* self) {
               auto* m = static_cast<TPulseMixer*>(self);
               // List callbacks run once per entry and once more with eol set. Only real entries
               // are kept, but every call signals so that Wait rechecks the operation.
               if (info && !eol)
                 m->found_.push_back(info->volume);
               Pa().pa_threaded_mainloop_signal(m->loop_, 0);
             },
             this),
         "pa_context_get_sink_info_by_name");
    return found_;
  }

  // The volumes of this process's own streams.
  std::vector<pa_cvolume> StreamVolumes(std::vector<uint32_t>* indexes) {
    TLocked lock(loop_);
    found_.clear();
    foundIndex_.clear();
    Wait(Pa().pa_context_get_sink_input_info_list(
             context_,
             [](pa_context*, const pa_sink_input_info* info, int eol, void* self) {
               auto* m = static_cast<TPulseMixer*>(self);
               if (info && !eol && info->has_volume) {
                 const char* pid = Pa().pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
                 // A stream belongs to this process when its process-id property equals getpid()
                 // written in decimal.
                 if (pid && std::to_string(getpid()) == pid) {
                   m->found_.push_back(info->volume);
                   m->foundIndex_.push_back(info->index);
                 }
               }
               Pa().pa_threaded_mainloop_signal(m->loop_, 0);
             },
             this),
         "pa_context_get_sink_input_info_list");
    // found_ and foundIndex_ are members because the static callbacks reach the mixer only through
    // the self pointer.
    if (indexes)
      *indexes = foundIndex_;
    return found_;
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool failed_ = false;
  std::string defaultSink_;
  std::vector<pa_cvolume> found_;
  std::vector<uint32_t> foundIndex_;
};

// The default card's simple mixer controls.
class TAlsaMixer : public IMixerBackend {
public:
  bool Open() {
    // Without libasound loaded there is no ALSA mixer.
    if (!AlsaApi())
      return false;
    int r;
    if ((r = Snd().snd_mixer_open(&mixer_, 0)) < 0)
      return Fail(r, "snd_mixer_open");
    // Opens the "default" device's mixer; register and then load fill it with the card's simple
    // elements.
    if ((r = Snd().snd_mixer_attach(mixer_, "default")) < 0)
      return Fail(r, "snd_mixer_attach");
    if ((r = Snd().snd_mixer_selem_register(mixer_, nullptr, nullptr)) < 0)
      return Fail(r, "snd_mixer_selem_register");
    if ((r = Snd().snd_mixer_load(mixer_)) < 0)
      return Fail(r, "snd_mixer_load");
    return true;
  }
  ~TAlsaMixer() override {
    if (mixer_)
      Snd().snd_mixer_close(mixer_);
  }

  std::optional<uint32_t> Read(TLine line) override {
    snd_mixer_elem_t* e = Element(line);
    long min = 0, max = 0, v = 0;
    // A control with an empty or reversed range cannot be scaled, so it reads as unknown.
    if (!e || Snd().snd_mixer_selem_get_playback_volume_range(e, &min, &max) < 0 || max <= min)
      return std::nullopt;
    if (int r = Snd().snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v); r < 0) {
      MixerError(static_cast<uint32_t>(r), "snd_mixer_selem_get_playback_volume");
      return std::nullopt;
    }
    // Front left stands for all channels: with range 0..100 and v = 50, the result is 50*65535/100
    // = 32767.
    return static_cast<uint32_t>((v - min) * 65535 / (max - min));
  }

  void Write(TLine line, uint32_t value) override {
    snd_mixer_elem_t* e = Element(line);
    long min = 0, max = 0;
    if (!e || Snd().snd_mixer_selem_get_playback_volume_range(e, &min, &max) < 0 || max <= min)
      return;
    // Scaled into the control's range, so 0 gives min and 65535 gives max. Every channel is then
    // set.
    const long v =
        min + static_cast<long>(uint64_t{std::min<uint32_t>(value, 65535)} * static_cast<uint64_t>(max - min) / 65535);
    if (int r = Snd().snd_mixer_selem_set_playback_volume_all(e, v); r < 0)
      MixerError(static_cast<uint32_t>(r), "snd_mixer_selem_set_playback_volume_all");
  }

private:
  bool Fail(int r, const char* call) {
    MixerError(static_cast<uint32_t>(r), call);
    return false;
  }
  snd_mixer_elem_t* Element(TLine line) {
    // Only the library knows the id's size, so it is asked at run time and the id lives on the
    // stack for this call.
    auto* id = static_cast<snd_mixer_selem_id_t*>(alloca(Snd().snd_mixer_selem_id_sizeof()));
    std::memset(id, 0, Snd().snd_mixer_selem_id_sizeof());
    Snd().snd_mixer_selem_id_set_index(id, 0);
    // The Wave line maps to the card's PCM control; index 0 picks the first control of that name.
    Snd().snd_mixer_selem_id_set_name(id, line == TLine::Master ? "Master" : "PCM");
    snd_mixer_elem_t* e = Snd().snd_mixer_find_selem(mixer_, id);
    // A control that exists but has no playback volume counts as absent.
    return e && Snd().snd_mixer_selem_has_playback_volume(e) ? e : nullptr;
  }
  snd_mixer_t* mixer_ = nullptr;
};

} // namespace

std::unique_ptr<IMixerBackend> OpenSystemMixer() {
  // The sound server is preferred; the card's mixer is tried only when the server cannot be
  // reached.
  auto pulse = std::make_unique<TPulseMixer>();
  if (pulse->Connect())
    return pulse;
  auto alsa = std::make_unique<TAlsaMixer>();
  if (alsa->Open())
    return alsa;
  Log("Mixer: no sound server or sound card mixer");
  return nullptr;
}

TMixer::TMixer(std::function<std::unique_ptr<IMixerBackend>()> open) : open_(std::move(open)) {}

uint32_t TMixer::ValueOfPercent(int percent) {
  // The percent is clamped to 0..100 and scaled: 50 gives 3276750/100 = 32767, and 150 gives
  // 65535.
  return static_cast<uint32_t>(std::clamp(percent, 0, 100)) * 65535 / 100;
}

void TMixer::FirstUse() {
  // Runs once. A backend that failed to open is not tried again, and every later call then does
  // nothing.
  if (initialised_)
    return;
  initialised_ = true;
  backend_ = open_ ? open_() : nullptr;
  if (!backend_)
    return;
  // The volumes found before any change are what Restore puts back. A line that could not be read
  // stays empty and is left alone.
  savedMaster_ = backend_->Read(IMixerBackend::TLine::Master);
  savedWave_ = backend_->Read(IMixerBackend::TLine::Wave);
}

void TMixer::SetMaster(int percent) {
  FirstUse();
  if (backend_)
    backend_->Write(IMixerBackend::TLine::Master, ValueOfPercent(percent));
}

void TMixer::SetWave(int percent) {
  FirstUse();
  if (backend_) {
    // Streams that started after the first change had no value to keep; theirs is the first seen.
    if (!savedWave_)
      savedWave_ = backend_->Read(IMixerBackend::TLine::Wave);
    backend_->Write(IMixerBackend::TLine::Wave, ValueOfPercent(percent));
  }
}

void TMixer::Restore() {
  // Nothing happens when no volume was ever changed.
  if (!initialised_ || !backend_)
    return;
  if (savedMaster_)
    backend_->Write(IMixerBackend::TLine::Master, *savedMaster_);
  if (savedWave_)
    backend_->Write(IMixerBackend::TLine::Wave, *savedWave_);
}

} // namespace zv
