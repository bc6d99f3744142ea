// The engine control's colour controls: brightness, contrast and saturation through the video
// processor.
#include "playback/direct_show_helper.h"

#include "core/language.h"

#include <algorithm>

namespace zv {

using namespace eng;

std::shared_ptr<TVideoProcSettings> TDirectShowHelper::VideoProcessorSettings() {
  IFilter* f = FindVideoProcessor();
  return f ? f->ProcessorSettings() : nullptr;
}

// The decoders this engine plays through offer no colour controls of their own, so the video
// processor is the only kind: once it has transformed a picture, or as soon as pictures are on
// their way to it (a film's stored colours are applied before its first picture has passed).
std::shared_ptr<TVideoProcSettings> TDirectShowHelper::ColourControl() {
  IFilter* f = FindVideoProcessor();
  std::shared_ptr<TVideoProcSettings> s = f ? f->ProcessorSettings() : nullptr;
  if (!s)
    return nullptr;
  IPin* in = FirstPin(f, TPinDirection::Input);
  return s->active.load() || (in && in->ConnectedTo()) ? s : nullptr;
}

std::string TDirectShowHelper::ColourControlKind() { return ColourControl() ? "VideoProc" : std::string(); }

namespace {
TDirectShowHelper::TBCS ReadBCS(const TVideoProcSettings& s) {
  const auto scale = [](int32_t x) { return (std::clamp(x, -100, 100) + 100) / 2; };
  return {scale(s.brightness.load()), scale(s.contrast.load()), scale(s.saturation.load())};
}
} // namespace

TDirectShowHelper::TBCS TDirectShowHelper::GetBCS() {
  const std::shared_ptr<TVideoProcSettings> s = ColourControl();
  if (!s) {
    if (host_.showOSD)
      host_.showOSD(Lang("OSD.NoVideoInterface"));
    return {};
  }
  return ReadBCS(*s);
}

void TDirectShowHelper::SetBCS(int brightness, int contrast, int saturation) {
  const TBCS before = GetBCS();
  const std::shared_ptr<TVideoProcSettings> s = ColourControl();
  if (!s) {
    if (host_.showOSD)
      host_.showOSD(Lang("OSD.NoVideoInterface"));
    return;
  }
  // Values past the scale's ends stay at its ends.
  const auto unscale = [](int v) { return std::clamp(v, 0, 100) * 2 - 100; };
  s->brightness = unscale(brightness);
  s->contrast = unscale(contrast);
  s->saturation = unscale(saturation);
  const TBCS after = ReadBCS(*s);
  const std::pair<const char*, int TBCS::*> controls[] = {
      {"OSD.Brightness", &TBCS::brightness}, {"OSD.Contrast", &TBCS::contrast}, {"OSD.Saturation", &TBCS::saturation}};
  for (const auto& [key, field] : controls)
    if (after.*field != before.*field && host_.showOSD)
      host_.showOSD(Lang(key) + " " + std::to_string(after.*field) + "%");
}

void TDirectShowHelper::AdjustBCS(int dBrightness, int dContrast, int dSaturation) {
  const TBCS v = GetBCS();
  SetBCS(v.brightness + dBrightness, v.contrast + dContrast, v.saturation + dSaturation);
}

} // namespace zv
