/*
 * Turns the remote-control daemon's line protocol into button presses. TRemoteLines cuts the
 * socket's bytes into lines, RemoteButton takes the button out of each line and drops early
 * repeats, and TWinIRC runs the connection from a one-second timer while it is enabled, moving
 * between Idle, Connecting and Connected as the channel reports. The daemon can also be started
 * here as a detached process whose id is kept, so that StopServer ends only that process.
 */
#include "platform/win_irc.h"
#include "prefs/pref_read.h"

#include "core/session_log.h"
#include "core/text_util.h"
#include "skin/language_manager.h"

#include "platform/socket_channel.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <unistd.h>

namespace zv {

namespace {
constexpr size_t kLongestLine = 4096;

// The fields of a report, single spaces between them.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> out = SplitString(line, ' ');
  std::erase_if(out, [](const std::string& f) { return f.empty(); });
  return out;
}
} // namespace

std::optional<std::string> RemoteButton(std::string_view line, const TRepeatRule& rule) {
  const std::vector<std::string> f = Fields(line);
  if (f.size() < 3)
    return std::nullopt;
  const std::string& repeat = f[1];
  // Bounds the last skipped repeat digit to '2'…'9'. With a value of 52 the highest digit is '4',
  // so repeats "01" to "04" are skipped while "00" (the press itself) and "05" onward pass; any
  // value above 57 acts as 57.
  const char highest = static_cast<char>(std::clamp(rule.repeatDelayValue, 50, 57));
  const bool early = repeat.size() >= 2 && repeat[0] == '0' && repeat[1] >= '1' && repeat[1] <= highest;
  if (rule.repeatDelay && early)
    return std::nullopt;
  return f[2];
}

std::vector<std::string> TRemoteLines::Feed(std::string_view bytes) {
  std::vector<std::string> out;
  for (char c : bytes) {
    if (c != '\n' && c != '\r') {
      if (overlong_)
        continue;
      // Once 4096 characters are gathered, the next one marks the line overlong and empties it, so
      // the whole line is dropped at its end rather than cut.
      if (pending_.size() >= kLongestLine) {
        overlong_ = true;
        pending_.clear();
        continue;
      }
      pending_ += c;
      continue;
    }
    // CR and LF each end a line, so a CRLF pair gives the line and then an empty one, which is
    // skipped.
    const bool dropped = overlong_;
    overlong_ = false;
    std::string line(Trim(pending_));
    pending_.clear();
    if (dropped || line.empty())
      continue;
    // Lines from BEGIN through END are a reply to a command, not a key report, and are swallowed;
    // a reply still open at the end of a read stays open for the next.
    if (line == "BEGIN") {
      inReply_ = true;
      continue;
    }
    if (inReply_) {
      inReply_ = line != "END";
      continue;
    }
    out.push_back(std::move(line));
  }
  return out;
}

TWinIRC::TWinIRC(TWinIRCHost host, QObject* parent) : QObject(parent), host_(std::move(host)) {
  socket_ = new TSocketChannel(this);
  retry_ = new QTimer(this);
  retry_->setInterval(1000);
  // A tick only connects from Idle, so an attempt in progress or a live connection is left alone.
  connect(retry_, &QTimer::timeout, this, [this] {
    if (state_ == TState::Idle && PrefBool(host_.prefs, "Modules.WinLIRC.Enabled"))
      Connect();
  });
  socket_->onConnected = [this] {
    state_ = TState::Connected;
    // Starts cutting lines afresh so bytes left from an earlier connection do not join the first
    // line of this one.
    lines_ = TRemoteLines();
    if (host_.osd)
      host_.osd(Lang("OSD.WIRC.Connected"));
  };
  // Silent: the next tick tries again.
  socket_->onClosed = [this] { state_ = TState::Idle; };
  socket_->onData = [this](std::string_view bytes) {
    for (const std::string& line : lines_.Feed(bytes))
      Handle(line);
  };
}

TWinIRC::~TWinIRC() { SetEnabled(false); }

void TWinIRC::SetEnabled(bool enabled) {
  if (enabled) {
    retry_->start();
    return;
  }
  retry_->stop();
  socket_->Abort();
  state_ = TState::Idle;
}

void TWinIRC::Connect() {
  if (state_ != TState::Idle)
    return;
  const std::string address = PrefText(host_.prefs, "Modules.WinLIRC.Server");
  const int port = PrefInt(host_.prefs, "Modules.WinLIRC.Port");
  sockaddr_storage checked;
  socklen_t length = 0;
  // A host name or a bad port is logged and nothing is started; the timer tries again on its next
  // tick.
  if (!NumericSocketAddress(address, port, checked, length)) {
    Log("WinLIRC: no such server address " + address);
    return;
  }
  // A refusal that comes at once leaves the client idle.
  if (socket_->ConnectTcp(address, port))
    state_ = TState::Connecting;
}

void TWinIRC::Handle(const std::string& line) {
  TRepeatRule rule;
  // The preferences are read for each line, so a change applies from the next report.
  rule.repeatDelay = PrefBool(host_.prefs, "Modules.WinLIRC.RepeatDelay");
  rule.repeatDelayValue = PrefInt(host_.prefs, "Modules.WinLIRC.RepeatDelayValue");
  const std::optional<std::string> button = RemoteButton(line, rule);
  if (!button)
    return;
  if (host_.execButton)
    host_.execButton(*button);
  if (PrefBool(host_.prefs, "Modules.WinLIRC.Sound.Enabled") && host_.click)
    host_.click();
}

namespace {
// A process that lives: it exists and has not ended waiting to be reaped (a detached child is
// reaped by whoever adopted it, which in a container may never happen).
bool Lives(int64_t pid) {
  // Signal 0 only asks whether the process exists and may be signalled.
  if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
    return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state letter follows the last ')' and a space, so a command name holding ')' does not
  // mislead; an unreadable stat file counts as living.
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}
} // namespace

bool TWinIRC::Started() const { return Lives(serverPid_); }

bool TWinIRC::ServerRunning() const {
  if (Started() || state_ == TState::Connected)
    return true;
  // The port answers: a daemon of the system or the user's.
  return TcpPortAnswers(PrefText(host_.prefs, "Modules.WinLIRC.Server"), PrefInt(host_.prefs, "Modules.WinLIRC.Port"),
                        200);
}

bool TWinIRC::StartServer() {
  if (ServerRunning())
    return true;
  QString program = QString::fromStdString(PrefText(host_.prefs, "Modules.WinLIRC.Server.Path"));
  if (program.isEmpty() || !QFileInfo(program).isExecutable())
    program = QStandardPaths::findExecutable(QStringLiteral("lircd"));
  if (program.isEmpty()) {
    Log("WinLIRC: no daemon program to start");
    return false;
  }
  // Detached: a daemon that is not stopped at exit (AutoStop off) goes on serving other programs.
  // Its log goes to the system's log as it would when started on its own.
  QProcess process;
  process.setProgram(program);
  process.setArguments({QStringLiteral("--nodaemon"),
                        QString::fromStdString("--listen=" + PrefText(host_.prefs, "Modules.WinLIRC.Server") + ":" +
                                               PrefText(host_.prefs, "Modules.WinLIRC.Port"))});
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  qint64 pid = 0;
  const bool started = process.startDetached(&pid);
  // The id is kept only on success, so StopServer never signals an id it did not start.
  serverPid_ = started ? pid : 0;
  Log(std::string("WinLIRC: ") + (started ? "started " : "could not start ") + program.toStdString());
  return started;
}

void TWinIRC::StopServer() {
  if (!Started())
    return;
  const auto pid = static_cast<pid_t>(serverPid_);
  ::kill(pid, SIGTERM);
  // Waits up to 40 × 50 ms, 2 s in all, for the daemon to end before killing it.
  for (int i = 0; i < 40 && Lives(pid); ++i)
    ::usleep(50'000);
  if (Lives(pid))
    ::kill(pid, SIGKILL);
  serverPid_ = 0;
}

} // namespace zv
