/*
 * Builds the popup menus as plain TMenuItem trees from a snapshot of the player's state
 * (TMenuFacts) and the text lookups (TMenuTexts), with no widgets. TBuilder holds references to
 * both and has one method per category. Full nests those categories under a few top-level
 * commands, while Playlist alone serves the playlist form. Command items take their caption, key
 * and checked mark from the texts, and their enabled state from the facts. ChapterAt and
 * FindMenuItem are lookups over a chapter list and a built tree.
 */
#include "ui/popup_menu_logic.h"

#include "commands/command_codes.h"
#include "core/system_helper.h"

namespace zv {

namespace {

// The code posted by the first drive item; the later drives follow it in order.
constexpr int kFirstDrive = 53;

class TBuilder {
public:
  // Holds references only, so the facts and texts must outlive the builder; the functions below
  // use it as a temporary.
  TBuilder(const TMenuFacts& f, const TMenuTexts& t) : f_(f), t_(t) {}

  TMenuItem Command(int code, bool enabled = true) const {
    TMenuItem item;
    item.code = code;
    // The tab marks where the painter splits the name from the right-aligned key.
    item.caption = t_.commandName(code) + "\t " + t_.key(code);
    item.enabled = enabled;
    // Checked only when a checked callback is set and returns true for the code. A checked item
    // takes the picture cell at 803, 41 as its icon.
    item.checked = t_.checked && t_.checked(code);
    if (item.checked) {
      item.pictureX = 803;
      item.pictureY = 41;
    }
    return item;
  }
  static TMenuItem Separator() {
    TMenuItem item;
    item.caption = "-";
    return item;
  }
  TMenuItem Category(const std::string& langKey, int x, int y, int index, std::vector<TMenuItem> items) const {
    TMenuItem item;
    item.caption = t_.lang(langKey);
    item.pictureX = x;
    item.pictureY = y;
    item.category = index;
    item.items = std::move(items);
    // A category of negative index with no items is disabled: with no disc, "DVD.Titles" is empty
    // and greyed. A numbered category stays enabled even when empty.
    item.enabled = !item.items.empty() || index >= 0; // a list still to come (a DVD's titles) is greyed
    return item;
  }

  std::vector<TMenuItem> File() const {
    // With the playlist panel shown, file info needs entries. Otherwise an open file is enough.
    const bool info = f_.playlistPanelShown ? f_.entries > 0 : f_.entries > 0 || f_.fileOpen;
    TMenuItem disk = Command(cmdPlayDisk);
    disk.code = -1; // a submenu of the drives, posting nothing itself
    // At most 26 drives. Drive i posts kFirstDrive + i, so the third drive posts 55. Its caption
    // ends in a tab and a space, so its key side is blank.
    for (size_t i = 0; i < f_.drives.size() && i < 26; ++i) {
      TMenuItem drive = Command(kFirstDrive + static_cast<int>(i));
      drive.caption = f_.drives[i] + "\t ";
      disk.items.push_back(drive);
    }
    return {Command(cmdOpenFiles), Command(cmdFileInfo, info), disk};
  }
  std::vector<TMenuItem> Playback() const {
    return {Command(cmdUnload, f_.fileOpen), Command(cmdPlay), Command(cmdSpeedPlay, f_.fileOpen), Separator(),
            Command(cmdFilters, f_.fileOpen)};
  }
  std::vector<TMenuItem> Seek() const {
    std::vector<TMenuItem> items;
    for (int code : {cmdFrameStep, cmdFrameBack, cmdSeekForward, cmdSeekBackward, cmdJumpForward, cmdJumpBackward})
      items.push_back(Command(code, f_.fileOpen));
    items.push_back(Separator());
    items.push_back(Command(cmdRewind, f_.fileOpen));
    items.push_back(Command(cmdSetBookmark, f_.fileOpen));
    return items;
  }
  std::vector<TMenuItem> Window() const {
    return {Command(cmdControlPanel),
            Command(cmdPlaylist, !f_.playlistExternal),
            Command(cmdAdvancedPlaylist),
            Separator(),
            Command(cmdFullScreen),
            Command(cmdOriginalSize),
            Separator(),
            Command(cmdStayOnTop),
            Command(cmdMinimize),
            Command(cmdMaximize)};
  }
  std::vector<TMenuItem> Video() const {
    const bool on = f_.fileOpen && f_.video;
    // Video commands need an open file with video, and the screenshot also needs the film not to
    // be a DVD.
    std::vector<TMenuItem> items = {Command(cmdVideoSettings, on), Command(cmdScreenShot, on && !f_.dvd), Separator()};
    for (int code : {cmdScale50, cmdScale100, cmdScale200})
      items.push_back(Command(code, on));
    items.push_back(Separator());
    // The aspect and picture commands are walked as code ranges, so the codes of each range must
    // be consecutive.
    for (int code = cmdAspectAsIs; code <= cmdAspectFree; ++code)
      items.push_back(Command(code, on));
    items.push_back(Separator());
    for (int code = cmdBrightnessUp; code <= cmdSaturationDown; ++code)
      items.push_back(Command(code, on));
    return items;
  }
  // The loaded files' commands, then the film's own tracks.
  std::vector<TMenuItem> Subtitles() const {
    std::vector<TMenuItem> items = {Command(cmdLoadSubtitles, f_.fileOpen), Command(cmdShowSubtitles, f_.fileOpen)};
    // The separator appears only when track items follow it, so the menu never ends in a
    // separator.
    if (f_.fileOpen && !f_.subtitleTracks.empty())
      items.push_back(Separator());
    for (size_t i = 0; f_.fileOpen && i < f_.subtitleTracks.size(); ++i) {
      TMenuItem t;
      t.caption = f_.subtitleTracks[i].first;
      t.checked = f_.subtitleTracks[i].second;
      // A selected track is marked with the same picture cell as a checked command.
      if (t.checked) {
        t.pictureX = 803;
        t.pictureY = 41;
      }
      t.subtitleTrack = static_cast<int>(i);
      items.push_back(std::move(t));
    }
    return items;
  }
  std::vector<TMenuItem> Sound() const {
    std::vector<TMenuItem> items = {Command(cmdSoundSettings, f_.fileOpen), Command(cmdVolumeUp),
                                    Command(cmdVolumeDown), Command(cmdMute)};
    // Next audio stream is listed only when audioProps is set, and enabled only when there is at
    // least one stream.
    if (f_.audioProps)
      items.push_back(Command(cmdNextAudioStream, f_.audioStreams > 0));
    items.push_back(Separator());
    items.push_back(Command(cmdAdditionalSound, f_.fileOpen));
    return items;
  }
  std::vector<TMenuItem> Dvd() const {
    std::vector<TMenuItem> titles, streams;
    // Titles and languages are listed only with a DVD. A title carries the same number from 1 in
    // its caption and in dvdTitle. A language is numbered from 1 in its caption but passes its
    // index from 0, so the second language reads "2 - ..." and selects stream 1.
    for (int n = 1; f_.dvd && n <= f_.dvdTitles; ++n) {
      TMenuItem t;
      t.caption = t_.lang("DVD.Title") + " " + std::to_string(n);
      t.dvdTitle = n;
      titles.push_back(t);
    }
    for (size_t i = 0; f_.dvd && i < f_.dvdLanguages.size(); ++i) {
      TMenuItem t;
      t.caption = t_.lang("DVD.Language") + " " + std::to_string(i + 1) + " - " + f_.dvdLanguages[i];
      t.dvdStream = static_cast<int>(i);
      streams.push_back(t);
    }
    return {Command(cmdPlayDVD),
            Command(cmdOpenDVDFolder),
            Separator(),
            Command(cmdDVDMenu, f_.dvd),
            Category("DVD.Titles", -1, -1, -1, std::move(titles)),
            Category("DVD.Audio", -1, -1, -1, std::move(streams))};
  }
  // Each chapter by its start and title; a chapter without a title by its number.
  std::vector<TMenuItem> Chapters() const {
    std::vector<TMenuItem> items;
    for (size_t i = 0; i < f_.chapters.size(); ++i) {
      TMenuItem t;
      const std::string& title = f_.chapters[i].second;
      // The start time, two spaces, then the title; the third chapter without a title reads its
      // start followed by the "Menu.Chapter" text and 3.
      t.caption = FormatTime("{H}:{M}:{S}", f_.chapters[i].first) + "  " +
                  (title.empty() ? t_.lang("Menu.Chapter") + " " + std::to_string(i + 1) : title);
      t.chapter = static_cast<int>(i);
      items.push_back(std::move(t));
    }
    return items;
  }
  std::vector<TMenuItem> Application() const {
    return {Command(cmdPreferences),
            Command(cmdHelp),
            Command(cmdAbout),
            Command(cmdExit),
            Separator(),
            Command(cmdHibernate),
            Command(cmdPowerOff),
            Category("Config.OnPLEnd", -1, -1, -1, {Command(cmdHibernateWhenDone), Command(cmdPowerOffWhenDone)})};
  }

  // The playlist menu's last part; 0 a separator.
  static constexpr int kTail[] = {cmdSort,      cmdReport,       0, cmdShuffle,       cmdRepeat,
                                  cmdBookmarks, cmdSearchOnDisk, 0, cmdDeleteFromDisk};

  std::vector<TMenuItem> Playlist() const {
    // An empty playlist keeps every item, but only Add files and Add folder stay enabled, so the
    // menu's shape is the same either way.
    if (f_.entries <= 0) {
      std::vector<TMenuItem> items = {Command(cmdSelectedFileInfo, false),
                                      Separator(),
                                      Command(cmdPlaySelected, false),
                                      Command(cmdAddFiles),
                                      Command(cmdAddFolder),
                                      Command(cmdRemove, false),
                                      Command(cmdClear, false),
                                      Separator(),
                                      Command(cmdMoveDown, false),
                                      Command(cmdMoveUp, false),
                                      Separator()};
      for (int code : kTail)
        items.push_back(code == 0 ? Separator() : Command(code, false));
      return items;
    }
    std::vector<TMenuItem> items = {Command(cmdSelectedFileInfo),
                                    Separator(),
                                    Command(cmdPlaySelected),
                                    Command(cmdAddFiles),
                                    Command(cmdAddFolder),
                                    Command(cmdRemove),
                                    Command(cmdClear),
                                    Separator(),
                                    Command(cmdMoveUp, f_.selected > 0),
                                    Command(cmdMoveDown, f_.selected < f_.entries - 1),
                                    Separator()};
    for (int code : kTail)
      items.push_back(code == 0 ? Separator() : Command(code));
    return items;
  }

  std::vector<TMenuItem> Full() const {
    std::vector<TMenuItem> items = {Command(cmdOpenFiles),
                                    Command(cmdPlayPause, f_.fileOpen),
                                    Command(cmdNext, f_.current < f_.entries - 1 && f_.entries > 1),
                                    Separator(),
                                    Category("Command.Category.0", 786, 58, 0, File()),
                                    Category("Command.Category.1", 786, 75, 1, Playback()),
                                    Category("Command.Category.2", 786, 92, 2, Seek()),
                                    Category("Command.Category.3", 786, 109, 3, Window()),
                                    Category("Command.Category.4", 803, 58, 4, Playlist()),
                                    Category("Command.Category.5", 803, 75, 5, Video()),
                                    Category("Command.Category.6", 803, 75, 6, Subtitles()),
                                    Category("Command.Category.7", 803, 92, 7, Sound()),
                                    Category("Command.Category.9", 803, 58, 8, Dvd()),
                                    Category("Command.Category.8", 803, 109, 9, Application()),
                                    Separator(),
                                    Command(cmdExit)};
    // A film with chapters has them after the seek commands.
    if (!f_.chapters.empty())
      items.insert(items.begin() + 7, Category("Menu.Chapters", -1, -1, -1, Chapters()));
    return items;
  }

private:
  const TMenuFacts& f_;
  const TMenuTexts& t_;
};

} // namespace

// The last chapter whose start is at or before the position. The scan stops at the first later
// start, so the starts must be ascending. With starts 0, 60000 and 120000, position 90000 gives 1.
// An empty list or a position before the first start gives -1.
int ChapterAt(const std::vector<std::pair<int64_t, std::string>>& chapters, int64_t position) {
  int at = -1;
  for (size_t i = 0; i < chapters.size() && chapters[i].first <= position; ++i)
    at = static_cast<int>(i);
  return at;
}

// The builder is a temporary, so the returned tree holds copies and keeps no reference to the
// facts or the texts.
std::vector<TMenuItem> BuildFullMenu(const TMenuFacts& facts, const TMenuTexts& texts) {
  return TBuilder(facts, texts).Full();
}

std::vector<TMenuItem> BuildPlaylistMenu(const TMenuFacts& facts, const TMenuTexts& texts) {
  return TBuilder(facts, texts).Playlist();
}

// Depth first, each item before its children, skipping separators; the first match wins. The
// pointer points into the given vector and is valid only while that tree is unchanged.
const TMenuItem* FindMenuItem(const std::vector<TMenuItem>& items, int code) {
  for (const TMenuItem& item : items) {
    if (item.code == code && !item.Separator())
      return &item;
    if (const TMenuItem* inner = FindMenuItem(item.items, code))
      return inner;
  }
  return nullptr;
}

} // namespace zv
