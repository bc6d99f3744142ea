/*
 * Powers the machine off or hibernates it through systemd-logind, and switches the monitor through
 * the X server's DPMS extension. Ask first sends logind's Can query and maps the text with
 * PowerAnswerOf; only for "yes" or "challenge" does it ask logind to act. Every outcome is logged,
 * and a refusal goes with its reason to the refused callback. The bus sits behind
 * ISessionPowerBus, so another implementation can take logind's place. The monitor is switched at
 * once, or after a delay on the Qt event loop.
 */
#include "platform/session_power.h"

#include "core/session_log.h"
#include "core/shared_library.h"
#include "platform/display.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QTimer>
#include <xcb/dpms.h>

namespace zv {

// Any text not listed becomes NoService, including the empty string that Can returns when logind
// does not answer.
TPowerAnswer PowerAnswerOf(const std::string& text) {
  if (text == "yes")
    return TPowerAnswer::Yes;
  if (text == "challenge")
    return TPowerAnswer::Challenge;
  if (text == "no")
    return TPowerAnswer::No;
  if (text == "na")
    return TPowerAnswer::NotAvailable;
  return TPowerAnswer::NoService;
}

namespace {

// logind's manager on the system bus; two seconds at most for an answer.
class TLogindBus : public ISessionPowerBus {
public:
  std::string Can(const char* what) override {
    QDBusInterface manager(kService, kPath, kInterface, QDBusConnection::systemBus());
    if (!manager.isValid())
      return {};
    manager.setTimeout(2000);
    // The method name is built from the argument, so "PowerOff" calls CanPowerOff; an error reply
    // or a timeout gives an empty string.
    QDBusReply<QString> reply = manager.call(QString("Can") + what);
    return reply.isValid() ? reply.value().toStdString() : std::string();
  }
  std::string Do(const char* what) override {
    QDBusInterface manager(kService, kPath, kInterface, QDBusConnection::systemBus());
    if (!manager.isValid())
      return "the session manager (systemd-logind) cannot be reached";
    manager.setTimeout(2000);
    QDBusReply<void> reply = manager.call(what, true); // interactive: logind may ask the user
    // Empty on success; otherwise logind's own message, which Ask passes on as the reason.
    return reply.isValid() ? std::string() : reply.error().message().toStdString();
  }

private:
  static constexpr const char* kService = "org.freedesktop.login1";
  static constexpr const char* kPath = "/org/freedesktop/login1";
  static constexpr const char* kInterface = "org.freedesktop.login1.Manager";
};

} // namespace

std::unique_ptr<ISessionPowerBus> LogindBus() { return std::make_unique<TLogindBus>(); }

TSessionPowerControl::TSessionPowerControl(std::unique_ptr<ISessionPowerBus> bus,
                                           std::function<void(const std::string&)> refused)
    : bus_(std::move(bus)), refused_(std::move(refused)) {}

// `can` names the query, `what` the action, and `action` the words for the user. For example,
// PowerOff answered "no" logs "TSystemHelper.PowerOff: this user may not do it" and tells refused
// "The computer was not powered off: this user may not do it.". Returns true only when Do came
// back empty.
bool TSessionPowerControl::Ask(const char* can, const char* what, const char* action) {
  const TPowerAnswer answer = PowerAnswerOf(bus_->Can(can));
  std::string why;
  if (answer == TPowerAnswer::NoService)
    why = "the session manager (systemd-logind) does not answer";
  else if (!PowerAllowed(answer))
    why = answer == TPowerAnswer::No ? "this user may not do it" : "this machine cannot do it";
  else
    why = bus_->Do(what);
  // An empty reason means the request went through, and it is logged as "asked".
  Log(std::string("TSystemHelper.") + what + ": " + (why.empty() ? "asked" : why));
  if (!why.empty() && refused_)
    refused_(std::string("The computer was not ") + action + ": " + why + ".");
  return why.empty();
}

bool TSessionPowerControl::PowerOff() { return Ask("PowerOff", "PowerOff", "powered off"); }

bool TSessionPowerControl::Hibernate() { return Ask("Hibernate", "Hibernate", "hibernated"); }

namespace {
// The X server's power extension, loaded when the monitor is first switched.
#define ZV_DPMS_FUNCTIONS(X) X(xcb_dpms_enable) X(xcb_dpms_force_level)
ZV_LIBRARY_TABLE(TDpmsApi, DpmsApi, "libxcb-dpms.so.0", ZV_DPMS_FUNCTIONS)

void SwitchMonitor(bool on) {
  xcb_connection_t* c = X11Connection();
  if (!c) {
    Log("!TSystemHelper.MonitorPower: no X display");
    return;
  }
  const TDpmsApi* api = DpmsApi();
  // Without the library nothing is switched and no log line is written.
  if (!api)
    return;
  api->xcb_dpms_enable(c); // forcing a level needs DPMS on; the user's timeouts are left as they are
  api->xcb_dpms_force_level(c, on ? XCB_DPMS_DPMS_MODE_ON : XCB_DPMS_DPMS_MODE_OFF);
  // xcb only buffers requests; the flush sends them now. The requests are unchecked, so a refusal
  // by the server is not seen here.
  xcb_flush(c);
  Log(std::string("TSystemHelper.MonitorPower(") + (on ? "1" : "0") + ")");
}
} // namespace

void TSessionPowerControl::SetMonitorPower(bool on) { SwitchMonitor(on); }

// Later, so that the release of the key that asked for it does not wake the monitor at once.
void TSessionPowerControl::SetMonitorPowerLater(bool on, int delayMs) {
  // The application object is the timer's context, so the call is dropped if that object is gone
  // first; `on` is captured by value because the caller has returned by then.
  QTimer::singleShot(delayMs, qApp, [on] { SwitchMonitor(on); });
}

} // namespace zv
