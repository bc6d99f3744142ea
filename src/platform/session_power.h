#pragma once

// The machine's power and the monitor's, as the desktop session offers them: powering off and
// hibernating through systemd-logind on the system bus (asked whether it may first, never forced),
// and the monitor through the X server's DPMS extension.
#include "core/power_control.h"

#include <functional>
#include <memory>
#include <string>

namespace zv {

// What logind answers to "CanPowerOff" and "CanHibernate".
enum class TPowerAnswer { Yes, Challenge, No, NotAvailable, NoService };
TPowerAnswer PowerAnswerOf(const std::string& text);
// Whether the action is asked for at all: "yes", or "challenge" (logind then asks the user for a
// password through the desktop's agent).
inline bool PowerAllowed(TPowerAnswer a) { return a == TPowerAnswer::Yes || a == TPowerAnswer::Challenge; }

// The session's power service, one call at a time on the interface thread with a short timeout.
class ISessionPowerBus {
public:
  virtual ~ISessionPowerBus() = default;
  // "yes", "no", "challenge", "na", or empty when logind does not answer.
  virtual std::string Can(const char* what) = 0;
  // Asks logind to do it (interactive); empty on success, else logind's error.
  virtual std::string Do(const char* what) = 0;
};
std::unique_ptr<ISessionPowerBus> LogindBus();

class TSessionPowerControl : public IPowerControl {
public:
  // `refused` is told, in the user's words, why the machine did not power off or hibernate.
  explicit TSessionPowerControl(std::unique_ptr<ISessionPowerBus> bus = LogindBus(),
                                std::function<void(const std::string&)> refused = nullptr);
  bool Hibernate() override;
  bool PowerOff() override;
  void SetMonitorPower(bool on) override;
  void SetMonitorPowerLater(bool on, int delayMs) override;

private:
  bool Ask(const char* can, const char* what, const char* action);
  std::unique_ptr<ISessionPowerBus> bus_;
  std::function<void(const std::string&)> refused_;
};

} // namespace zv
