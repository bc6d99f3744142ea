// The executor's file commands: opening, adding, discs and drives, the chosen entry's file, and the preferences that
// may open the file again.
#include "app/executor.h"

#include "playback/audio_props.h"

#include "commands/command_codes.h"
#include "commands/model_manager.h"
#include "core/session_log.h"
#include "core/text_util.h"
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
namespace fs = std::filesystem;

// Picks the entry that file commands act on. Normally this is the playing index. While the
// playlist panel is shown, it is the first selected entry instead, or -1 if none is selected. A
// missing or empty list also gives -1.
int TCommandExecutor::ChosenEntry() const {
  TPlayList* list = t_.playlist;
  if (!list || list->Count() == 0)
    return -1;
  int entry = list->CurrentIndex();
  if (t_.window && t_.window->PlaylistPanelShown()) {
    entry = -1;
    // The `entry < 0` test stops the walk at the first selected row, so later selections are
    // ignored.
    for (int i = 0; i < list->Count() && entry < 0; ++i)
      if (list->Items(i).Selected)
        entry = i;
  }
  // CurrentIndex can be -1 or past the end, so the result is range-checked again before use.
  return entry >= 0 && entry < list->Count() ? entry : -1;
}

// Returns an empty string when no entry is chosen, so callers only have to test for empty.
std::string TCommandExecutor::ChosenFile() const {
  const int entry = ChosenEntry();
  return entry >= 0 ? t_.playlist->Items(entry).FileName : std::string();
}

void TCommandExecutor::DeleteFromDisk() {
  TPlayList* list = t_.playlist;
  const int entry = ChosenEntry();
  if (entry < 0)
    return;
  const std::string file = list->Items(entry).FileName;
  std::error_code ec;
  // A missing file is only logged. Unloading and the trash request still go ahead.
  if (!fs::exists(file, ec))
    Log("ZVC_PLAYLIST_DELETE_FILE: \"" + file + "\" is not exist!");
  // Computed before the unload, while the list still reports this entry as current.
  const bool isCurrent = entry == list->CurrentIndex();
  // The player lets go of its file first.
  if (isCurrent)
    Execute(cmdUnload);
  // The entry whose file was chosen goes, whatever else is selected; one that could not be
  // deleted plays again.
  if (t_.moveToTrash && t_.moveToTrash(file))
    list->Delete(entry);
  else if (isCurrent)
    list->Play();
}

// Lower-case extensions with their dot, the form `path::extension` returns. They are matched
// against a lower-cased extension, so ".MKV" is found too.
static const char* const kScanned[] = {".asf",  ".avi",  ".dat", ".divx", ".ogm",  ".m1v", ".m2v", ".mkv",  ".mov",
                                       ".mpe",  ".mpeg", ".mpg", ".flv",  ".qt",   ".rm",  ".rv",  ".rmvb", ".vob",
                                       ".wm",   ".wmv",  ".aif", ".aifc", ".aiff", ".aac", ".ape", ".ac3",  ".au",
                                       ".flac", ".ogg",  ".kar", ".mid",  ".mka",  ".mp1", ".mp2", ".mp3",  ".mpa",
                                       ".mpc",  ".ra",   ".ram", ".snd",  ".wav",  ".wma"};

// Adds the media files at the top level of the volume numbered `index` in `t_.volumes()`.
// Subfolders are not entered. An index outside that list, or a missing list, does nothing.
void TCommandExecutor::ScanDrive(int index) {
  TPlayList* list = t_.playlist;
  const std::vector<std::string> roots = t_.volumes ? t_.volumes() : std::vector<std::string>();
  if (!list || index < 0 || index >= static_cast<int>(roots.size()))
    return;
  // The media files at the top of the volume, by name.
  std::vector<std::string> found;
  std::error_code ec;
  // With the error_code overloads nothing throws. An error on opening or advancing sets `ec`,
  // which ends the walk and keeps what was found so far.
  for (fs::directory_iterator it(roots[static_cast<size_t>(index)], ec), end; !ec && it != end; it.increment(ec)) {
    const std::string ext = LowerCase(it->path().extension().string());
    // `is_regular_file` also writes `ec`, so an error there ends the walk at the next loop test.
    if (it->is_regular_file(ec) && std::find(std::begin(kScanned), std::end(kScanned), ext) != std::end(kScanned))
      found.push_back(it->path().string());
  }
  if (found.empty())
    return;
  // Byte-wise order, so "B.avi" sorts before "a.avi".
  std::sort(found.begin(), found.end());
  // Read before AddList. Afterwards the count no longer shows whether the list was empty.
  const bool wasEmpty = list->Count() == 0;
  list->AddList(found);
  // A list that held nothing before plays what the scan found.
  if (wasEmpty && list->Count() > 0) {
    // Starts from the first added file. On an empty list the scanned files begin at index 0.
    list->SetCurrent(0);
    list->Play();
  }
}

// Replaces the list with the chosen files and plays them. Playback stops before Clear, and the
// folder of the first name becomes the next starting folder.
void TCommandExecutor::OpenFiles() {
  if (!t_.chooseFiles || !t_.playlist)
    return;
  std::vector<std::string> names = t_.chooseFiles(Lang("Core.Title.Dialog.OpenFile"), true);
  if (names.empty())
    return;
  t_.playlist->Stop();
  if (t_.prefs)
    t_.prefs->SetString("FrontEnd.MediaDir", FolderOf(names.front()));
  t_.playlist->Clear();
  std::sort(names.begin(), names.end());
  t_.playlist->AddList(names);
  t_.playlist->SortByFullPath();
  t_.playlist->Play();
}

// Appends the chosen files without stopping playback or re-sorting the list.
void TCommandExecutor::AddFiles() {
  if (!t_.chooseFiles || !t_.playlist)
    return;
  std::vector<std::string> names = t_.chooseFiles(Lang("Core.Title.Dialog.AddFile"), true);
  if (names.empty())
    return;
  if (t_.prefs)
    t_.prefs->SetString("FrontEnd.MediaDir", FolderOf(names.front()));
  t_.playlist->AddList(names);
}

// The folder dialog opens at the remembered media folder, and the chosen folder replaces it.
void TCommandExecutor::ChooseAndAddFolder() {
  if (!t_.chooseFolder || !t_.playlist)
    return;
  std::string folder = t_.chooseFolder(t_.prefs ? t_.prefs->GetString("FrontEnd.MediaDir") : std::string());
  if (folder.empty())
    return;
  if (t_.prefs)
    t_.prefs->SetString("FrontEnd.MediaDir", folder);
  t_.playlist->AddFolder(folder);
}

// Replaces the whole list with a single path and plays it. Both the DVD commands open through
// here.
void TCommandExecutor::OpenMedia(const std::string& path) {
  if (!t_.playlist)
    return;
  t_.playlist->Stop();
  if (t_.prefs)
    t_.prefs->SetString("FrontEnd.MediaDir", FolderOf(path));
  t_.playlist->Clear();
  t_.playlist->AddFile(path);
  t_.playlist->Play();
}

void TCommandExecutor::Preferences() {
  if (!t_.showPreferences)
    return;
  const TTargets::TPrefsOutcome outcome = t_.showPreferences();
  // A restart goes ahead only when the dialog asks for one and the user confirms. A refused
  // restart falls through to the reopen test below.
  if (outcome.restart && t_.confirmRestart && t_.confirmRestart()) {
    if (t_.exit)
      t_.exit();
    return;
  }
  if (outcome.reopen)
    ReopenCurrent();
}

// Reloads the current entry and keeps its place. The pause state and position are read before
// PlayIndex, because the reload starts the file over.
void TCommandExecutor::ReopenCurrent() {
  if (!t_.playlist || !t_.playlist->Player() || t_.playlist->CurrentIndex() < 0)
    return;
  IMainWindow* w = t_.window;
  const bool paused = w && w->PlayState() == IMainWindow::TPlayState::Paused;
  const int64_t position = t_.playlist->Player()->GetPosition();
  t_.playlist->PlayIndex(t_.playlist->CurrentIndex());
  // The player is read again after the reload. If it is not opened yet, or still pending, the seek
  // and the pause are skipped.
  IPlaylistPlayer* player = t_.playlist->Player();
  if (!player || !player->Opened() || player->Pending())
    return;
  // A position of 0 needs no seek.
  if (position > 0)
    player->SeekTo(position);
  if (paused && w && w->PlayState() != IMainWindow::TPlayState::Paused)
    w->ShowPaused();
}

void TCommandExecutor::PlayDVDDisk() {
  // The search message appears even when no DVD finder is set.
  if (t_.osd)
    t_.osd(Lang("OSD.DVD.Search"));
  if (!t_.findDvd)
    return;
  // The callback opens the found IFO path like a single file. An empty result only shows the
  // not-found message.
  t_.findDvd([this](const std::string& ifo) {
    if (!ifo.empty())
      OpenMedia(ifo);
    else if (t_.osd)
      t_.osd(Lang("OSD.DVD.NotFound"));
  });
}

void TCommandExecutor::OpenDVDFolder() {
  if (!t_.chooseFolder)
    return;
  std::string folder = t_.chooseFolder(t_.prefs ? t_.prefs->GetString("FrontEnd.DVDFolder") : std::string());
  if (folder.empty())
    return;
  // The slash lets the file names be appended directly. The stored folder keeps it too.
  if (folder.back() != '/')
    folder += '/';
  if (t_.prefs)
    t_.prefs->SetString("FrontEnd.DVDFolder", folder);
  std::error_code ec;
  // The disc root is checked first. Otherwise the VIDEO_TS subfolder path is opened without a
  // check. For example, "/mnt/dvd" tries "/mnt/dvd/VIDEO_TS.IFO", then
  // "/mnt/dvd/VIDEO_TS/VIDEO_TS.IFO".
  OpenMedia(fs::exists(folder + "VIDEO_TS.IFO", ec) ? folder + "VIDEO_TS.IFO" : folder + "VIDEO_TS/VIDEO_TS.IFO");
}

} // namespace zv
