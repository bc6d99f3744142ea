#pragma once

// The window that counts down thirty seconds before the computer is powered off, above all others;
// "Shut down now" ends the count at the next second, Cancel closes it.
#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;

namespace zv {

class TfrShutdown : public QDialog {
public:
  static constexpr int kSeconds = 30;
  explicit TfrShutdown(QWidget* parent = nullptr);

  // Run once when the count reaches 0 (or at once through PowerOffNow); the window then closes.
  std::function<void()> powerOff;
  // One second of the count; the timer calls it.
  void Tick();
  // The power-off command came again while the count runs: no more waiting.
  void PowerOffNow();
  int Count() const { return count_; }
  QString Text() const;

private:
  void Show();
  QLabel* text_;
  QTimer timer_;
  int count_ = kSeconds;
  bool done_ = false;
};

} // namespace zv
