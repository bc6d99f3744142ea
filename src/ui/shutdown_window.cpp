/*
 * Counts down from kSeconds once a second, redrawing the warning with the seconds left and raising
 * and activating the window on each tick. At zero it powers off through the powerOff callback and
 * accepts. The timer drives Tick and Tick calls PowerOffNow, while done_ makes that final step run
 * once even if a tick and an outside PowerOffNow call both arrive.
 */
#include "ui/shutdown_window.h"

#include "core/format.h"
#include "core/language.h"
#include "skin/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

TfrShutdown::TfrShutdown(QWidget* parent) : QDialog(parent) {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowTitle(OutsideText(Lang("Command.454")));
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::PlainText);
  text_->setMinimumWidth(320);
  auto* now = new QPushButton(PlainMenuText(Lang("Shutdown.Shutdown")), this);
  auto* cancel = new QPushButton(PlainMenuText(Lang("Common.Cancel")), this);
  cancel->setDefault(true); // Enter must not power the machine off
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(now);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addLayout(buttons);
  // Zeroing the count leaves the power-off to the next Tick, which sees 0, skips the decrement and
  // calls PowerOffNow.
  connect(now, &QPushButton::clicked, this, [this] { count_ = 0; });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start(1000);
  Show();
}

QString TfrShutdown::Text() const { return text_->text(); }

void TfrShutdown::Show() { text_->setText(OutsideText(Format(Lang("Shutdown.Warning"), count_))); }

void TfrShutdown::Tick() {
  if (done_)
    return;
  if (count_ > 0)
    --count_;
  Show();
  raise();
  activateWindow();
  if (count_ == 0)
    PowerOffNow();
}

void TfrShutdown::PowerOffNow() {
  if (done_)
    return;
  done_ = true;
  timer_.stop();
  if (powerOff)
    powerOff();
  accept();
}

} // namespace zv
