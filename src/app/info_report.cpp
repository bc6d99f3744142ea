/*
 * Handles the start-up requests that need no player window: the help text, the version line, the
 * test for a display and the /INFO media report. PrintInfoReport starts the session log, loads the
 * interface language named in the preferences, and builds the report through InfoReportText. It
 * then writes the report to standard output with carriage returns removed. It returns false
 * without printing when the report asks for the media detector, and true otherwise, including when
 * no file was given.
 */
#include "app/info_report.h"

#include "core/app_paths.h"
#include "core/cmd_params.h"
#include "core/session_log.h"
#include "core/version_info.h"
#include "filters/cached_file.h"
#include "mediainfo/media_info.h"
#include "prefs/store_folder.h"
#include "prefs/xml_prefs.h"
#include "prefs/xml_tree.h"
#include "skin/language_manager.h"

#include <cstdio>
#include <cstdlib>

namespace zv {
namespace {

// Handed to Format of the executable's version information to build the `--version` line.
const char* const kBannerTemplate = "{P} {MAJ}.{MIN}{RI} (build {B})";

const char* const kHelp =
    "Usage: zelvar [switches] [files, folders, playlists or URLs]\n"
    "\n"
    "Switches may start with \"/\", \"-\" or \"--\" and are matched in any case:\n"
    "  /ADD                 add the files to the playlist without clearing it or starting playback\n"
    "  /NEW                 start a new instance even when one is running\n"
    "  /INFO                show the information report of the first file and exit\n"
    "  /FULLSCREEN          switch to full screen when playback starts\n"
    "  /ZOOM=n or /ZOOM=x:y zoom the picture to n percent (or x and y percent) when playback starts\n"
    "  /RATIO=a:b           show the picture with the aspect ratio a:b when playback starts\n"
    "  /SKIN=path           use this skin and keep it\n"
    "  /CLOSE               close the player at the end of the playlist (this run only)\n"
    "  /INSTALL             associate media types with the program and exit\n"
    "  /UNINSTALL           remove the associations and exit\n"
    "  --help               print this text and exit\n"
    "  --version            print the version and exit\n"
    "\n"
    "A second start hands its files to the running instance.\n"
    "Environment: ZELVAR_HOME replaces the program folder; ZELVAR_AUDIO_SINK and ZELVAR_VIDEO_SINK\n"
    "choose the output elements; with ZELVAR_STATS set, the pictures shown and dropped of every file\n"
    "played are told on standard error. A session log is written to ZV.log in the program folder\n"
    "when that file exists.\n";

// True only when the variable exists and is not empty.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

} // namespace

// Looks through the arguments after the program name. The first HELP or VERSION switch answers and
// sets `rc` to 0. `rc` is left alone when nothing matches.
bool AnswerWithoutStarting(const std::vector<std::string>& args, int& rc) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string sw = TCmdParams::SwitchOf(args[i]);
    if (sw == "HELP") {
      std::fputs(kHelp, stdout);
      rc = 0;
      return true;
    }
    if (sw == "VERSION") {
      std::printf("%s\n", TFileVersionInfo(ExePath()).Format(kBannerTemplate).c_str());
      rc = 0;
      return true;
    }
  }
  return false;
}

// A non-empty QT_QPA_PLATFORM decides alone, and only "offscreen" counts as no display. For
// example, "xcb" gives false even without DISPLAY. Otherwise there is no display only when both
// DISPLAY and WAYLAND_DISPLAY are unset or empty.
bool WithoutDisplay() {
  if (Set("QT_QPA_PLATFORM"))
    return std::string(std::getenv("QT_QPA_PLATFORM")) == "offscreen";
  return !Set("DISPLAY") && !Set("WAYLAND_DISPLAY");
}

// `wantedDetector` is optional. When given, it reports whether the information reader asked for
// the media detector.
std::string InfoReportText(const std::string& fileName, IMediaDetector* detector, bool* wantedDetector) {
  TCachedFile file(fileName);
  TMediaInfoContext context;
  context.detector = detector;
  // A stream's address is described without contacting it: a station that does not answer
  // would hold the report up, and one that does only tells once it plays.
  TMediaInfo info(file, context);
  info.RetreiveInfo();
  if (wantedDetector)
    *wantedDetector = info.WantedDetector();
  return info.GetInfoText();
}

bool PrintInfoReport(const std::vector<std::string>& args, IMediaDetector* detector) {
  TCmdParams params(args);
  std::vector<std::string> files = params.Files();
  if (files.empty())
    return true; // nothing to describe: the program leaves at once
  TSessionLog::Options logOptions;
  // The session log goes to ZV.log in the program folder.
  logOptions.path = ExeDir() + "ZV.log";
  SessionLog().Start(std::move(logOptions));
  Log("System.CmdLine=" + TCmdParams::JoinArguments(args));
  Log("Core.CheckInfoSwitch: " + files.front());
  // The report's words come in the language of the preferences.
  TXMLTree document;
  LoadPrefsDocument(document);
  TLanguageManager language;
  SetLanguageManager(&language);
  // The report is built in the language named in the preferences file.
  LoadProgramLanguage(language, TXMLPrefs(document.Root()).GetString("FrontEnd.Language"), DataDir());
  bool wanted = false;
  std::string report = InfoReportText(files.front(), detector, &wanted);
  // Unregistered before `language`, a local, goes out of scope, so the global pointer never refers
  // to a destroyed object.
  SetLanguageManager(nullptr);
  // Nothing has been printed on this path, and the log is closed before returning false.
  if (wanted) {
    Log("Core.CheckInfoSwitch: the media detector is needed");
    SessionLog().End();
    return false;
  }
  std::string text;
  text.reserve(report.size());
  // Carriage returns are dropped, so "a\r\nb" prints as "a\nb".
  for (char c : report)
    if (c != '\r')
      text += c;
  // Written as raw bytes and flushed at once, before the log is ended.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  SessionLog().End();
  return true;
}

} // namespace zv
