#pragma once

// Waiting in tests that have a Qt event loop: the loop runs between two looks at the condition.
#include "test_util.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>

namespace zvtest {

inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return WaitUntil(done, limit, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

// Lets the loop run for a while, for the checks that something does not happen meanwhile.
inline void PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

// Sees the events of one kind that reach an object, before the object does.
class TEventSpy : public QObject {
public:
  TEventSpy(QObject* target, QEvent::Type type, std::function<void(QEvent*)> seen)
      : type_(type), seen_(std::move(seen)) {
    target->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == type_)
      seen_(e);
    return false;
  }

private:
  QEvent::Type type_;
  std::function<void(QEvent*)> seen_;
};

} // namespace zvtest
