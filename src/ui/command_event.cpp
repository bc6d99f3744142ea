/*
 * Carries numbered commands through Qt's event queue. PostCommandEvent wraps a code in a
 * TCommandEvent and posts it, and TQtCommandPoster forwards to its current receiver.
 * TCommandReceiver unwraps the code on the receiver's thread.
 */
#include "ui/command_event.h"

#include "commands/command_codes.h"
#include "core/tsan_annotations.h"

#include <QCoreApplication>

namespace zv {

void PostCommandEvent(QObject* receiver, int code) {
  auto* e = new TCommandEvent(code);
  ZV_TSAN_RELEASE(e); // read on the receiver's thread, by its filters too
  QCoreApplication::postEvent(receiver, e);
}

void TQtCommandPoster::PostCommand(int code) {
  // The QPointer reads null when no receiver is set or the receiver has been destroyed; the
  // command is then dropped.
  if (receiver_)
    PostCommandEvent(receiver_, code);
}

bool TCommandReceiver::event(QEvent* e) {
  if (e->type() != kCommandEventType)
    return QObject::event(e);
  int code = static_cast<TCommandEvent*>(e)->Code();
  // Reserved codes are consumed without running. Returning true marks every command event as
  // handled.
  if (!IsReservedCommand(code) && executor_)
    executor_(code);
  return true;
}

} // namespace zv
