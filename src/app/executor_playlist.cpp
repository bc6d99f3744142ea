// The executor's playlist output: saving the list, the file information and the report.
#include "app/executor.h"
#include "prefs/pref_read.h"

#include "playback/audio_props.h"

#include "commands/model_manager.h"
#include "core/format.h"
#include "core/text_util.h"
#include "mediainfo/media_info.h"
#include "playback/direct_show_helper.h"
#include "playback/main_window_api.h"
#include "playlist/playlist.h"
#include "skin/language_manager.h"
#include "subtitles/subtitle_model.h"

#include <QGuiApplication>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

namespace zv {

// Suggests a file name for a saved playlist from one entry. With tag names on, it is the title up
// to the first separator, trimmed. Otherwise it is the name of the file's folder, also shown on
// screen. A bad index or an empty result gives "Playlist".
std::string TCommandExecutor::DefaultPlaylistName(int entry) {
  TPlayList* list = t_.playlist;
  if (!list || entry < 0 || entry >= list->Count())
    return "Playlist";
  const TPlayEntry& e = list->Items(entry);
  std::string name;
  if (PrefBool(t_.prefs, "PlayList.GetNamesFromFileTags")) {
    std::string separator = t_.prefs->GetString("PlayList.Separator");
    // Example: title "Band - Song" with separator " - " gives "Band". An empty separator or no
    // match keeps the whole title.
    size_t at = separator.empty() ? std::string::npos : e.Title.find(separator);
    name = std::string(Trim(at == std::string::npos ? e.Title : e.Title.substr(0, at)));
  } else {
    // Example: "/music/Album/01.mp3" gives "Album". A file at the root gives an empty name, so
    // "Playlist".
    name = std::filesystem::path(e.FileName).parent_path().filename().string();
    if (!name.empty() && t_.osd)
      t_.osd(name);
  }
  return name.empty() ? "Playlist" : name;
}

void TCommandExecutor::SavePlaylist() {
  TPlayList* list = t_.playlist;
  if (!list || !t_.chooseSaveFile)
    return;
  // The name is suggested from the playing entry, or from the first entry when nothing plays.
  int focus = list->CurrentIndex() >= 0 ? list->CurrentIndex() : 0;
  // Passed to the dialog as the starting filter, then read back to choose an extension for a bare
  // name.
  int filter = 1;
  std::string folder = t_.prefs ? t_.prefs->GetString("Playlist.PlaylistDir") : std::string();
  std::string path = t_.chooseSaveFile(Lang("Core.Title.Dialog.SavePL"),
                                       "Zelvar Playlist (*.zvp)|*.zvp|Winamp Playlist (*.m3u)|*.m3u|"
                                       "Winamp Playlist (*.pls)|*.pls",
                                       folder, DefaultPlaylistName(focus), filter);
  if (path.empty())
    return;
  // Upper-cased so the comparisons below ignore case.
  std::string ext = UpperCase(std::filesystem::path(path).extension().string());
  if (ext.empty()) { // the dialog's default extension, or the chosen filter's
    static const char* const kExt[] = {".zvp", ".zvp", ".m3u", ".pls"};
    // Filters count from 1: 1 gives .zvp, 2 gives .m3u and 3 gives .pls. Slot 0 and the clamp
    // catch any other value. Example: "mylist" with filter 2 becomes "mylist.m3u".
    path += kExt[std::clamp(filter, 0, 3)];
    ext = UpperCase(std::filesystem::path(path).extension().string());
  }
  if (t_.prefs)
    t_.prefs->SetString("Playlist.PlaylistDir", FolderOf(path));
  // Both ".m3u8" and ".m3u" are written as M3U. Any other extension, such as ".txt", is written as
  // ZVP.
  if (ext == ".M3U" || ext == ".M3U8")
    list->SaveToM3U(path);
  else if (ext == ".PLS")
    list->SaveToPLS(path);
  else
    list->SaveToZVP(path);
}

// Uses the loaded file's existing media information. Without a loaded file, or with the panel
// shown, it falls back to the selected entry.
void TCommandExecutor::ShowPlayerFileInfo() {
  TPlayList* list = t_.playlist;
  IPlaylistPlayer* player = list ? list->Player() : nullptr;
  TMediaInfo* info = player ? player->MediaInfo() : nullptr;
  // With the list in view, the entry chosen there is the one asked about.
  if (!info || (t_.window && t_.window->PlaylistPanelShown())) {
    ShowSelectedFileInfo();
    return;
  }
  if (t_.showInfo)
    t_.showInfo(info->GetInfoText());
}

void TCommandExecutor::ShowSelectedFileInfo() {
  TPlayList* list = t_.playlist;
  if (!list || list->Count() == 0)
    return;
  // Unlike ChosenEntry, the first selected row wins here even while the panel is hidden. With no
  // selection, the playing index is used.
  int entry = list->CurrentIndex();
  for (int i = 0; i < list->Count(); ++i)
    if (list->Items(i).Selected) {
      entry = i;
      break;
    }
  if (entry < 0 || entry >= list->Count())
    return;
  // The information is read afresh from the file on disk, not taken from the player.
  TMediaInfoContext context;
  context.detector = t_.detector;
  TCachedFile file(list->Items(entry).FileName);
  TMediaInfo info(file, context);
  info.RetreiveInfo();
  if (t_.showInfo)
    t_.showInfo(info.GetInfoText());
}

void TCommandExecutor::WriteReport() {
  TPlayList* list = t_.playlist;
  if (!list || !t_.chooseSaveFile)
    return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Day, month and four-digit year without padding, then hour and minute padded to two digits.
  std::string lastUpdate = Format("%d/%d/%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900) +
                           Format(" (%.2d:%.2d)", local.tm_hour, local.tm_min);
  // The built-in page first, then every template of the report folder with its file mask.
  std::string filter = Lang("Core.FileType.BriefHTML") + " (*.htm;*.html)|*.htm;*.html";
  std::vector<std::string> templates;
  std::error_code ec;
  if (!t_.reportFolder.empty())
    for (const auto& e : std::filesystem::directory_iterator(t_.reportFolder, ec)) {
      std::string name = e.path().filename().string();
      if (!e.is_regular_file(ec) || !EndsText(".txt", name))
        continue;
      std::string mask;
      std::ifstream in(e.path());
      std::getline(in, mask);
      mask = std::string(Trim(mask));
      templates.push_back(e.path().string());
      filter += "|" + name.substr(0, name.size() - 4) + " (" + mask + ")|" + mask;
    }
  int chosen = 3; // the third entry, as the program always offered
  std::string folder = t_.prefs ? t_.prefs->GetString("Playlist.ReportDir") : std::string();
  std::string path = t_.chooseSaveFile(Lang("Core.Title.Dialog.SaveReport"), filter, folder, "report", chosen);
  if (path.empty())
    return;
  if (t_.prefs)
    t_.prefs->SetString("Playlist.ReportDir", FolderOf(path));
  // Filter 1 is the built-in page and filter 2 onward map to `templates[chosen - 2]`. Example: the
  // default 3 picks the second template. Filter 1, or a number with no template, leaves the name
  // empty.
  std::string templ = chosen >= 2 && chosen - 2 < static_cast<int>(templates.size())
                          ? templates[static_cast<size_t>(chosen - 2)]
                          : std::string();
  TPlayList::TReportContext context;
  context.version = t_.version;
  context.lastUpdate = lastUpdate;
  context.detector = t_.detector;
  // The saved file is then handed to `openDocument`, if set.
  list->WriteReport(path, templ, context);
  if (t_.openDocument)
    t_.openDocument(path);
}

} // namespace zv
