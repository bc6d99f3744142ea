// The preference pages of playback: video, sound, system and the OSD with the subtitles.
#include "core/format.h"
#include "core/prefs_access.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "platform/display_modes.h"
#include "skin/language_manager.h"
#include "skin/plain_text.h"
#include "ui/config_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace zv {

namespace {

// Adds a caption and a stretching line edit on a new row appended to into, and returns the edit
// for binding.
QLineEdit* LabelledEdit(QWidget* owner, const char* key, QBoxLayout* into) {
  auto* row = new QHBoxLayout;
  row->addWidget(CaptionLabel(key, owner));
  auto* edit = new QLineEdit(owner);
  row->addWidget(edit, 1);
  into->addLayout(row);
  return edit;
}

// ---------------------------------------------------------------------------------------------

class TCPVideo : public TConfigPageForm {
public:
  TCPVideo(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* grid = new QGridLayout(this);
    auto* speed = Group("Config.Video.SpeedChange");
    auto* rate = new QSlider(Qt::Horizontal, this);
    // The slider counts in tenths, from 10% to 200%; a value of 7 shows "70%".
    rate->setRange(1, 20);
    rate->setTickPosition(QSlider::TicksBelow);
    auto* rateText = new QLabel(this);
    connect(rate, &QSlider::valueChanged, rateText,
            [rateText](int v) { SetPlainText(rateText, Format("%d%%", v * 10)); });
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(rate, 1);
    rateRow->addWidget(rateText);
    GroupRows(speed)->addLayout(rateRow);
    binder_.Number(rate, "Video.SpeedPlayRate");
    grid->addWidget(speed, 0, 0);

    auto* full = Group("Config.Video.FullScreen");
    Check("Config.Video.StayOnTop", "Video.StayOnTopInFullScreenMode", full->layout());
    auto* modeRow = new QHBoxLayout;
    // Passing nullptr leaves the box unplaced, so it can go into the mode row by hand next to the
    // mode button.
    QCheckBox* change = Check("Config.Video.ChangeResolution", "Video.ChangeResolution", nullptr);
    modeRow->addWidget(change);
    modeButton_ = new QPushButton(this);
    modeRow->addWidget(modeButton_, 1);
    GroupRows(full)->addLayout(modeRow);
    connect(modeButton_, &QPushButton::clicked, this, [this] { ShowModes(); });
    // Three keys feed one mode. Each show keeps the other two parts of mode_, so loading width,
    // height and depth in turn builds the whole mode and retitles the button each time.
    binder_.Custom(
        "Video.ChangeResolution.Width",
        [this](const std::string& v) { SetMode(StrToIntDef(v, 0), mode_.height, mode_.depth); },
        [this] { return std::to_string(mode_.width); });
    binder_.Custom(
        "Video.ChangeResolution.Height",
        [this](const std::string& v) { SetMode(mode_.width, StrToIntDef(v, 0), mode_.depth); },
        [this] { return std::to_string(mode_.height); });
    binder_.Custom(
        "Video.ChangeResolution.Depth",
        [this](const std::string& v) { SetMode(mode_.width, mode_.height, StrToIntDef(v, 0)); },
        [this] { return std::to_string(mode_.depth); });
    grid->addWidget(full, 0, 1);

    auto* picture = Group("Config.Video.Picture");
    Check("Config.Video.ForceOverlay", "Video.ForceOverlay", picture->layout());
    Check("Config.Video.VideoProcessor", "Video.VideoProcessor", picture->layout());
    binder_.Text(LabelledEdit(this, "Config.Video.AspectRatioCustom", GroupRows(picture)), "Video.AspectRatioCustom");
    grid->addWidget(picture, 1, 0);

    auto* seek = Group("Config.Video.Seek");
    Check("Config.Video.KeyFrameSeek", "Seek.KeyFrameSeek", seek->layout());
    binder_.Text(LabelledEdit(this, "Config.Video.KeySeek", GroupRows(seek)), "Seek.KeySeek");
    binder_.Text(LabelledEdit(this, "Config.Video.KeyJump", GroupRows(seek)), "Seek.KeyJump");
    grid->addWidget(seek, 1, 1);

    auto* shots = Group("Config.Video.ScreenShots");
    binder_.Text(LabelledEdit(this, "Config.Video.ScreenShotDir", GroupRows(shots)), "App.ScreenShotDir");
    Check("Config.Video.RelatedFolder", "Video.CreateRelatedDirectoryName", shots->layout());
    auto* kinds = new QHBoxLayout;
    auto* bmp = new QRadioButton("BMP", this);
    auto* jpg = new QRadioButton("JPG", this);
    kinds->addWidget(bmp);
    kinds->addWidget(jpg);
    kinds->addStretch();
    GroupRows(shots)->addLayout(kinds);
    // One key drives two buttons: a true value checks JPG, anything else checks BMP. Reading back
    // reports only whether JPG is checked.
    binder_.Custom(
        "App.ScreenShotJPEG",
        [bmp, jpg](const std::string& v) {
          const bool on = PrefTrue(v);
          jpg->setChecked(on);
          bmp->setChecked(!on);
        },
        [jpg] { return std::string(jpg->isChecked() ? "1" : "0"); });
    grid->addWidget(shots, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
  }

  void ApplyValues() override {
    // A reopen is asked for only when the video processor box differs from what was loaded; the
    // other keys on this page apply without one.
    reopen_ = binder_.Changed("Video.VideoProcessor");
    TConfigPageForm::ApplyValues();
  }

private:
  void SetMode(int w, int h, int depth) {
    // Any part may be 0 when its key is missing or not a number; the button text is rebuilt from
    // the new mode every time.
    mode_ = {w, h, depth, 0};
    modeButton_->setText(QString::fromStdString(DisplayModeText(mode_)));
  }

  // The offered modes, a column per colour depth; the page's choice is checked.
  void ShowModes() {
    // Without a display mode source the list is empty, and the menu then holds an empty panel and
    // the disabled no-modes entry.
    std::vector<std::vector<TDisplayMode>> columns =
        DisplayModeColumns(host_.displayModes ? host_.displayModes->Modes() : std::vector<TDisplayMode>{});
    // The menu lives on the stack, and exec below blocks until a mode button closes it or the user
    // dismisses it. The panel is parented to the menu and goes with it.
    QMenu menu(this);
    auto* holder = new QWidget(&menu);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(2, 2, 2, 2);
    for (const std::vector<TDisplayMode>& column : columns) {
      auto* col = new QVBoxLayout;
      for (const TDisplayMode& m : column) {
        auto* item = new QToolButton(holder);
        item->setText(QString::fromStdString(DisplayModeText(m)));
        item->setCheckable(true);
        // A mode matches on width, height and depth; refresh plays no part, since the columns have
        // it zeroed.
        item->setChecked(m.width == mode_.width && m.height == mode_.height && m.depth == mode_.depth);
        item->setAutoRaise(true);
        item->setToolButtonStyle(Qt::ToolButtonTextOnly);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The handler captures the stack menu by reference and can only fire while exec below
        // runs, when the menu exists.
        connect(item, &QToolButton::clicked, &menu, [this, m, &menu] {
          SetMode(m.width, m.height, m.depth);
          menu.close();
        });
        col->addWidget(item);
      }
      col->addStretch();
      row->addLayout(col);
    }
    // A QWidgetAction embeds the whole panel as one menu entry, so the depth columns sit side by
    // side instead of forming one long list.
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(holder);
    menu.addAction(action);
    if (columns.empty())
      menu.addAction(LangCaption("Config.Video.NoModes"))->setEnabled(false);
    // The menu opens at the bottom-left corner of the button.
    menu.exec(modeButton_->mapToGlobal(QPoint(0, modeButton_->height())));
  }

  QPushButton* modeButton_ = nullptr;
  TDisplayMode mode_;
};

class TCPSound : public TConfigPageForm {
public:
  TCPSound(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* grid = new QGridLayout(this);
    auto* volume = Group("Config.Sound.VolumeControl");
    Check("Config.Sound.VolumeWave", "Sound.VolumeWave", volume->layout());
    Check("Config.Sound.VolumeMaster", "Sound.VolumeMaster", volume->layout());
    grid->addWidget(volume, 0, 0);
    auto* device = Group("Config.Sound.Device");
    devices_ = new QComboBox(this);
    // Each device name is both the shown text and the item data that gets stored. Without a device
    // source the list stays empty.
    if (host.soundDevices)
      for (const std::string& name : host.soundDevices())
        devices_->addItem(OutsideText(name), QString::fromStdString(name));
    device->layout()->addWidget(devices_);
    binder_.Custom(
        "Sound.OutDevice",
        [this](const std::string& v) {
          // The first device is selected before matching, so a stored device that is no longer
          // listed shows as the first one. The last case-insensitive match wins.
          devices_->setCurrentIndex(devices_->count() > 0 ? 0 : -1);
          for (int i = 0; i < devices_->count(); ++i)
            if (SameText(devices_->itemData(i).toString().toStdString(), v))
              devices_->setCurrentIndex(i);
        },
        [this] { return devices_->currentData().toString().toStdString(); });
    auto* streamRow = new QHBoxLayout;
    streamRow->addWidget(CaptionLabel("Config.Sound.DefaultStream", this));
    auto* stream = new QComboBox(this);
    // The stream is stored as its index, so choosing "1" stores "0".
    stream->addItems({"1", "2", "3"});
    streamRow->addWidget(stream);
    streamRow->addStretch();
    GroupRows(device)->addLayout(streamRow);
    binder_.Index(stream, "Sound.DefaultStream");
    grid->addWidget(device, 1, 0);
    auto* other = Group("Config.Sound.Options");
    Check("Config.Sound.AddSound", "Sound.AddSound", other->layout());
    Check("Config.Sound.Force44", "Sound.Force44", other->layout());
    Check("Config.Sound.Equalizer", "Sound.Equalizer.Enabled", other->layout());
    grid->addWidget(other, 2, 0);
    grid->setRowStretch(3, 1);
  }

  // A device no longer present gives way to the one shown, the first; another device than the
  // stored one needs the file opened again.
  void ApplyValues() override {
    const std::string stored = host_.prefs->GetString("Sound.OutDevice");
    TConfigPageForm::ApplyValues();
    const std::string shown = devices_->currentData().toString().toStdString();
    // Suppose the stored "Old card" is missing. Load shows the first device, the binder sees no
    // change and writes "Old card" back, and this check then stores the first device and asks for
    // a reopen.
    if (!shown.empty() && !SameText(shown, stored)) {
      host_.prefs->SetString("Sound.OutDevice", shown);
      reopen_ = true;
    }
  }

private:
  QComboBox* devices_ = nullptr;
};

class TCPSystem : public TConfigPageForm {
public:
  TCPSystem(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* grid = new QGridLayout(this);
    auto* process = Group("Config.System.Process");
    QCheckBox* high = Check("Config.System.HighPriority", "Core.HighPriority", process->layout());
    Check("Config.System.CPUUsage", "Plugins.CPUUsage.Enabled", process->layout());
    Check("Config.System.ShowExceptions", "App.ShowExceptions", process->layout());
    grid->addWidget(process, 0, 0);
    // The priority changes at once; a refusal is said once and the box keeps what was asked.
    connect(high, &QCheckBox::toggled, this, [this](bool on) {
      // loading_ keeps Load's setChecked from calling the host. A true return from setHighPriority
      // means the change took effect, and nothing more is done.
      if (loading_ || !host_.setHighPriority || host_.setHighPriority(on) || refusalShown_)
        return;
      refusalShown_ = true;
      Log("Config: the system refused to change the process priority");
      // The note is shown once per page; later refusals just return.
      refusal_->show();
    });
    refusal_ = CaptionLabel("Config.System.PriorityRefused", this);
    refusal_->setWordWrap(true);
    refusal_->hide();
    GroupRows(process)->addWidget(refusal_);

    auto* users = Group("Config.System.Users");
    QCheckBox* multi = Check("Config.System.IsMultiUser", "App.IsMultiUser", users->layout());
    auto* kind = new QGroupBox(LangCaption("Config.System.UserPrefs"), this);
    new QVBoxLayout(kind);
    std::vector<QAbstractButton*> kinds =
        Radios({"Config.System.UserPrefs.0", "Config.System.UserPrefs.1"}, "App.UserPrefs", kind->layout());
    GroupRows(users)->addWidget(kind);
    connect(multi, &QCheckBox::toggled, kind, &QWidget::setEnabled);
    multi_ = multi;
    kind_ = kind;
    grid->addWidget(users, 1, 0);

    auto* updates = Group("Config.System.Updates");
    QCheckBox* stable = Check("Config.System.NotifyStable", "Core.NotifyNewVerAvailable", updates->layout());
    QCheckBox* beta = Check("Config.System.NotifyBeta", "Core.NotifyNewBetaVerAvailable", updates->layout());
    connect(stable, &QCheckBox::toggled, beta, &QWidget::setEnabled);
    stable_ = stable;
    beta_ = beta;
    grid->addWidget(updates, 2, 0);
    auto* path = new QLabel(this);
    // The program path is shown selectable and is not bound to any key.
    SetPlainText(path, host.programPath);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setWordWrap(true);
    grid->addWidget(path, 3, 0);
    grid->setRowStretch(4, 1);
  }

  void LoadValues() override {
    loading_ = true;
    // loading_ brackets the base load so that the stored priority value does not reach
    // setHighPriority.
    TConfigPageForm::LoadValues();
    loading_ = false;
    // toggled fires only on a change, so a box loaded into its initial state would leave its
    // dependants out of step; both are set here directly.
    kind_->setEnabled(multi_->isChecked());
    beta_->setEnabled(stable_->isChecked());
  }

  void ApplyValues() override {
    // A change to the CPU usage box needs a restart. restart_ is assigned rather than accumulated,
    // and TfrConfig collects it after ApplyValues.
    restart_ = binder_.Changed("Plugins.CPUUsage.Enabled");
    TConfigPageForm::ApplyValues();
  }

private:
  QLabel* refusal_ = nullptr;
  QCheckBox* multi_ = nullptr;
  QGroupBox* kind_ = nullptr;
  QCheckBox* stable_ = nullptr;
  QCheckBox* beta_ = nullptr;
  bool loading_ = false, refusalShown_ = false;
};

// The tags the information template offers, by group, with their built-in captions.
struct TTagItem {
  const char* tag;
  const char* key; // after "Config.OSD.PopUp."
};
// Each tag is inserted as {TAG}. The key follows "Config.OSD.PopUp." to form the caption's
// language key, so "General.Artist" becomes "Config.OSD.PopUp.General.Artist".
const TTagItem kGeneralTags[] = {
    {"ARTIST", "General.Artist"},     {"TITLE", "General.Title"},       {"FORMAT", "General.Format"},
    {"FILENAME", "General.FileName"}, {"CODECS", "General.Codecs"},     {"DURATION", "General.Duration"},
    {"REMAINS", "General.Remains"},   {"POSITION", "General.Position"}, {"TIME", "General.Time"},
    {"SIZE", "General.Size"},         {"COUNT", "General.Count"},       {"CURRENT", "General.Current"}};
const TTagItem kVideoTags[] = {{"VIDEOCODECDESC", "Video.CodecDesc"},
                               {"VIDEOCODEC", "Video.Codec"},
                               {"VIDEODURATIONTEXT", "Video.DurationText"},
                               {"VIDEODURATION", "Video.Duration"},
                               {"VIDEOWIDTH", "Video.Width"},
                               {"VIDEOHEIGHT", "Video.Height"},
                               {"VIDEOASPECTRATIO", "Video.AspectRatio"},
                               {"VIDEOFPS", "Video.FPS"}};
const TTagItem kAudioTags[] = {{"AUDIOCODECDESC", "Audio.CodecDesc"},       {"AUDIOCODEC", "Audio.Codec"},
                               {"AUDIODURATIONTEXT", "Audio.DurationText"}, {"AUDIODURATION", "Audio.Duration"},
                               {"AUDIOBITRATE", "Audio.Bitrate"},           {"AUDIOFORMAT", "Audio.Format"},
                               {"AUDIOSTREAMSCOUNT", "Audio.StreamsCount"}};

class TCPOSD : public TConfigPageForm {
public:
  TCPOSD(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* grid = new QGridLayout(this);
    auto* kind = Group("Config.OSD.Type");
    Radios({"Config.OSD.Type.0", "Config.OSD.Type.1"}, "OSD.WithVideo", kind->layout());
    auto* bg = new QHBoxLayout;
    std::vector<QAbstractButton*> bgItems = Radios({"Config.OSD.BG.0", "Config.OSD.BG.1"}, "OSD.BG.IsColor", bg);
    auto* bgColour = new TColourSwatch(this);
    bg->addWidget(bgColour);
    bg->addStretch();
    GroupRows(kind)->addLayout(bg);
    binder_.Colour(bgColour, "OSD.BG.Color");
    Check("Config.OSD.AlertMsg", "OSD.Info.AlertMsg", kind->layout());
    Check("Config.OSD.ShowSize", "OSD.ShowSize", kind->layout());
    grid->addWidget(kind, 0, 0);

    auto* info = Group("Config.OSD.Info");
    auto* during = new QHBoxLayout;
    Check("Config.OSD.Info.Show", "OSD.Info.Show", during);
    auto* seconds = new QSpinBox(this);
    // The duration is limited to 1 to 30 seconds, and the spin box clamps a stored value outside
    // that range.
    seconds->setRange(1, 30);
    during->addWidget(seconds);
    during->addWidget(CaptionLabel("Config.OSD.Info.Seconds", this));
    during->addStretch();
    GroupRows(info)->addLayout(during);
    binder_.Number(seconds, "OSD.Info.Duration");
    auto* places = new QGridLayout;
    std::vector<std::string> posKeys;
    for (int i = 0; i < 6; ++i)
      posKeys.push_back("Config.OSD.Pos." + std::to_string(i));
    // Passing nullptr leaves the six buttons unplaced so the grid below can arrange them.
    std::vector<QAbstractButton*> pos = Radios(posKeys, "OSD.Info.Pos", nullptr);
    // Index i goes to row i / 3 and column i % 3; for example, 4 lands in row 1, column 1.
    for (int i = 0; i < 6; ++i)
      places->addWidget(pos[i], i / 3, i % 3);
    GroupRows(info)->addLayout(places);
    auto* infoFont = new TFontSwatch(this);
    GroupRows(info)->addWidget(infoFont);
    // The five keys follow the order that TPrefBinder::Font requires.
    binder_.Font(infoFont, {"OSD.Info.Font.Family", "OSD.Info.Font.Size", "OSD.Info.Font.Bold", "OSD.Info.Font.Charset",
                            "OSD.Info.Font.Color"});
    grid->addWidget(info, 1, 0);

    auto* tmpl = Group("Config.OSD.InfoStr");
    memo_ = new QPlainTextEdit(this);
    memo_->setTabChangesFocus(true);
    // The edit is capped at 90 pixels high, and Tab moves the focus instead of inserting a tab.
    memo_->setMaximumHeight(90);
    auto* memoRow = new QHBoxLayout;
    memoRow->addWidget(memo_, 1);
    auto* buttons = new QVBoxLayout;
    // X clears the template, D writes the default one and < opens the tag menu; the button's text
    // selects the action in TemplateButton.
    for (const char* text : {"X", "D", "<"}) {
      auto* b = new QToolButton(this);
      b->setText(text);
      b->setFixedWidth(28);
      buttons->addWidget(b);
      // The button is captured so the tag menu opens under the one pressed.
      connect(b, &QToolButton::clicked, this, [this, b, t = std::string(text)] { TemplateButton(t, b); });
    }
    buttons->addStretch();
    memoRow->addLayout(buttons);
    GroupRows(tmpl)->addLayout(memoRow);
    binder_.Memo(memo_, "OSD.InfoStr");
    grid->addWidget(tmpl, 2, 0);

    auto* subs = Group("Config.OSD.Subtitles");
    Check("Config.OSD.Subtitles.AutoLoad", "Subtitles.AutoLoad", subs->layout());
    auto* folderRow = new QHBoxLayout;
    QCheckBox* useFolder = Check("Config.OSD.Subtitles.UseFolder", "Subtitles.UseFolder", folderRow);
    auto* folder = new QLineEdit(this);
    auto* browse = new QToolButton(this);
    browse->setText("...");
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);
    GroupRows(subs)->addLayout(folderRow);
    binder_.Text(folder, "Subtitles.Folder");
    // The folder edit and its browse button follow the use-folder box. follow_ reruns this after
    // loading, because toggled does not fire when Load leaves the box unchanged.
    auto follow = [useFolder, folder, browse] {
      folder->setEnabled(useFolder->isChecked());
      browse->setEnabled(useFolder->isChecked());
    };
    connect(useFolder, &QCheckBox::toggled, this, follow);
    connect(browse, &QToolButton::clicked, this, [this, folder] {
      // The chooser starts in the folder currently typed.
      QString chosen = QFileDialog::getExistingDirectory(this, QString(), folder->text());
      if (!chosen.isEmpty())
        folder->setText(chosen.endsWith('/') ? chosen : chosen + '/');
    });
    auto* fpsRow = new QHBoxLayout;
    fpsRow->addWidget(CaptionLabel("Config.OSD.Subtitles.MicroDVD", this));
    Radios({"Config.OSD.Subtitles.MicroDVD.0", "Config.OSD.Subtitles.MicroDVD.1"}, "Subtitles.SetMicroDVDFPS", fpsRow);
    auto* fps = new QLineEdit(this);
    fps->setFixedWidth(72);
    fpsRow->addWidget(fps);
    fpsRow->addStretch();
    GroupRows(subs)->addLayout(fpsRow);
    binder_.Text(fps, "Subtitles.MicroDVDFPS");
    // The sample text is a preference of its own and also drives the subtitle swatch's preview.
    auto* sample = new QLineEdit(this);
    subFont_ = new TFontSwatch(this);
    auto* sampleRow = new QHBoxLayout;
    sampleRow->addWidget(sample, 1);
    GroupRows(subs)->addLayout(sampleRow);
    GroupRows(subs)->addWidget(subFont_);
    GroupRows(subs)->addStretch();
    binder_.Text(sample, "Subtitles.Text");
    // Load's setText fires textChanged too, so a stored sample reaches the swatch.
    connect(sample, &QLineEdit::textChanged, this, [this](const QString& t) { subFont_->SetSample(t.toStdString()); });
    binder_.Font(subFont_,
                 {"Subtitles.Font", "Subtitles.Size", "Subtitles.Bold", "Subtitles.Charset", "Subtitles.Color"});
    grid->addWidget(subs, 0, 1, 3, 1);
    // follow_ adds the background colour to the folder rule: the swatch is enabled only while the
    // second background button is checked.
    follow_ = [follow, bgItems, bgColour] {
      follow();
      bgColour->setEnabled(bgItems[1]->isChecked());
    };
    // Each background button's toggle reruns the whole of follow_, the folder state included.
    for (QAbstractButton* b : bgItems)
      connect(b, &QAbstractButton::toggled, this, [this] { follow_(); });
    grid->setRowStretch(3, 1);
  }

  void LoadValues() override {
    TConfigPageForm::LoadValues();
    // After loading, the dependent controls are set directly, whatever signals the load emitted.
    follow_();
  }

  void ApplyValues() override {
    TConfigPageForm::ApplyValues();
    // The host is told of an OSD change after every apply, whether or not anything on the page
    // changed.
    if (host_.osdChanged)
      host_.osdChanged();
  }

private:
  void TemplateButton(const std::string& which, QToolButton* button) {
    if (which == "X") {
      memo_->clear();
    } else if (which == "D") {
      // D replaces the whole template with the artist and title line.
      memo_->setPlainText("{ARTIST} - {TITLE}");
    } else {
      QMenu menu(this);
      AddTags(menu, "General", kGeneralTags);
      AddTags(menu, "Video", kVideoTags);
      AddTags(menu, "Audio", kAudioTags);
      // The menu runs modally under the button; a chosen tag is inserted at the edit's cursor by
      // its action's handler.
      menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    }
  }

  template <size_t N>
  void AddTags(QMenu& menu, const char* group, const TTagItem (&items)[N]) {
    // The group name serves both as the built-in caption and inside its language key.
    QMenu* sub = menu.addMenu(PlainMenuText(TagCaption(group, std::string("Config.OSD.PopUp.") + group)));
    for (const TTagItem& item : items) {
      QAction* a = sub->addAction(PlainMenuText(TagCaption(item.tag, std::string("Config.OSD.PopUp.") + item.key)));
      // Each handler holds its own copy of the tag; the submenu owns the action, so the connection
      // ends with the menu.
      connect(a, &QAction::triggered, this,
              [this, tag = std::string(item.tag)] { memo_->insertPlainText(QString::fromStdString("{" + tag + "}")); });
    }
  }

  // The language's caption, or the built-in one for the Russian interface or a missing key.
  std::string TagCaption(const char* builtIn, const std::string& key) {
    TLanguageManager* lang = LanguageManager();
    if (!lang || !lang->Has(key) || (host_.prefs && host_.prefs->GetString("FrontEnd.Language") == "Russian"))
      return builtIn;
    return Lang(key);
  }

  QPlainTextEdit* memo_ = nullptr;
  TFontSwatch* subFont_ = nullptr;
  std::function<void()> follow_;
};

} // namespace

// A mode of 1920 by 1080 at depth 32 gives "1920 x 1080, 32 Bits".
std::string DisplayModeText(const TDisplayMode& m) { return Format("%d x %d, %d Bits", m.width, m.height, m.depth); }

std::vector<std::vector<TDisplayMode>> DisplayModeColumns(std::vector<TDisplayMode> modes) {
  // Distinct by size and depth, the refresh rates aside; deepest, widest, tallest first.
  for (TDisplayMode& m : modes)
    m.refresh = 0;
  // %.4d pads each number to four digits, so comparing the strings orders by depth, then width,
  // then height. For example, a 32-bit 1920 by 1080 mode gives "003219201080". This holds while
  // every number has at most four digits.
  auto order = [](const TDisplayMode& m) { return Format("%.4d%.4d%.4d", m.depth, m.width, m.height); };
  std::sort(modes.begin(), modes.end(),
            [&](const TDisplayMode& a, const TDisplayMode& b) { return order(a) > order(b); });
  // With refresh zeroed, modes that differed only in refresh rate become equal neighbours;
  // std::unique keeps one of each, and erase drops the leftover tail.
  modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
  std::vector<std::vector<TDisplayMode>> columns;
  for (const TDisplayMode& m : modes) {
    // Depth leads the sort key, so each depth forms one contiguous run and a new column starts
    // where the depth changes. For example, 32-bit modes fill the first column and 16-bit ones the
    // second.
    if (columns.empty() || columns.back().front().depth != m.depth)
      columns.emplace_back();
    columns.back().push_back(m);
  }
  return columns;
}

std::unique_ptr<TConfigPageForm> CreateMediaPage(int index, TConfigHost& host, QWidget* parent) {
  // Indexes 4 to 7 are this file's pages; any other index gives null.
  switch (index) {
  case 4: return std::make_unique<TCPVideo>(host, parent);
  case 5: return std::make_unique<TCPSound>(host, parent);
  case 6: return std::make_unique<TCPSystem>(host, parent);
  case 7: return std::make_unique<TCPOSD>(host, parent);
  default: return nullptr;
  }
}

} // namespace zv
