// The preference pages of the program's modules: file types, keyboard, remote control, the WinAMP
// bridge, the engine's forced filters, global hot keys and AviSynth scripts.
#include "commands/command_center.h"
#include "commands/key_names.h"
#include "core/prefs_access.h"
#include "core/text_util.h"
#include "platform/key_translation.h"
#include "platform/win_irc.h"
#include "prefs/xml_prefs.h"
#include "skin/language_manager.h"
#include "skin/plain_text.h"
#include "ui/config_page.h"
#include "ui/filter_picker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace zv {

namespace {

// Creates a push button captioned through LangCaption with the given key, parents it to owner and
// appends it to the given box layout. It returns the button so the caller can connect its clicked
// signal in the same expression.
QPushButton* Button(const char* key, QWidget* owner, QBoxLayout* into) {
  auto* b = new QPushButton(LangCaption(key), owner);
  into->addWidget(b);
  return b;
}

// A grid that takes every key press while it has the focus: in its key column a press names the
// key into the current row, so it is moved about with the mouse.
class TKeyGrid : public QTableWidget {
public:
  // No cell is ever edited in place, because NoEditTriggers is set. Text reaches a cell only
  // through keyPressEvent or SetCell. Single selection keeps currentRow and currentColumn
  // meaningful for the key and editable checks, and the row height follows the font so key names
  // fit.
  TKeyGrid(int rows, int columns, int keyColumn, QWidget* parent)
      : QTableWidget(rows, columns, parent), keyColumn_(keyColumn) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setAlternatingRowColors(true);
  }
  // Optional gate that is asked with the current row before a key press is written into it. When
  // it is empty, every row of the key column accepts keys. Pages use it to lock header rows.
  std::function<bool(int row)> editable;

protected:
  // Every press is accepted, so even ignored presses never reach parent widgets or shortcuts. Lone
  // modifier presses are dropped, so a combination such as Ctrl+S is named only once S arrives
  // with Ctrl held. Presses outside the key column, or with no current row, are dropped as well.
  // An empty name from KeyEventName leaves the cell unchanged.
  void keyPressEvent(QKeyEvent* e) override {
    e->accept();
    const int key = e->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr || currentColumn() != keyColumn_ || currentRow() < 0)
      return;
    if (editable && !editable(currentRow()))
      return;
    const std::string name = KeyEventName(*e);
    if (!name.empty())
      SetCell(currentRow(), keyColumn_, name);
  }
  bool focusNextPrevChild(bool) override { return false; } // Tab names a key too

public:
  // Stores two forms of the text: OutsideText renders the shown text, and the raw string goes
  // under Qt::UserRole for Cell to return. The item is created on first use, so this works on rows
  // that were just inserted. Passing an empty string clears the cell.
  void SetCell(int row, int column, const std::string& text) {
    QTableWidgetItem* cell = item(row, column);
    if (!cell)
      setItem(row, column, cell = new QTableWidgetItem);
    cell->setText(OutsideText(text));
    cell->setData(Qt::UserRole, QString::fromStdString(text));
  }
  // Returns the raw UserRole string, not the shown text. A cell that was never set yields an empty
  // string, which callers treat as no key.
  std::string Cell(int row, int column) const {
    QTableWidgetItem* cell = item(row, column);
    return cell ? cell->data(Qt::UserRole).toString().toStdString() : std::string();
  }

private:
  // The only column whose cells take key names from presses.
  int keyColumn_;
};

// ---------------------------------------------------------------------------------------------

class TCPFileTypes : public TConfigPageForm {
public:
  // The type list fills the left column across three grid rows. The right column holds the
  // quick-pick buttons, the icon set box and the DVD check. Fill runs last so that, when
  // associations cannot be written, it disables every child widget created before it.
  TCPFileTypes(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* grid = new QGridLayout(this);
    list_ = new QListWidget(this);
    grid->addWidget(list_, 0, 0, 3, 1);
    auto* buttons = new QVBoxLayout;
    // None clears every check. All passes an empty id list, which CheckOnly reads as every
    // checkable line. Video and Sound only add checks to their listed ids and leave other lines as
    // they are.
    connect(Button("Config.None", this, buttons), &QPushButton::clicked, this, [this] { CheckOnly({}, true); });
    connect(Button("Config.All", this, buttons), &QPushButton::clicked, this, [this] { CheckOnly({}, false); });
    connect(Button("Config.Video", this, buttons), &QPushButton::clicked, this, [this] {
      CheckOnly({"ZVP", "ASX", "ASF", "AVI", "DIVX", "MKV", "MPE", "MPG", "MPEG", "OGM", "WMV", "MP4"}, false);
    });
    connect(Button("Config.Sound", this, buttons), &QPushButton::clicked, this, [this] {
      CheckOnly({"ZVP", "M3U", "PLS", "MID", "MKA", "MP3", "OGG", "WAV"}, false);
    });
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1);
    auto* iconBox = Group("Config.FileTypes.Icons");
    icons_ = new QComboBox(this);
    // Each *.xml file in the Icons folder beside the program is one icon set. Item text and data
    // are the file name without its last four characters, so "Classic.xml" becomes "Classic".
    QStringList sets = QDir(QString::fromStdString(host.exeDir + "Icons")).entryList({"*.xml"}, QDir::Files);
    for (const QString& set : sets)
      icons_->addItem(OutsideText(set.left(set.size() - 4).toStdString()), set.left(set.size() - 4));
    iconBox->layout()->addWidget(icons_);
    grid->addWidget(iconBox, 1, 1);
    dvd_ = new QCheckBox(LangCaption("Config.FileTypes.DVD"), this);
    grid->addWidget(dvd_, 2, 1);
    binder_.Choice(icons_, "FileTypes.Icons");
    Fill();
  }

  // The base class first writes the bound values, such as the icon set. Nothing else is written
  // when the host gives no integrator or Fill found associations read-only. Only checkable lines
  // are sent, which skips the group headers. Each type is associated or released by its check,
  // then the DVD setting is written, and the shell is notified once at the end.
  void ApplyValues() override {
    TConfigPageForm::ApplyValues();
    if (!host_.fileTypes || !enabled_)
      return;
    // A fresh integrator is taken from the host for each use; the page keeps none of its state.
    TExplorerIntegrator types = host_.fileTypes();
    for (int i = 0; i < list_->count(); ++i) {
      QListWidgetItem* item = list_->item(i);
      if (item->flags() & Qt::ItemIsUserCheckable)
        types.Associate(item->data(Qt::UserRole).toString().toStdString(), item->checkState() == Qt::Checked);
    }
    types.SetDVDAssociation(dvd_->isChecked());
    types.NotifyShell();
  }

private:
  // Builds three groups (playlists, video, sound). Each group is a disabled header line followed
  // by that group's ids sorted with CompareText. Every line shows "id - description" and keeps the
  // bare id as data for ApplyValues and CheckOnly.
  void Fill() {
    // Without an integrator the list stays empty and enabled_ stays false, so ApplyValues writes
    // nothing.
    if (!host_.fileTypes)
      return;
    TExplorerIntegrator types = host_.fileTypes();
    static const char* const kGroups[3][2] = {
        {"P", "------- PlayLists -------"}, {"V", "------- Video -------"}, {"A", "------- Sound -------"}};
    for (const auto& [letter, header] : kGroups) {
      auto* head = new QListWidgetItem(header, list_);
      head->setFlags(Qt::NoItemFlags);
      std::vector<std::string> ids = types.TypeList(letter);
      std::sort(ids.begin(), ids.end(),
                [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
      for (const std::string& id : ids) {
        auto* item = new QListWidgetItem(OutsideText(id + " - " + types.TypeDescription(id)), list_);
        item->setData(Qt::UserRole, QString::fromStdString(id));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(types.IsAssociated(id) ? Qt::Checked : Qt::Unchecked);
      }
    }
    dvd_->setChecked(types.IsDVDAssociated());
    // When the integrator cannot write associations, every child widget is disabled, including the
    // buttons and the icon box. enabled_ then also stops ApplyValues.
    enabled_ = types.CanWriteAssociations();
    for (QWidget* w : findChildren<QWidget*>())
      w->setEnabled(enabled_);
  }

  // Checks the listed ids (all enabled lines when none are listed), or clears every check.
  void CheckOnly(const std::vector<std::string>& ids, bool clear) {
    for (int i = 0; i < list_->count(); ++i) {
      QListWidgetItem* item = list_->item(i);
      // Header lines are not checkable and are skipped. Ids found in both preset lists, such as
      // ZVP, are simply checked again, so pressing Video then Sound leaves the union checked.
      if (!(item->flags() & Qt::ItemIsUserCheckable))
        continue;
      const std::string id = item->data(Qt::UserRole).toString().toStdString();
      if (clear)
        item->setCheckState(Qt::Unchecked);
      else if (ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end())
        item->setCheckState(Qt::Checked);
    }
  }

  QListWidget* list_ = nullptr;
  QComboBox* icons_ = nullptr;
  QCheckBox* dvd_ = nullptr;
  // True only when Fill found an integrator able to write associations.
  bool enabled_ = false;
};

class TCPKeyboard : public TConfigPageForm {
public:
  // Column 0 names the command. Column 1 takes keyboard keys through TKeyGrid's key column. Column
  // 2 holds remote buttons, which arrive only through captureHook or are cleared by the Clear
  // button.
  TCPKeyboard(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* layout = new QVBoxLayout(this);
    grid_ = new TKeyGrid(0, 3, 1, this);
    grid_->setHorizontalHeaderLabels({"", LangCaption("Config.Keyboard"), "WinLIRC"});
    grid_->setColumnWidth(0, 180);
    grid_->setColumnWidth(1, 134);
    grid_->setColumnWidth(2, 85);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Header rows carry code 0 in codes_, so header rows and out-of-range rows refuse key presses,
    // clearing and remote capture.
    grid_->editable = [this](int row) { return row >= 0 && row < static_cast<int>(codes_.size()) && codes_[row] > 0; };
    layout->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    // Clears whichever of the key or button cell is current on a command row; the name column is
    // left alone.
    connect(Button("Config.Keyboard.Clear", this, buttons), &QPushButton::clicked, this, [this] {
      const int row = grid_->currentRow(), col = grid_->currentColumn();
      if (grid_->editable(row) && col >= 1)
        grid_->SetCell(row, col, "");
    });
    // ClearAll, Default and the presets change the command center at once, and Fill then rereads
    // it. These changes reach prefs only through ApplyValues; Closing reloads prefs and so drops
    // them.
    connect(Button("Config.Keyboard.ClearAll", this, buttons), &QPushButton::clicked, this, [this] {
      if (host_.commands)
        host_.commands->ClearAll();
      Fill();
    });
    connect(Button("Config.Keyboard.Default", this, buttons), &QPushButton::clicked, this, [this] {
      if (host_.commands)
        host_.commands->LoadDefaults();
      Fill();
    });
    QPushButton* custom = Button("Config.Keyboard.Custom", this, buttons);
    connect(custom, &QPushButton::clicked, this, [this, custom] {
      QMenu menu(this);
      // The preset menu is rebuilt from PresetNames on every click and opened just below the
      // button. exec blocks until the user picks a preset or dismisses the menu.
      for (const std::string& name : TCommandCenter::PresetNames())
        connect(menu.addAction(PlainMenuText(name)), &QAction::triggered, this, [this, name] {
          if (host_.commands)
            host_.commands->LoadPreset(name);
          Fill();
        });
      menu.exec(custom->mapToGlobal(QPoint(0, custom->height())));
    });
    buttons->addStretch();
    layout->addLayout(buttons);
    // Remote buttons pressed while the grid has the focus and its button column is current are
    // named into the row instead of acting.
    if (host.commands)
      host.commands->captureHook = [this](const std::string& button) {
        // Returning false lets the remote button act normally whenever the grid is not waiting for
        // a button on a command row.
        if (!grid_->hasFocus() || grid_->currentColumn() != 2 || !grid_->editable(grid_->currentRow()))
          return false;
        grid_->SetCell(grid_->currentRow(), 2, button);
        return true;
      };
  }

  // Clears the hook so the command center stops calling into a page that no longer exists.
  ~TCPKeyboard() override {
    if (host_.commands)
      host_.commands->captureHook = nullptr;
  }

  void LoadValues() override { Fill(); }

  // Writes back the key and button of every command row, skipping header rows by their code 0,
  // then saves the whole command table to prefs.
  void ApplyValues() override {
    if (!host_.commands)
      return;
    for (size_t row = 0; row < codes_.size(); ++row)
      if (codes_[row] > 0)
        host_.commands->Define(codes_[row], grid_->Cell(static_cast<int>(row), 1),
                               grid_->Cell(static_cast<int>(row), 2));
    host_.commands->SaveToPrefs();
  }

  // Presets, defaults and edits that were not applied are dropped with the page.
  void Closing() override {
    if (host_.commands) {
      // The hook is cleared before the reload, so no remote press is captured while the page goes
      // away.
      host_.commands->captureHook = nullptr;
      host_.commands->LoadFromPrefs();
    }
  }

  TKeyGrid* Grid() const { return grid_; }

private:
  // Rebuilds from scratch. codes_ and the rows are cleared together so that codes_[row] always
  // matches grid row row. Each category adds a bold header row with code 0 and locked filler
  // cells, then one row per command with codes first to first+count-1. For example, first 100 with
  // count 3 gives the codes 0, 100, 101, 102.
  void Fill() {
    codes_.clear();
    grid_->setRowCount(0);
    if (!host_.commands)
      return;
    const std::vector<TCommandCategory>& cats = TCommandCenter::Categories();
    for (size_t c = 0; c < cats.size(); ++c) {
      codes_.push_back(0);
      const int row = grid_->rowCount();
      grid_->insertRow(row);
      auto* head = new QTableWidgetItem(OutsideText("* " + TCommandCenter::CategoryName(static_cast<int>(c))));
      QFont bold = head->font();
      bold.setBold(true);
      head->setFont(bold);
      head->setFlags(Qt::ItemIsEnabled);
      grid_->setItem(row, 0, head);
      for (int col = 1; col < 3; ++col) {
        auto* filler = new QTableWidgetItem;
        filler->setFlags(Qt::ItemIsEnabled);
        filler->setBackground(palette().button());
        grid_->setItem(row, col, filler);
      }
      grid_->setSpan(row, 0, 1, 1);
      for (int i = 0; i < cats[c].count; ++i) {
        const int code = cats[c].first + i;
        codes_.push_back(code);
        const int r = grid_->rowCount();
        grid_->insertRow(r);
        auto* name = new QTableWidgetItem(OutsideText(TCommandCenter::CommandName(code)));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid_->setItem(r, 0, name);
        grid_->SetCell(r, 1, host_.commands->GetKey(code));
        grid_->SetCell(r, 2, host_.commands->GetButton(code));
      }
    }
  }

  TKeyGrid* grid_ = nullptr;
  std::vector<int> codes_; // per row; 0 for a category's header
};

// The client's three states as small pictures: grey, amber and green lights.
QPixmap StatePicture(int state) {
  // state indexes the three colours, so it must be 0, 1 or 2. Each light is an antialiased
  // 12-pixel circle on a transparent 16x16 pixmap, outlined in a darker shade (darker(130)) of its
  // fill.
  static const QColor kColours[] = {QColor(0x9A, 0xA0, 0xA6), QColor(0xE8, 0xA3, 0x17), QColor(0x2E, 0x9E, 0x5B)};
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kColours[state].darker(130), 1));
  p.setBrush(kColours[state]);
  p.drawEllipse(QRectF(2, 2, 12, 12));
  return picture;
}

class TCPWinLIRC : public TConfigPageForm {
public:
  // Builds the state group (light, text, start and stop buttons, server path), the server
  // parameters, the option checks and the two sliders. A timer then keeps the light in step with
  // the client.
  TCPWinLIRC(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* grid = new QGridLayout(this);
    auto* state = Group("Config.WIRC.State");
    auto* stateRow = new QHBoxLayout;
    statePicture_ = new QLabel(this);
    stateText_ = CaptionLabel("Config.WIRC.Offline", this);
    stateRow->addWidget(statePicture_);
    stateRow->addWidget(stateText_, 1);
    connect(Button("Config.WIRC.Start", this, stateRow), &QPushButton::clicked, this, [this] {
      if (TWinIRC* r = Remote())
        r->StartServer();
    });
    connect(Button("COnfig.WIRC.Stop", this, stateRow), &QPushButton::clicked, this, [this] {
      if (TWinIRC* r = Remote())
        r->StopServer();
    });
    GroupRows(state)->addLayout(stateRow);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(CaptionLabel("Config.WIRC.LabelPath", this));
    auto* path = new QLineEdit(this);
    pathRow->addWidget(path, 1);
    auto* browse = new QPushButton("...", this);
    browse->setFixedWidth(32);
    pathRow->addWidget(browse);
    GroupRows(state)->addLayout(pathRow);
    binder_.Text(path, "Modules.WinLIRC.Server.Path");
    // Browsing starts at the entered path if it exists, otherwise at the WinLIRC folder beside the
    // program. Cancelling the dialog leaves the path unchanged.
    connect(browse, &QPushButton::clicked, this, [this, path] {
      QString start = path->text();
      if (start.isEmpty() || !QFileInfo::exists(start))
        start = QString::fromStdString(host_.exeDir + "WinLIRC");
      const QString chosen = QFileDialog::getOpenFileName(this, QString(), start);
      if (!chosen.isEmpty())
        path->setText(chosen);
    });
    grid->addWidget(state, 0, 0, 1, 2);

    auto* server = Group("Config.WIRC.Parametrs");
    auto* form = new QGridLayout;
    form->addWidget(CaptionLabel("Config.WIRC.Server", this), 0, 0);
    auto* address = new QLineEdit(this);
    form->addWidget(address, 0, 1);
    form->addWidget(CaptionLabel("Config.WIRC.Port", this), 1, 0);
    auto* port = new QLineEdit(this);
    port->setMaximumWidth(80);
    form->addWidget(port, 1, 1, Qt::AlignLeft);
    GroupRows(server)->addLayout(form);
    binder_.Text(address, "Modules.WinLIRC.Server");
    binder_.Text(port, "Modules.WinLIRC.Port");
    grid->addWidget(server, 1, 0);

    auto* options = Group("Config.WIRC.Options");
    QCheckBox* enabled = Check("Config.WIRC.Enable", "Modules.WinLIRC.Enabled", options->layout());
    QCheckBox* delay = Check("Config.WIRC.Delay", "Modules.WinLIRC.RepeatDelay", options->layout());
    Check("Config.WIRC.Sound", "Modules.WinLIRC.Sound.Enabled", options->layout());
    Check("Config.WIRC.AutoLoad", "Modules.WinLIRC.AutoLoad", options->layout());
    Check("Config.WIRC.AutoStop", "Modules.WinLIRC.AutoStop", options->layout());
    Check("Config.WIRC.ShowUnhandled", "Modules.WinLIRC.ShowUnhandled", options->layout());
    grid->addWidget(options, 1, 1, 2, 1);

    auto* sliders = new QGroupBox(this);
    auto* sl = new QGridLayout(sliders);
    auto* loudnessText = new QLabel(this);
    SetPlainText(loudnessText, " " + Lang("Config.WIRC.ClickLoudness") + " ");
    sl->addWidget(loudnessText, 0, 0);
    auto* loudness = new QSlider(Qt::Horizontal, this);
    loudness->setRange(0, 100);
    sl->addWidget(loudness, 0, 1);
    sl->addWidget(CaptionLabel("Config.WIRC.RepeatDelay", this), 1, 0);
    auto* skip = new QSlider(Qt::Horizontal, this);
    skip->setRange(50, 57);
    sl->addWidget(skip, 1, 1);
    binder_.Number(loudness, "Modules.WinLIRC.Sound.Volume");
    binder_.Number(skip, "Modules.WinLIRC.RepeatDelayValue");
    // The repeat delay slider is usable only while the delay box is checked. This connection
    // covers user toggles, and LoadValues covers loading, since toggled fires only on a change.
    connect(delay, &QCheckBox::toggled, skip, &QWidget::setEnabled);
    delay_ = delay;
    skip_ = skip;
    grid->addWidget(sliders, 2, 0);
    grid->setRowStretch(3, 1);
    // The client follows the enable box at once.
    connect(enabled, &QCheckBox::toggled, this, [this](bool on) {
      // loading_ stops values loaded from prefs from switching the client; only user toggles reach
      // it.
      if (TWinIRC* r = Remote(); r && !loading_)
        r->SetEnabled(on);
    });
    // Polls every 300 ms; ShowState repaints only when the shown state differs.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { ShowState(); });
    timer->start(300);
    ShowState();
  }

  // loading_ is held around the base load so the enable handler ignores the loaded value. The
  // slider is then re-synced with the delay box.
  void LoadValues() override {
    loading_ = true;
    TConfigPageForm::LoadValues();
    loading_ = false;
    skip_->setEnabled(delay_->isChecked());
  }

private:
  // The host may lack the callback or return null; every caller treats both as no client.
  TWinIRC* Remote() { return host_.remote ? host_.remote() : nullptr; }

  // No client, or any state other than Connecting or Connected, shows 0. Connecting shows 1 and
  // Connected shows 2. shownState_ starts at -1, so the first call always paints.
  void ShowState() {
    TWinIRC* r = Remote();
    const int state = !r                                          ? 0
                      : r->State() == TWinIRC::TState::Connected  ? 2
                      : r->State() == TWinIRC::TState::Connecting ? 1
                                                                  : 0;
    if (state == shownState_)
      return;
    shownState_ = state;
    statePicture_->setPixmap(StatePicture(state));
    // These texts are fixed strings, not taken through Lang.
    static const char* const kTexts[] = {"Disconnected", "Connecting", "Connected"};
    SetPlainText(stateText_, kTexts[state]);
  }

  QLabel* statePicture_ = nullptr;
  QLabel* stateText_ = nullptr;
  QCheckBox* delay_ = nullptr;
  QSlider* skip_ = nullptr;
  int shownState_ = -1;
  bool loading_ = false;
};

class TCPWinAMP : public TConfigPageForm {
public:
  // Plugin names appear in the order the host gives them. A double click passes the row index to
  // configurePlugin, so that order must match the host's plugin indices. Afterwards the page's
  // window is raised and activated again.
  TCPWinAMP(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* plugins = new QListWidget(this);
    if (host.pluginNames)
      for (const std::string& name : host.pluginNames())
        new QListWidgetItem(OutsideText(name), plugins);
    layout->addWidget(plugins, 1);
    connect(plugins, &QListWidget::itemDoubleClicked, this, [this, plugins](QListWidgetItem* item) {
      if (host_.configurePlugin)
        host_.configurePlugin(plugins->row(item));
      window()->raise();
      window()->activateWindow();
    });
    Check("Config.WinAMP.Emulate", "WinAMP.Emulate", layout);
  }
};

class TCPDirectShow : public TConfigPageForm {
public:
  // Each list line shows a filter's name but keeps the raw entry text under UserRole. That raw
  // text is what the binding saves and what Properties parses.
  TCPDirectShow(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(" " + LangCaption("Config.DirectShow.LoadFilters") + " ", this);
    auto* inner = new QHBoxLayout(group);
    list_ = new QListWidget(this);
    inner->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    connect(Button("Config.DirectShow.Add", this, buttons), &QPushButton::clicked, this, [this] { Add(); });
    connect(Button("Config.DirectShow.Remove", this, buttons), &QPushButton::clicked, this,
            [this] { delete list_->currentItem(); });
    connect(Button("Config.DirectShow.Properties", this, buttons), &QPushButton::clicked, this,
            [this] { Properties(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Properties(); });
    buttons->addStretch();
    inner->addLayout(buttons);
    layout->addWidget(group, 1);
    Check("Config.DirectShow.FastRender", "Modules.DirectShow.FastRender", layout);
    Check("Config.DirectShow.JoinParts", "Modules.DirectShow.JoinParts", layout);
    // Loading clears the list, splits the pref value with SplitList, trims each entry and skips
    // blank ones. Saving joins the stored entries with commas and no spaces, so "a, ,b" loads two
    // lines and is saved back as "a,b".
    binder_.Custom(
        "Modules.DirectShow.ForceFilters",
        [this](const std::string& v) {
          list_->clear();
          for (const std::string& entry : TXMLPrefs::SplitList(v))
            if (!Trim(entry).empty())
              AddEntry(std::string(Trim(entry)));
        },
        [this] {
          std::vector<std::string> items;
          for (int i = 0; i < list_->count(); ++i)
            items.push_back(list_->item(i)->data(Qt::UserRole).toString().toStdString());
          std::string joined;
          for (const std::string& item : items)
            joined += (joined.empty() ? "" : ",") + item;
          return joined;
        });
  }

  QListWidget* List() const { return list_; }

private:
  // An entry that does not parse as a GUID, or whose class gets no name from the host, shows
  // "Unknown" but keeps its text. It is therefore saved back unchanged.
  void AddEntry(const std::string& entry) {
    std::optional<eng::TGuid> cls = eng::TGuid::Parse(entry);
    std::string name = cls && host_.filterName ? host_.filterName(*cls) : std::string();
    auto* item = new QListWidgetItem(cls && !name.empty() ? OutsideText(name) : QString("Unknown"), list_);
    item->setData(Qt::UserRole, QString::fromStdString(entry));
  }

  // The picker lists the host's factories, or none without the callback, and stays on top while
  // the host reports full screen. Cancelling or choosing a null GUID adds nothing; an already
  // listed filter is added again.
  void Add() {
    TfrFilter picker(host_.factories ? host_.factories() : std::vector<eng::TFactoryEntry>{}, this);
    if (host_.fullScreen && host_.fullScreen())
      picker.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (picker.exec() == QDialog::Accepted && !picker.Chosen().IsNull())
      AddEntry(picker.Chosen().ToString());
  }

  // Acts only when there is a current line whose entry parses as a GUID and the host offers a
  // properties callback.
  void Properties() {
    QListWidgetItem* item = list_->currentItem();
    std::optional<eng::TGuid> cls =
        item ? eng::TGuid::Parse(item->data(Qt::UserRole).toString().toStdString()) : std::nullopt;
    if (cls && host_.showClassProperties)
      host_.showClassProperties(*cls, this);
  }

  QListWidget* list_ = nullptr;
};

class TCPGlobalKeys : public TConfigPageForm {
public:
  // Twelve fixed rows, one per code in kCodes. Row r shows key r of the host's key list. The row
  // for code 205 also names command 206.
  TCPGlobalKeys(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* layout = new QVBoxLayout(this);
    static const int kCodes[] = {102, 152, 153, 154, 155, 401, 402, 403, 251, 250, 205, 457};
    grid_ = new TKeyGrid(12, 2, 1, this);
    grid_->setHorizontalHeaderLabels(
        {LangCaption("Config.GlobalKeys.Description"), LangCaption("Config.GlobalKeys.Keys")});
    grid_->setColumnWidth(0, 260);
    grid_->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < 12; ++r) {
      std::string label = Lang("Command." + std::to_string(kCodes[r]));
      if (kCodes[r] == 205)
        label += " / " + Lang("Command.206");
      auto* cell = new QTableWidgetItem(OutsideText(label));
      cell->setFlags(Qt::ItemIsEnabled);
      grid_->setItem(r, 0, cell);
    }
    layout->addWidget(grid_, 1);
    enabled_ = new QCheckBox(LangCaption("Config.GlobalKeys.Enabled"), this);
    layout->addWidget(enabled_);
    // The grid is usable only while global keys are enabled.
    connect(enabled_, &QCheckBox::toggled, grid_, &QWidget::setEnabled);
    Check("Config.GlobalKeys.MMKeys", "Modules.GlobalKeys.MMKeys", layout);
  }

  // Missing keys in a host list shorter than twelve leave rows empty, and extra keys are ignored.
  // The grid's enabled state is set directly because setChecked emits toggled only when the check
  // actually changes.
  void LoadValues() override {
    TConfigPageForm::LoadValues();
    std::vector<std::string> keys = host_.globalKeys ? host_.globalKeys() : std::vector<std::string>{};
    for (int r = 0; r < 12; ++r)
      grid_->SetCell(r, 1, r < static_cast<int>(keys.size()) ? keys[static_cast<size_t>(r)] : std::string());
    enabled_->setChecked(host_.globalKeysEnabled && host_.globalKeysEnabled());
    grid_->setEnabled(enabled_->isChecked());
  }

  // Always sends twelve keys in row order, with empty strings for unset rows.
  void ApplyValues() override {
    std::vector<std::string> keys;
    for (int r = 0; r < 12; ++r)
      keys.push_back(grid_->Cell(r, 1));
    if (host_.setGlobalKeys)
      host_.setGlobalKeys(keys);
    // Switched off and on again, the module registers the new keys.
    if (host_.enableGlobalKeys) {
      // When enabled, the module is switched off and then on; when disabled, it is only switched
      // off.
      if (enabled_->isChecked())
        host_.enableGlobalKeys(false);
      host_.enableGlobalKeys(enabled_->isChecked());
    }
    // Bound values such as the multimedia-keys option are written last, after the keys and enabled
    // state reach the host.
    TConfigPageForm::ApplyValues();
  }

private:
  TKeyGrid* grid_ = nullptr;
  QCheckBox* enabled_ = nullptr;
};

class TCPAviSynth : public TConfigPageForm {
public:
  // Lists the *.avs files of Plugins/AviSynth beside the program, sorted by name ignoring case.
  // The chosen name is bound to prefs and the script text is shown read-only below.
  TCPAviSynth(TConfigHost& host, QWidget* parent) : TConfigPageForm(host, parent) {
    auto* layout = new QVBoxLayout(this);
    Check("Config.AviSynth.Enabled", "Modules.AviSynth.Enabled", layout);
    auto* row = new QHBoxLayout;
    row->addWidget(CaptionLabel("Config.AviSynth.Script", this));
    scripts_ = new QComboBox(this);
    const QString folder = QString::fromStdString(host.exeDir + "Plugins/AviSynth");
    for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
      if (f.endsWith(".avs", Qt::CaseInsensitive))
        scripts_->addItem(OutsideText(f.toStdString()), f);
    row->addWidget(scripts_, 1);
    layout->addLayout(row);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setFont(QFont("monospace"));
    text_->setPlaceholderText(OutsideText(folder.toStdString() + "/*.avs"));
    layout->addWidget(text_, 1);
    // Rereads the file on each selection change. Only the first 64 KiB is read and decoded as
    // UTF-8, and a file that cannot be opened clears the preview.
    connect(scripts_, &QComboBox::currentIndexChanged, this, [this, folder] {
      QFile file(folder + "/" + scripts_->currentData().toString());
      text_->setPlainText(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(64 * 1024)) : QString());
    });
    binder_.Choice(scripts_, "Modules.AviSynth.Script");
  }

private:
  QComboBox* scripts_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
};

} // namespace

// Maps page indexes 8 to 14 to the module pages in the order above; any other index gives nullptr,
// which the caller must handle.
std::unique_ptr<TConfigPageForm> CreateModulePage(int index, TConfigHost& host, QWidget* parent) {
  switch (index) {
  case 8: return std::make_unique<TCPFileTypes>(host, parent);
  case 9: return std::make_unique<TCPKeyboard>(host, parent);
  case 10: return std::make_unique<TCPWinLIRC>(host, parent);
  case 11: return std::make_unique<TCPWinAMP>(host, parent);
  case 12: return std::make_unique<TCPDirectShow>(host, parent);
  case 13: return std::make_unique<TCPGlobalKeys>(host, parent);
  case 14: return std::make_unique<TCPAviSynth>(host, parent);
  default: return nullptr;
  }
}

} // namespace zv
