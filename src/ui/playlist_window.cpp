/*
 * Shows the advanced playlist window: a table view over TPlayList through TPlayListModel, a search
 * field, a play-next button, a total-duration label, and menus and tool bars built from named
 * actions. The model keeps its own row count, rows_. Its Refresh reconciles rows_ with the list,
 * announcing inserted or removed rows at the end and then a change to every cell. Changes from the
 * "PlayList" subscription are gathered by a 100 ms single-shot timer into FollowList, while
 * actions triggered by the user flush at once. A tick handler feeds the sniffer with the visible
 * row range. The destructor unregisters both handlers and stores the window's place and size.
 */
#include "ui/playlist_window.h"

#include "skin/plain_text.h"
#include "ui/play_grid_logic.h"

#include "commands/model_manager.h"
#include "core/format.h"
#include "core/prefs_access.h"
#include "core/system_helper.h"
#include "playlist/playlist.h"
#include "ui/main_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zv {

std::array<std::string, 3> PlayListRowTexts(const TPlayList& list, int row) {
  // A row outside the list gives three empty strings.
  if (row < 0 || row >= list.Count())
    return {};
  const TPlayEntry& e = list.Items(row);
  // The number is zero-padded to three digits and followed by a dot, with ">" added for the
  // current entry, e.g. row 4 when current gives "005.>".
  std::string number = Format("%.3d.", row + 1) + (e.Current ? ">" : "");
  return {number, e.Title, EntryDurationText(e.Duration)};
}

std::string TotalDurationText(const TPlayList& list) {
  // An empty list shows zero with a trailing "+".
  if (list.Count() == 0)
    return "00:00:00+";
  int64_t t = list.TotalDuration();
  std::string suffix;
  // A negative total is shown as its magnitude followed by "+".
  if (t < 0) {
    t = -t;
    suffix = "+";
  }
  return FormatTime("{H}:{M}:{S}", t) + suffix;
}

// ---------------------------------------------------------------------------------------------
// The rows

TPlayListModel::TPlayListModel(TPlayList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
  // The model keeps its own count so that Refresh can work out how many rows appeared or vanished
  // since the views last heard.
  rows_ = list_.Count();
}

// A flat table: any valid parent has no children.
int TPlayListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TPlayListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TPlayListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid())
    return {};
  std::array<std::string, 3> texts = PlayListRowTexts(list_, index.row());
  // Columns 0, 1 and 2 show the number, the title and the duration from PlayListRowTexts.
  return OutsideText(texts[static_cast<size_t>(index.column())]);
}

QVariant TPlayListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kCaptions[3] = {"No", "Title", "Time"};
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 2)
    return {};
  return QString(kCaptions[section]);
}

void TPlayListModel::Refresh() {
  int count = list_.Count();
  // Rows are added or removed only at the end, e.g. 10 → 13 inserts rows 10–12, and 13 → 10
  // removes rows 10–12.
  if (count > rows_) {
    beginInsertRows({}, rows_, count - 1);
    rows_ = count;
    endInsertRows();
  } else if (count < rows_) {
    beginRemoveRows({}, count, rows_ - 1);
    rows_ = count;
    endRemoveRows();
  }
  // Every cell is reported changed, since edits such as sorting or moving can change any row
  // without changing the count.
  if (rows_ > 0)
    emit dataChanged(index(0, 0), index(rows_ - 1, 2), {Qt::DisplayRole});
}

// ---------------------------------------------------------------------------------------------
// The list view

TPlayListView::TPlayListView(TPlayList& list, QWidget* parent)
    : QTableView(parent), list_(list), model_(new TPlayListModel(list, this)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setFrameShape(QFrame::NoFrame);
  setWordWrap(false);
  verticalHeader()->hide();
  // The row height is the font height plus 4; VisibleRows divides by this same value.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ApplyColumnWidths();
}

void TPlayListView::ApplyColumnWidths() {
  // 40 and 50 pixels, or what the widest number and time need in this font.
  int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
  int number = std::max(40, fontMetrics().horizontalAdvance("0000.>") + padding);
  int time = std::max(50, fontMetrics().horizontalAdvance(" 00:00:00") + padding);
  setColumnWidth(0, number);
  setColumnWidth(2, time);
  setColumnWidth(1, std::max(0, width() - number - time - 18));
}

void TPlayListView::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  ApplyColumnWidths();
}

void TPlayListView::mouseDoubleClickEvent(QMouseEvent* e) {
  // After the default handling, plays the lowest selected row.
  QTableView::mouseDoubleClickEvent(e);
  std::vector<int> rows = SelectedRows();
  if (!rows.empty())
    list_.PlayIndex(rows.front(), -1);
}

void TPlayListView::keyPressEvent(QKeyEvent* e) {
  // Return and Enter play the lowest selected row and are not passed on to the table.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    std::vector<int> rows = SelectedRows();
    if (!rows.empty())
      list_.PlayIndex(rows.front(), -1);
    return;
  }
  QTableView::keyPressEvent(e);
}

bool TPlayListView::RowSelected(int row) const { return selectionModel()->isRowSelected(row, {}); }

std::vector<int> TPlayListView::SelectedRows() const {
  std::vector<int> rows;
  // Ranges can overlap or arrive out of order; sorting and then unique gives ascending, distinct
  // rows.
  for (const QItemSelectionRange& r : selectionModel()->selection())
    for (int row = r.top(); row <= r.bottom(); ++row)
      rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TPlayListView::SetRowSelected(int row, bool selected) {
  // Rows out of range are ignored.
  if (row < 0 || row >= model_->rowCount())
    return;
  selectionModel()->select(model_->index(row, 0),
                           (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
}

void TPlayListView::SetSelectedRows(const std::vector<int>& rows) {
  // One selection of contiguous ranges: a search over a long list selects in one step.
  QItemSelection selection;
  int last = model_->columnCount() - 1;
  // Groups consecutive rows into ranges, e.g. {2, 3, 4, 7} gives 2–4 and 7–7; this assumes
  // ascending input. A range is skipped when its first row is negative or its last row is past the
  // end.
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
      ++j;
    if (rows[i] >= 0 && rows[j] < model_->rowCount())
      selection.select(model_->index(rows[i], 0), model_->index(rows[j], last));
    i = j + 1;
  }
  // Replaces the whole selection; an empty list of rows clears it.
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TPlayListView::Search(const QString& text) {
  // Matching is case-insensitive because both sides are upper-cased. An empty search text selects
  // nothing, which clears the selection.
  QString wanted = text.toUpper();
  std::vector<int> rows;
  if (!wanted.isEmpty())
    for (int i = 0; i < list_.Count() && i < model_->rowCount(); ++i)
      if (OutsideText(list_.Items(i).Title).toUpper().contains(wanted)) // what the row shows
        rows.push_back(i);
  SetSelectedRows(rows);
  viewport()->update();
}

int TPlayListView::TakeNextSelected() {
  // Takes the lowest selected row and deselects it, so repeated calls walk through the search
  // matches from top to bottom.
  std::vector<int> rows = SelectedRows();
  if (rows.empty())
    return -1;
  SetRowSelected(rows.front(), false);
  return rows.front();
}

void TPlayListView::InvertSelection() {
  // The complement of the current selection.
  std::vector<int> rows;
  for (int i = 0; i < model_->rowCount(); ++i)
    if (!RowSelected(i))
      rows.push_back(i);
  SetSelectedRows(rows);
}

void TPlayListView::RemoveSelected() {
  std::vector<int> rows = SelectedRows();
  // The selection is cleared before deleting, so it never points at rows that have shifted.
  selectionModel()->clearSelection();
  list_.DeleteMany(rows);
  Refresh();
}

void TPlayListView::MoveSelectedDown() {
  int count = model_->rowCount();
  // Nothing happens when the list is empty or the last row is selected, since that row cannot move
  // down.
  if (count == 0 || RowSelected(count - 1))
    return;
  std::vector<int> rows = SelectedRows();
  list_.BeginUpdate();
  // Works from the bottom up, the reverse of MoveSelectedUp, so adjacent selected rows such as 3
  // and 4 both shift by one instead of one passing the other.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    list_.Move(*it + 1, *it);
  list_.EndUpdate();
  // The selection follows the moved rows.
  for (int& r : rows)
    ++r;
  SetSelectedRows(rows);
  Refresh();
}

void TPlayListView::MoveSelectedUp() {
  if (model_->rowCount() == 0 || RowSelected(0))
    return;
  std::vector<int> rows = SelectedRows();
  list_.BeginUpdate();
  for (int r : rows)
    list_.Move(r - 1, r);
  list_.EndUpdate();
  for (int& r : rows)
    --r;
  SetSelectedRows(rows);
  Refresh();
}

int TPlayListView::TopRow() const {
  // rowAt gives -1 when no row lies at the top edge, e.g. in an empty table; that is treated as 0.
  int top = rowAt(0);
  return top < 0 ? 0 : top;
}

int TPlayListView::VisibleRows() const {
  int height = verticalHeader()->defaultSectionSize();
  // The +1 counts a partly visible bottom row, e.g. 400 px at 20 px per row gives 21.
  return height > 0 ? viewport()->height() / height + 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The window

TfrAdvPList::TfrAdvPList(TAdvPListContext context, QWidget* parent)
    : QMainWindow(parent), ctx_(std::move(context)), sniffer_(*ctx_.playlist, ctx_.measure) {
  setWindowTitle("Advanced Playlist");
  setMinimumWidth(240);
  // CreateActions must run before BuildMenus and BuildToolBars, which look the actions up by name.
  // FollowChanges creates refresh_, which every action's slot reads.
  PlaceAsStored();
  BuildListAndSearch();
  CreateActions();
  BuildMenus();
  BuildToolBars();
  view_->setFocus();
  FollowChanges();
}

// Where the window was last, or the middle of the screen the first time.
void TfrAdvPList::PlaceAsStored() {
  std::string pos = ctx_.prefs ? ctx_.prefs->GetString("PlayList.Pos") : std::string();
  if (!pos.empty()) {
    TPoint at = StrToPoint(pos);
    TPoint size = StrToPoint(ctx_.prefs->GetString("PlayList.Size"));
    // A missing size part falls back to 407 × 490; the first opening uses 357 × 490.
    resize(size.x > 0 ? size.x : 407, size.y > 0 ? size.y : 490);
    move(at.x, at.y); // the frame's place, as stored
  } else {
    resize(357, 490);
    // Centred on the primary screen's available area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
}

// The list, and under it the search field, the find button and the total duration.
void TfrAdvPList::BuildListAndSearch() {
  TPlayList& list = *ctx_.playlist;
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* pnList = new QWidget(central);
  pnList->setObjectName("pnList");
  auto* listLayout = new QVBoxLayout(pnList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  view_ = new TPlayListView(list, pnList);
  listLayout->addWidget(view_);
  layout->addWidget(pnList, 1);
  auto* foot = new QHBoxLayout();
  search_ = new QLineEdit(central);
  search_->setObjectName("edSearch");
  // eventFilter takes Return, Enter and Esc away from this field.
  search_->installEventFilter(this);
  find_ = new QToolButton(central);
  find_->setObjectName("sbFind");
  find_->setToolTip("Play next selected");
  find_->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
  total_ = new QLabel(central);
  total_->setObjectName("lbTotalDur");
  foot->addWidget(search_, 1);
  foot->addWidget(find_);
  foot->addWidget(total_);
  layout->addLayout(foot);
  setCentralWidget(central);
  // Every keystroke selects the matches again.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { view_->Search(text); });
  connect(find_, &QToolButton::clicked, this, [this] { PlayNextSelected(); });
}

// The actions of the menus and tool bars.
void TfrAdvPList::CreateActions() {
  TPlayList& list = *ctx_.playlist;
  TfrMain* main = ctx_.main;
  // An empty callback does nothing.
  auto call = [](const std::function<void()>& f) {
    if (f)
      f();
  };
  AddAction("aAddFiles", "Add Files...", [this, call] { call(ctx_.addFiles); });
  AddAction("aAddFolder", "Add Folder...", [this, call] { call(ctx_.addFolder); });
  AddAction("aImport", "Load from file...", [this, call] { call(ctx_.openFiles); });
  AddAction("aExport", "Save to file...", [this, call] { call(ctx_.savePlaylist); });
  AddAction("aSortByTitle", "Sort by title", [&list] { list.SortByTitle(); });
  AddAction("aSortByFileName", "Sort by filename", [&list] { list.SortByFileName(); });
  AddAction("aSortByFullPath", "Sort by full path", [&list] { list.SortByFullPath(); });
  QAction* shuffle = AddAction("aShuffle", "Shuffle", [&list] { list.ToggleShuffle(); });
  shuffle->setCheckable(true);
  // The check mark starts from the list's state; CopyMainState updates it later.
  shuffle->setChecked(list.ShuffleOn());
  AddAction("aReverse", "Reverse", [&list] { list.Reverse(); });
  AddAction("aClear", "Clear playlist", [&list] { list.Clear(); });
  AddAction(
      "aSelectAll", "Select All", [this] { view_->selectAll(); }, QKeySequence("Ctrl+A"));
  AddAction("aSelectNone", "Select None", [this] { view_->clearSelection(); });
  AddAction("aSelectInvert", "Invert Selection", [this] { view_->InvertSelection(); });
  AddAction("aMoveUp", "Move Up", [this] { view_->MoveSelectedUp(); });
  AddAction("aMoveDown", "Move Down", [this] { view_->MoveSelectedDown(); });
  AddAction(
      "aRemove", "Remove selected", [this] { view_->RemoveSelected(); }, QKeySequence(Qt::Key_Delete));
  // Inverting and then removing keeps only the rows that were selected.
  AddAction("aCrop", "Crop selected", [this] {
    view_->InvertSelection();
    view_->RemoveSelected();
  });
  AddAction("aPlay", "Play", [&list] { list.Play(); });
  AddAction("aStop", "Stop", [&list] { list.Stop(); });
  AddAction("aPause", "Pause", [main] {
    if (!main)
      return;
    auto s = main->PlayState();
    // Playing or speed play pauses; any other state plays.
    if (s == TfrMain::TPlayState::Playing || s == TfrMain::TPlayState::SpeedPlay)
      main->ShowPaused();
    else
      main->ShowPlaying();
  });
  AddAction("aNext", "Next", [&list] { list.Next(); });
  AddAction("aPrevious", "Previous", [&list] { list.Previous(); });
  QAction* mute = AddAction("aMute", "", [main] {
    if (main)
      main->ToggleMute();
  });
  mute->setToolTip("Mute");
  mute->setCheckable(true);
  // The icon follows the check state.
  connect(mute, &QAction::toggled, this, [this, mute](bool on) {
    mute->setIcon(style()->standardIcon(on ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
  });
  mute->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
  Action("aPlay")->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  Action("aStop")->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  Action("aPause")->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
  Action("aNext")->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
  Action("aPrevious")->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
  Action("aClear")->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  Action("aAddFiles")->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  Action("aAddFolder")->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
  Action("aMoveUp")->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  Action("aMoveDown")->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
}

void TfrAdvPList::BuildMenus() {
  // Makes a menu holding the named actions in the given order.
  auto menu = [this](const char* title, std::initializer_list<const char*> names) {
    QMenu* m = menuBar()->addMenu(title);
    for (const char* n : names)
      m->addAction(Action(n));
    return m;
  };
  menu("Playback", {"aPlay", "aStop", "aPause", "aNext", "aPrevious"});
  menu("Playlist", {"aClear", "aImport", "aExport"});
  menu("Select", {"aSelectAll", "aSelectNone", "aSelectInvert"});
  QMenu* edit = menu("Edit", {"aAddFiles", "aAddFolder", "aMoveUp", "aMoveDown", "aRemove"});
  QAction* removeAll = edit->addAction("Remove All");
  // Remove All triggers aClear, the same as clearing the playlist.
  connect(removeAll, &QAction::triggered, Action("aClear"), &QAction::trigger);
  edit->addAction(Action("aCrop"));
  menu("Sort", {"aSortByFileName", "aSortByFullPath", "aSortByTitle", "aShuffle", "aReverse"});
}

void TfrAdvPList::BuildToolBars() {
  QToolBar* edits = addToolBar("Edit");
  edits->setMovable(false);
  edits->addAction(Action("aClear"));
  edits->addSeparator();
  edits->addAction(Action("aAddFiles"));
  edits->addAction(Action("aAddFolder"));
  edits->addSeparator();
  edits->addAction(Action("aSortByTitle"));
  edits->addAction(Action("aShuffle"));
  edits->addSeparator();
  edits->addAction(Action("aSelectAll"));
  edits->addAction(Action("aMoveUp"));
  edits->addAction(Action("aMoveDown"));
  // The playback tool bar starts on a new row.
  addToolBarBreak();
  QToolBar* transport = addToolBar("Playback");
  transport->setMovable(false);
  for (const char* n : {"aPrevious", "aStop", "aPlay", "aPause", "aNext"})
    transport->addAction(Action(n));
  transport->addSeparator();
  transport->addAction(Action("aMute"));
  volume_ = new QSlider(Qt::Horizontal, transport);
  volume_->setObjectName("tbVol");
  volume_->setRange(0, 100);
  volume_->setToolTip("Volume");
  volume_->setFocusPolicy(Qt::NoFocus);
  transport->addWidget(volume_);
  connect(volume_, &QSlider::valueChanged, this, [this](int v) {
    // The value is pushed only when it differs, so setting the slider from the main window in
    // CopyMainState sends nothing back.
    if (ctx_.main && ctx_.main->VolumePosition() != v)
      ctx_.main->SetVolumePosition(v);
  });
}

void TfrAdvPList::FollowChanges() {
  // Changes come in bursts (a folder of thousands of files arrives one file at a time): the list
  // and the total follow them at most every 100 ms.
  refresh_ = new QTimer(this);
  refresh_->setSingleShot(true);
  refresh_->setInterval(100);
  connect(refresh_, &QTimer::timeout, this, [this] { FollowList(); });
  if (ctx_.models)
    ctx_.models->Subscribe("PlayList", THandlerKey::Tagged(this, 1), [this] {
      // The first change of a burst starts the timer and later ones leave it running, so the list
      // follows at most 100 ms after a burst begins.
      if (!refresh_->isActive())
        refresh_->start();
    });
  UpdateTotalDuration();
  if (ctx_.tick)
    ctx_.tick->Add(THandlerKey::Tagged(this, 2), [this] { SniffTick(); });
}

TfrAdvPList::~TfrAdvPList() {
  if (ctx_.tick)
    ctx_.tick->Remove(THandlerKey::Tagged(this, 2));
  if (ctx_.models)
    ctx_.models->Unsubscribe("PlayList", THandlerKey::Tagged(this, 1));
  if (ctx_.prefs) {
    // Stores the frame's position and size; PlaceAsStored reads them back.
    ctx_.prefs->SetString("PlayList.Pos", PointToStr({x(), y()}));
    ctx_.prefs->SetString("PlayList.Size", PointToStr({width(), height()}));
  }
}

QAction* TfrAdvPList::AddAction(const std::string& name, const QString& caption, std::function<void()> run,
                                QKeySequence key) {
  auto* a = new QAction(caption, this);
  a->setObjectName(QString::fromStdString(name));
  if (!key.isEmpty()) {
    a->setShortcut(key);
    // The shortcut works only while focus is inside this window.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  // A user's step shows its result at once; only bursts of changes from elsewhere wait.
  connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
    run();
    // Flushes a pending burst at once, so the user's step shows without the 100 ms wait.
    if (refresh_->isActive())
      FollowList();
  });
  addAction(a);
  actions_[name] = a;
  return a;
}

QAction* TfrAdvPList::Action(const std::string& name) const {
  auto it = actions_.find(name);
  // An unknown name gives null.
  return it == actions_.end() ? nullptr : it->second;
}

void TfrAdvPList::FollowList() {
  // Stopping the timer keeps a pending timeout from refreshing a second time.
  refresh_->stop();
  view_->Refresh();
  UpdateTotalDuration();
}

void TfrAdvPList::UpdateTotalDuration() { SetPlainText(total_, TotalDurationText(*ctx_.playlist)); }

void TfrAdvPList::PlayNextSelected() {
  int row = view_->TakeNextSelected();
  if (row == -1)
    return;
  // Makes the row current, then plays it.
  ctx_.playlist->SetCurrent(row);
  ctx_.playlist->Play();
}

void TfrAdvPList::CopyMainState() {
  QAction* shuffle = Action("aShuffle");
  shuffle->setChecked(ctx_.playlist->ShuffleOn());
  if (!ctx_.main)
    return;
  QAction* mute = Action("aMute");
  // Blocks toggled so that the icon slot does not run; the icon is then set by hand.
  QSignalBlocker quiet(mute);
  mute->setChecked(ctx_.main->Muted());
  mute->setIcon(style()->standardIcon(mute->isChecked() ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
  // valueChanged still fires here, but the slot skips it because the value equals the main
  // window's.
  volume_->setValue(ctx_.main->VolumePosition());
}

// Passes whether the window is visible and which rows are on screen.
void TfrAdvPList::SniffTick() { sniffer_.Tick(isVisible(), view_->TopRow(), view_->VisibleRows()); }

void TfrAdvPList::closeEvent(QCloseEvent* e) {
  QMainWindow::closeEvent(e);
  // onClosed is called after the default close handling.
  if (onClosed)
    onClosed();
}

bool TfrAdvPList::eventFilter(QObject* watched, QEvent* e) {
  // Enter in the search box plays the next match; Enter and Esc type nothing there.
  if (watched == search_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Acts on release only, but swallows both press and release so that the field types nothing;
      // Esc is swallowed too.
      if (e->type() == QEvent::KeyRelease)
        PlayNextSelected();
      return true;
    }
    if (k->key() == Qt::Key_Escape)
      return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

} // namespace zv
