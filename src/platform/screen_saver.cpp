/*
 * Keeps the screen from blanking while a picture plays, in two ways at once: the desktop's
 * org.freedesktop.ScreenSaver service on the session bus, which hands back a cookie to give back
 * later, and the X server's screen saver extension, reached through a library table that may be
 * absent. Inhibit tries both and reports success if either took hold; UnInhibit undoes whichever
 * did, and the destructor calls it. TScreenSaverGuard wraps an inhibitor so that repeated Hold or
 * Release calls reach it only once.
 */
#include "platform/screen_saver.h"

#include "core/session_log.h"
#include "core/shared_library.h"
#include "platform/display.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace zv {

namespace {
// The X server's screen saver extension, loaded when a picture first plays.
#define ZV_SCREENSAVER_FUNCTIONS(X) X(xcb_screensaver_suspend_checked)
ZV_LIBRARY_TABLE(TScreenSaverApi, ScreenSaverApi, "libxcb-screensaver.so.0", ZV_SCREENSAVER_FUNCTIONS)
const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kObjectPath = "/org/freedesktop/ScreenSaver";

} // namespace

TDesktopScreenSaver::TDesktopScreenSaver() = default;

TDesktopScreenSaver::~TDesktopScreenSaver() { UnInhibit(); }

bool TDesktopScreenSaver::Inhibit(const std::string& reason) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A cookie already held means the service inhibits already; asking again would overwrite cookie_
  // and lose the first one.
  if (!haveCookie_ && bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObjectPath, kService, "Inhibit");
    call << QString("Zelvar") << QString::fromStdString(reason);
    // Blocks for at most two seconds, so a hung service cannot stall the caller for long.
    QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      cookie_ = reply.arguments().first().toUInt();
      haveCookie_ = true;
    } else {
      Log("ScreenSaver.Inhibit: " + reply.errorMessage().toStdString());
    }
  }
  // The X suspension is tried whether or not the bus answered; SuspendX returns at once when it is
  // already on.
  SuspendX(true);
  // True when at least one of the two ways holds the screen saver off.
  return haveCookie_ || xSuspended_;
}

void TDesktopScreenSaver::UnInhibit() {
  if (haveCookie_) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObjectPath, kService, "UnInhibit");
    call << cookie_;
    // Without a bus the cookie is still dropped, so a later Inhibit asks afresh.
    if (bus.isConnected())
      bus.call(call, QDBus::Block, 2000);
    haveCookie_ = false;
  }
  SuspendX(false);
}

void TDesktopScreenSaver::SuspendX(bool on) {
  // Already in the asked state, or never suspended when asked to resume: nothing to send.
  if (on == xSuspended_)
    return;
  xcb_connection_t* c = X11Connection();
  if (!c)
    return;
  const TScreenSaverApi* api = ScreenSaverApi();
  if (!api)
    return;
  // The checked form lets xcb_request_check wait for the server's verdict, so a refusal leaves
  // xSuspended_ unchanged.
  xcb_void_cookie_t done = api->xcb_screensaver_suspend_checked(c, on ? 1 : 0);
  if (xcb_generic_error_t* error = xcb_request_check(c, done)) {
    Log("ScreenSaver.Suspend: the X server refused");
    free(error);
    return;
  }
  xSuspended_ = on;
}

void TScreenSaverGuard::Hold() {
  if (held_ || !inhibitor_)
    return;
  // Held only when the inhibitor reports success; otherwise a later Hold tries again.
  held_ = inhibitor_->Inhibit("Playing a video");
}

void TScreenSaverGuard::Release() {
  if (!held_)
    return;
  // held_ is set only after Hold has seen a non-null inhibitor_, so it can be used here without a
  // check.
  inhibitor_->UnInhibit();
  held_ = false;
}

} // namespace zv
