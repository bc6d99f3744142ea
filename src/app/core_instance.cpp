// One player per user: handing a command line over to the running one.
#include "app/core.h"
#include "app/core_parts.h"
#include "prefs/pref_read.h"

#include "core/day_clock.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "platform/cpu_meter.h"
#include "platform/desktop_types.h"
#include "playback/direct_show_helper.h"
#include "playback/sound_out.h"
#include "playlist/duration_sniffer.h"

#include <unistd.h>

namespace zv {

// ---------------------------------------------------------------------------------------------
// Single instance

TCore::TStart TCore::CheckForSecondCopy() {
  proxy_ = std::make_unique<TAppProxyWindow>();
  // A folder or a peer that is not the user's own is never talked to: this start then runs as an
  // instance of its own and serves nobody.
  auto runAlone = [](const std::string& why) {
    Log("!Core.CheckForSecondCopy: " + why);
    std::fprintf(stderr, "Zelvar: %s; starting a separate instance\n", why.c_str());
    return TStart::Run;
  };
  // "/INFO" only shows a report: it neither forwards nor serves.
  if (params_.HasSwitch("INFO"))
    return TStart::Run;
  std::string why;
  if (!proxy_->FolderTrusted(&why))
    return runAlone(why);
  TAppProxyWindow::TPeer peer = proxy_->Probe();
  if (peer == TAppProxyWindow::TPeer::Foreign)
    return runAlone("the single-instance socket " + proxy_->SocketPath() + " is served by another user");
  if (peer == TAppProxyWindow::TPeer::Ours && !PrefBool(prefs_.get(), "FrontEnd.MultiInstance") &&
      !params_.HasSwitch("NEW") && !params_.HasSwitch("INFO")) {
    TForwardedLine fwd{std::to_string(LocalDayCountMillis()), CurrentDir(), argv_};
    if (!proxy_->SendToCopy(fwd)) {
      // The files would be lost without a word: say so, and let the caller see it in the status.
      std::fprintf(stderr, "Zelvar: the running instance did not take this command line; nothing was opened\n");
      exitCode_ = 1;
    }
    Log("!Core.CheckForSecondCopy:Halt");
    return TStart::Exit;
  }
  proxy_->SetActive(true);
  return TStart::Run;
}

void TCore::PlayParam() {
  // Command lines from later starts wait while the playlist is being filled.
  if (playlist_ && playlist_->Adding())
    return;
  while (proxy_ && proxy_->HasParams()) {
    TForwardedLine fwd = proxy_->PopParam();
    Log("Core.PlayParam(" + fwd.Text() + ")");
    int64_t arrival = StrToInt64Strict(fwd.time).value_or(0);
    double difference = std::fabs(static_cast<double>(startTime_ - arrival));
    bool joins = TCmdParams::JoinsPreviousStart(startTime_, arrival);
    startTime_ = arrival;
    Log(Format("Diff:%f ms", difference));
    std::vector<std::string> args = std::move(fwd.args);
    if (joins)
      args.push_back("/ADD");
    Log("SetDir:" + fwd.dir);
    Log("ExecCmd:" + TCmdParams::JoinArguments(args));
    ProcessCmdLine(args, fwd.dir);
  }
}

} // namespace zv
