/*
 * Builds the audio properties dialog: three stream columns and an equalizer group. Each column has
 * an enable box, a volume slider, a balance slider and a decoder button. The equalizer has three
 * band sliders and a Reset button. Every control is bound by name to one of two model groups:
 * "App.AudioProps", whose names carry the stream index, and "App.Equalizer". Their values
 * therefore move through those models, not through this class. Texts come from Lang and are
 * applied again whenever the dialog becomes the active window.
 */
#include "ui/audio_props_dialog.h"
#include "prefs/pref_read.h"

#include "core/prefs_access.h"
#include "skin/language_manager.h"
#include "skin/plain_text.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zv {

namespace {

// Every slider runs from 0 to 100 with page steps of 10. Vertical ones get a tick every 10 on both
// sides. Horizontal ones, the balance sliders, get one every 50, marking only the two ends and the
// centre.
QSlider* MakeSlider(Qt::Orientation o, QWidget* parent) {
  auto* s = new QSlider(o, parent);
  s->setRange(0, 100);
  s->setPageStep(10);
  s->setTickInterval(o == Qt::Vertical ? 10 : 50);
  s->setTickPosition(o == Qt::Vertical ? QSlider::TicksBothSides : QSlider::TicksBelow);
  return s;
}

// For the fixed scale and band captions; they are centred unless an alignment is given.
QLabel* SmallLabel(const char* text, QWidget* parent, Qt::Alignment align = Qt::AlignCenter) {
  auto* l = new QLabel(parent);
  SetPlainText(l, text);
  l->setAlignment(align);
  return l;
}

} // namespace

TfrAudioProps::TfrAudioProps(TBasicModelManager& models, IPrefs* prefs, QWidget* parent)
    : QDialog(parent), streams_(models, "App.AudioProps"), equalizer_(models, "App.Equalizer") {
  setObjectName("AudioPropsDialog");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QHBoxLayout(this);

  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    columns_[i] = new QGroupBox(this);
    auto* grid = new QGridLayout(columns_[i]);
    enabled_[i] = new QCheckBox(columns_[i]);
    streams_.Bind("Enabled" + n, enabled_[i]);
    grid->addWidget(enabled_[i], 0, 0, 1, 3);
    volume_[i] = MakeSlider(Qt::Vertical, columns_[i]);
    volume_[i]->setMinimumHeight(130);
    streams_.Bind("Volume" + n, volume_[i]);
    grid->addWidget(SmallLabel("100%", columns_[i]), 1, 1);
    grid->addWidget(volume_[i], 2, 1, Qt::AlignHCenter);
    grid->addWidget(SmallLabel("0%", columns_[i]), 3, 1);
    balance_[i] = MakeSlider(Qt::Horizontal, columns_[i]);
    balance_[i]->setMinimumWidth(110);
    streams_.Bind("Balance" + n, balance_[i]);
    grid->addWidget(SmallLabel("L", columns_[i], Qt::AlignRight | Qt::AlignVCenter), 4, 0);
    grid->addWidget(balance_[i], 4, 1);
    grid->addWidget(SmallLabel("R", columns_[i], Qt::AlignLeft | Qt::AlignVCenter), 4, 2);
    decoder_[i] = new QPushButton(columns_[i]);
    streams_.Bind("Decoder" + n, decoder_[i]);
    grid->addWidget(decoder_[i], 5, 0, 1, 3);
    layout->addWidget(columns_[i]);
  }

  eqGroup_ = new QGroupBox(this);
  auto* eq = new QGridLayout(eqGroup_);
  static const char* const kBands[] = {"100 Hz", "600 Hz", "12 KHz"};
  eq->addWidget(SmallLabel("+15 dB", eqGroup_, Qt::AlignRight | Qt::AlignTop), 0, 0);
  eq->addWidget(SmallLabel("0 dB", eqGroup_, Qt::AlignRight | Qt::AlignVCenter), 1, 0);
  eq->addWidget(SmallLabel("-15 dB", eqGroup_, Qt::AlignRight | Qt::AlignBottom), 2, 0);
  for (int i = 0; i < 3; ++i) {
    band_[i] = MakeSlider(Qt::Vertical, eqGroup_);
    band_[i]->setMinimumHeight(150);
    equalizer_.Bind("Band" + std::to_string(i), band_[i]);
    eq->addWidget(band_[i], 0, 1 + i, 3, 1, Qt::AlignHCenter);
    bandLabel_[i] = SmallLabel(kBands[i], eqGroup_);
    eq->addWidget(bandLabel_[i], 3, 1 + i);
  }
  reset_ = new QPushButton(PlainMenuText("Reset"), eqGroup_);
  equalizer_.Bind("Reset", reset_);
  eq->addWidget(reset_, 4, 1, 1, 3);
  layout->addWidget(eqGroup_);

  // Opening the dialog makes the preferred stream the only one heard.
  for (QCheckBox* box : enabled_)
    box->setChecked(false);
  // Only 0, 1 or 2 picks a column. Any other value, or a preferred box that is disabled, falls
  // back to stream 0. When that box is disabled too, every box stays unchecked.
  const int preferred = PrefInt(prefs, "Sound.DefaultStream");
  if (preferred >= 0 && preferred <= 2 && enabled_[preferred]->isEnabled())
    enabled_[preferred]->setChecked(true);
  else if (enabled_[0]->isEnabled())
    enabled_[0]->setChecked(true);
  ApplyTexts();
}

void TfrAudioProps::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Texts are read from Lang again each time the dialog becomes the active window, so a language
  // changed elsewhere shows at the next activation.
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    ApplyTexts();
}

void TfrAudioProps::ApplyTexts() {
  setWindowTitle(OutsideText(Lang("Command.400")));
  for (int i = 0; i < 3; ++i) {
    // Channels are numbered from 1 on screen, though the indices and binding names start at 0.
    enabled_[i]->setText(PlainMenuText(Lang("Audio.Channel") + " " + std::to_string(i + 1)));
    decoder_[i]->setText(PlainMenuText(Lang("Audio.Decoder")));
  }
  eqGroup_->setTitle(PlainMenuText(" " + Lang("Audio.Equalizer") + " "));
}

} // namespace zv
