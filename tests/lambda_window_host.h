/*
 * Stands in for the main window's host in tests by forwarding each host call to the std::function
 * a test has set. An empty function gives a neutral result instead: an empty string, false, a zero
 * pair or no CPU reading. The subtitle calls go to the attached player services, if any.
 */
#pragma once

#include "playback/player.h"
#include "ui/main_window.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zvtest {

// The main window's host for tests: each answer a test sets is used, the others are the base's.
struct LambdaWindowHost : zv::IMainWindowHost {
  std::function<void(const std::string&)> osd;
  std::function<std::string()> versionTitle;
  std::function<void(const std::vector<std::string>&, bool)> dropFiles;
  std::function<bool()> fullScreenSwitch;
  std::function<std::string(int)> commandKey;
  std::function<std::pair<int64_t, int64_t>()> endingMark;
  std::function<int()> cpuReading;
  zv::IPlayerServices* services = nullptr; // the film's subtitle tracks

  // Without services no track is shown, which reads as -1, and toggling is ignored.
  int SubtitleTrackShown(int stream) override { return services ? services->FilmSubtitleTrack(stream) : -1; }
  void ToggleSubtitleTrack(int track) override {
    if (services)
      services->ToggleFilmSubtitleTrack(track);
  }

  void ShowOsd(const std::string& text) override {
    if (osd)
      osd(text);
  }
  std::string VersionTitle() override { return versionTitle ? versionTitle() : std::string(); }
  void DropFiles(const std::vector<std::string>& files, bool into) override {
    if (dropFiles)
      dropFiles(files, into);
  }
  // An unset switch reports false, so the window sees no change to full screen.
  bool FullScreenSwitch() override { return fullScreenSwitch && fullScreenSwitch(); }
  std::string CommandKey(int code) override { return commandKey ? commandKey(code) : std::string(); }
  std::pair<int64_t, int64_t> EndingMark() override {
    return endingMark ? endingMark() : std::pair<int64_t, int64_t>{};
  }
  std::optional<int> CpuReading() override { return cpuReading ? std::optional<int>(cpuReading()) : std::nullopt; }
};

} // namespace zvtest
