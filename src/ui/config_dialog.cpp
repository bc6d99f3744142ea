/*
 * Runs the modal preferences dialog: a list of page names with icons on the left and, on the
 * right, the chosen page under a header. A page is built by CreateConfigPage the first time it is
 * selected and kept in pages_ while the dialog is open. FreePages destroys all pages on close or
 * destruction. OK makes every built page apply its values and collects the reopen and restart
 * flags before savePrefs runs. Two 100 ms timers keep the window on top in full screen and tell
 * the host whether the global-keys page is showing.
 */
#include "ui/config_dialog.h"
#include "prefs/pref_read.h"

#include "core/prefs_access.h"
#include "core/session_log.h"
#include "skin/language_manager.h"
#include "skin/plain_text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace zv {

namespace {
constexpr int kIconSize = 24;
// The page whose visibility turns the global keys off, as polled by keysTimer_.
constexpr int kGlobalKeysPage = 13;
} // namespace

QPixmap TfrConfig::PageIcon(int index) {
  // The strip holds the icons side by side, drawn at twice their size for sharp high-density screens.
  static const QImage strip(":/art/ConfigIcons.png");
  // Cells are square, as wide as the strip is high. A missing image, or an index whose cell runs
  // past the strip's width, gives a null pixmap.
  const int cell = strip.height();
  if (strip.isNull() || index < 0 || (index + 1) * cell > strip.width())
    return {};
  QPixmap icon = QPixmap::fromImage(strip.copy(index * cell, 0, cell, cell));
  // The ratio maps the cell down to kIconSize logical pixels; a strip 48 pixels high gives a ratio
  // of 2.
  icon.setDevicePixelRatio(static_cast<qreal>(cell) / kIconSize);
  return icon;
}

TfrConfig::TfrConfig(TConfigHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  TLogScope scope("TfrConfig.Create");
  setWindowTitle(PlainMenuText(Lang("Config")));
  setModal(true);
  resize(860, 600);
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  outer->addLayout(body, 1);

  list_ = new QListWidget(this);
  list_->setIconSize(QSize(kIconSize, kIconSize));
  list_->setFixedWidth(180);
  list_->setSpacing(1);
  for (int i = 0; i < kConfigPageCount; ++i) {
    // The tile keeps its colours on the selection's background.
    QIcon icon;
    icon.addPixmap(PageIcon(i), QIcon::Normal);
    icon.addPixmap(PageIcon(i), QIcon::Selected);
    auto* item = new QListWidgetItem(icon, PlainMenuText(Lang(std::string("Config.") + ConfigPageName(i))), list_);
    // A width of 0 leaves the width to the list; only the row height is fixed.
    item->setSizeHint(QSize(0, kIconSize + 10));
  }
  body->addWidget(list_);

  auto* right = new QVBoxLayout;
  auto* header = new QHBoxLayout;
  headerIcon_ = new QLabel(this);
  headerIcon_->setFixedSize(kIconSize, kIconSize);
  headerText_ = new QLabel(this);
  QFont big = headerText_->font();
  big.setPointSizeF(big.pointSizeF() * 1.35);
  big.setBold(true);
  headerText_->setFont(big);
  header->addWidget(headerIcon_);
  header->addWidget(headerText_, 1);
  right->addLayout(header);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  right->addWidget(line);
  area_ = new QWidget(this);
  auto* areaLayout = new QVBoxLayout(area_);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  wait_ = new QLabel(area_);
  SetPlainText(wait_, Lang("Config.Wait"));
  wait_->setAlignment(Qt::AlignCenter);
  areaLayout->addWidget(wait_);
  right->addWidget(area_, 1);
  body->addLayout(right, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(PlainMenuText(Lang("Config.OK")), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(PlainMenuText(Lang("Config.Cancel")), this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TfrConfig::accept);
  connect(cancel, &QPushButton::clicked, this, &TfrConfig::reject);
  // setCurrentRow at the end of the constructor fires this signal, which builds the first page.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { SelectPage(row); });

  topTimer_ = new QTimer(this);
  topTimer_->setInterval(100);
  connect(topTimer_, &QTimer::timeout, this, [this] { KeepOnTop(); });
  topTimer_->start();
  keysTimer_ = new QTimer(this);
  keysTimer_->setInterval(100);
  connect(keysTimer_, &QTimer::timeout, this, [this] {
    if (suppressGlobalKeys)
      suppressGlobalKeys(shown_ == kGlobalKeysPage);
  });
  keysTimer_->start();

  // The saved page is used only when the key is really stored and in range; otherwise page 0
  // opens.
  int page = PrefInt(host_.prefs, "Config.ActivePage");
  if (page < 0 || page >= kConfigPageCount || !host_.prefs || host_.prefs->GetString("Config.ActivePage").empty())
    page = 0;
  list_->setCurrentRow(page);
}

TfrConfig::~TfrConfig() { FreePages(); }

TConfigPageForm* TfrConfig::Page(int index) const {
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(index)].get() : nullptr;
}

void TfrConfig::SelectPage(int index) {
  // Reselecting the shown page returns at once.
  if (index < 0 || index >= kConfigPageCount || index == shown_)
    return;
  // The list's row change comes back here.
  if (list_->currentRow() != index) {
    // Setting the row emits currentRowChanged, which calls back with the same index and takes the
    // path below.
    list_->setCurrentRow(index);
    return;
  }
  if (TConfigPageForm* old = Page(shown_)) {
    old->hide();
    // The old page leaves the layout but stays in pages_, so its edits survive a switch of page.
    area_->layout()->removeWidget(old);
  }
  headerIcon_->setPixmap(PageIcon(index));
  SetPlainText(headerText_, Lang(std::string("Config.") + ConfigPageName(index)));
  shown_ = index;
  std::unique_ptr<TConfigPageForm>& slot = pages_[static_cast<size_t>(index)];
  if (!slot) {
    // Building a page may take a moment (lists of files, the engine's factories).
    wait_->show();
    // The explicit repaint draws the waiting text before the build blocks the event loop. Before
    // the dialog is shown there is nothing to paint.
    if (isVisible())
      wait_->repaint();
    TLogScope scope("TfrConfig.CreatePage(" + std::string(ConfigPageName(index)) + ")");
    slot = CreateConfigPage(index, host_, area_);
  }
  // If CreateConfigPage returned null, the waiting label stays as the page's content.
  wait_->setVisible(!slot);
  if (slot) {
    area_->layout()->addWidget(slot.get());
    slot->show();
  }
  // The page is stored at once, so it is remembered even when Cancel is pressed.
  if (host_.prefs)
    host_.prefs->SetInt("Config.ActivePage", index);
}

void TfrConfig::accept() {
  TLogScope scope("TfrConfig.Apply");
  // Only built pages apply values; a page never opened leaves its preferences untouched.
  for (std::unique_ptr<TConfigPageForm>& page : pages_)
    if (page) {
      page->ApplyValues();
      // The flags only accumulate, so one page needing a reopen or restart sets it for the whole
      // dialog.
      reopen_ = reopen_ || page->ReopenNeeded();
      restart_ = restart_ || page->RestartNeeded();
    }
  if (savePrefs)
    savePrefs();
  QDialog::accept();
}

void TfrConfig::done(int result) {
  // This runs for both OK and Cancel after the base class hides the dialog. The timers stop and
  // the global keys are turned back on before the pages are freed.
  QDialog::done(result);
  topTimer_->stop();
  keysTimer_->stop();
  if (suppressGlobalKeys)
    suppressGlobalKeys(false);
  FreePages();
}

void TfrConfig::FreePages() {
  for (std::unique_ptr<TConfigPageForm>& page : pages_)
    if (page) {
      // Each page is told it is closing before it is destroyed.
      page->Closing();
      page.reset();
    }
  // With -1 no page counts as shown, so the keys timer no longer sees the global-keys page and any
  // later SelectPage proceeds.
  shown_ = -1;
}

// In full screen the preferences stay above the picture while the program is the active one. A
// platform dialog opened from a page (font, colour, folder) sits above them and is left alone.
void TfrConfig::KeepOnTop() {
  // The check passes only while this dialog is the active modal window; with a child dialog on top
  // it fails and the flag is left as it is.
  if (!isVisible() || QApplication::activeModalWidget() != this)
    return;
  const bool want =
      host_.fullScreen && host_.fullScreen() && QGuiApplication::applicationState() == Qt::ApplicationActive;
  // The native flag changes only on a transition, so the 100 ms tick does nothing in the steady
  // state.
  if (want == onTop_)
    return;
  onTop_ = want;
  // On the native window itself: the widget's own flag would make the window anew (and flicker).
  if (QWindow* native = windowHandle())
    native->setFlag(Qt::WindowStaysOnTopHint, want);
}

} // namespace zv
