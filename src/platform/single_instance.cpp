#include "platform/single_instance.h"

#include "core/cmd_params.h"
#include "core/session_log.h"

#include "platform/socket_channel.h"

#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {
namespace {

constexpr char kMagic[4] = {'Z', 'V', 'F', '2'};
constexpr size_t kHeader = 12; // magic, length of the rest, field count
constexpr char kAck = 0x06;
// A peer that sends nothing for this long is dropped.
constexpr int kIdleMs = 5000;

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

enum class TParse { Incomplete, Done, Bad };

// Parses the one frame a connection carries; waits until all of it has arrived, so a long command
// line is walked once.
TParse ParseFrame(const std::string& b, TForwardedLine& out) {
  if (b.size() >= 4 && std::memcmp(b.data(), kMagic, 4) != 0)
    return TParse::Bad;
  if (b.size() < kHeader)
    return TParse::Incomplete;
  uint32_t rest = GetU32(b, 4);
  if (rest > TAppProxyWindow::kMaxFrame || rest < 4)
    return TParse::Bad;
  size_t end = 8 + static_cast<size_t>(rest);
  if (b.size() < end)
    return TParse::Incomplete;
  if (b.size() > end)
    return TParse::Bad;
  uint32_t count = GetU32(b, 8);
  if (count < 2 || count > (rest - 4) / 4) // every field takes at least its length
    return TParse::Bad;
  size_t at = kHeader;
  std::vector<std::string> fields;
  fields.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (end - at < 4)
      return TParse::Bad;
    uint32_t len = GetU32(b, at);
    at += 4;
    if (end - at < len)
      return TParse::Bad;
    fields.emplace_back(b, at, len);
    at += len;
  }
  if (at != end)
    return TParse::Bad;
  out.time = std::move(fields[0]);
  out.dir = std::move(fields[1]);
  out.args.assign(std::make_move_iterator(fields.begin() + 2), std::make_move_iterator(fields.end()));
  return TParse::Done;
}

} // namespace

std::string TForwardedLine::Text() const { return time + "|" + dir + "|" + TCmdParams::JoinArguments(args); }

TAppProxyWindow::TAppProxyWindow(std::string socketPath, uid_t owner, int64_t peer)
    : path_(std::move(socketPath)), owner_(owner), peer_(peer < 0 ? owner : static_cast<uid_t>(peer)) {}

TAppProxyWindow::~TAppProxyWindow() { SetActive(false); }

std::string TAppProxyWindow::DefaultSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime)
    return std::string(runtime) + "/zelvar/instance";
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec)
    tmp = "/tmp";
  return (tmp / ("zelvar-" + std::to_string(::getuid())) / "instance").string();
}

std::string TAppProxyWindow::EncodeFrame(const TForwardedLine& fwd) {
  std::string body;
  PutU32(body, static_cast<uint32_t>(2 + fwd.args.size()));
  auto field = [&body](const std::string& f) {
    PutU32(body, static_cast<uint32_t>(f.size()));
    body += f;
  };
  field(fwd.time);
  field(fwd.dir);
  for (const std::string& a : fwd.args)
    field(a);
  std::string out(kMagic, 4);
  PutU32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

bool TAppProxyWindow::FolderTrusted(std::string* why) {
  // The folder must be private to the user. A folder someone else owns, a link, or one that others
  // may enter is never used: they could read the names sent or stand in for the instance.
  std::filesystem::path dir = std::filesystem::path(path_).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  std::string problem;
  if (::lstat(dir.c_str(), &st) != 0)
    problem = "cannot be created";
  else if (!S_ISDIR(st.st_mode))
    problem = "is not a folder";
  else if (st.st_uid != owner_)
    problem = "belongs to another user";
  else if ((st.st_mode & 077) != 0)
    problem = "is open to other users";
  if (problem.empty())
    return true;
  std::string text = "the single-instance folder " + dir.string() + " " + problem;
  Log("!TAppProxyWindow: " + text);
  if (why)
    *why = text;
  return false;
}

bool TAppProxyWindow::PeerIsOwner(int fd) const {
  uid_t uid = 0;
  return SocketPeerUid(fd, uid) && uid == peer_;
}

TAppProxyWindow::TPeer TAppProxyWindow::Probe() {
  TSocketFd s = ConnectLocalSocket(path_, 1000);
  if (!s.Valid())
    return TPeer::None;
  return PeerIsOwner(s.Get()) ? TPeer::Ours : TPeer::Foreign;
}

bool TAppProxyWindow::SendToCopy(const TForwardedLine& fwd, int timeoutMs) {
  // Every send and the wait for the answer give up after the limit without progress, so a long
  // list that keeps moving is never cut.
  TSocketFd s = ConnectLocalSocket(path_, timeoutMs);
  if (!s.Valid())
    return false;
  if (!PeerIsOwner(s.Get())) {
    Log("!TAppProxyWindow.SendToCopy: the socket is not served by this user");
    return false;
  }
  Log("+TAppProxyWindow.SendToCopy(" + fwd.Text() + ")");
  std::string frame = EncodeFrame(fwd);
  bool ok = frame.size() - 8 <= kMaxFrame && SendAll(s.Get(), frame);
  char ack = 0;
  if (ok) {
    ssize_t n;
    do
      n = ::recv(s.Get(), &ack, 1, 0);
    while (n < 0 && errno == EINTR);
    ok = n == 1 && ack == kAck;
  }
  if (!ok)
    Log("!TAppProxyWindow.SendToCopy: no answer from the running instance");
  Log("-TAppProxyWindow.SendToCopy");
  return ok;
}

void TAppProxyWindow::SetActive(bool active) {
  if (active == Active())
    return;
  Log(std::string("+TAppProxyWindow.SetActive(") + (active ? "1" : "0") + ")");
  if (active) {
    if (!FolderTrusted()) {
      // Nothing to serve from: later starts become instances of their own.
    } else if (Probe() != TPeer::None) {
      Log("!TAppProxyWindow.SetActive: another instance already serves");
    } else {
      // What is left at the path now is a socket of an instance that crashed: nobody answered.
      // The socket is made in place (never elsewhere and renamed, which would take the path over
      // from an instance that started meanwhile); the folder is private.
      ::unlink(path_.c_str());
      auto* server = new TLocalListener(this);
      std::string error;
      if (server->Listen(path_, &error)) {
        server_ = server;
        server_->onConnection = [this](TSocketFd fd) { OnNewConnection(std::move(fd)); };
      } else {
        Log("!TAppProxyWindow.SetActive: " + error);
        delete server;
      }
    }
  } else {
    delete server_;
    server_ = nullptr;
    buffers_.clear();
  }
  Log("-TAppProxyWindow.SetActive");
}

void TAppProxyWindow::OnNewConnection(TSocketFd fd) {
  if (!PeerIsOwner(fd.Get())) {
    Log("!TAppProxyWindow: refused a connection of another user");
    return;
  }
  // The listener's, so that closing it ends the connections too.
  auto* socket = new TSocketChannel(server_);
  socket->Adopt(std::move(fd));
  buffers_[socket];
  auto* idle = new QTimer(socket);
  idle->setSingleShot(true);
  auto drop = [this, socket] {
    buffers_.erase(socket);
    socket->deleteLater();
  };
  connect(idle, &QTimer::timeout, socket, [socket, drop] {
    socket->Abort();
    drop();
  });
  idle->start(kIdleMs);
  socket->onData = [this, socket, idle](std::string_view bytes) {
    idle->start(kIdleMs);
    ReadFrom(socket, bytes);
  };
  socket->onClosed = drop;
}

void TAppProxyWindow::ReadFrom(TSocketChannel* socket, std::string_view bytes) {
  auto it = buffers_.find(socket);
  if (it == buffers_.end())
    return;
  it->second.append(bytes);
  TForwardedLine fwd;
  switch (ParseFrame(it->second, fwd)) {
  case TParse::Incomplete: return;
  case TParse::Bad:
    Log("!TAppProxyWindow: dropped a malformed message");
    buffers_.erase(it);
    socket->Abort();
    socket->deleteLater();
    return;
  case TParse::Done:
    buffers_.erase(it);
    AddParam(std::move(fwd));
    // The acknowledgement goes out and the connection closes once it has.
    socket->Write(std::string_view(&kAck, 1), true);
    return;
  }
}

void TAppProxyWindow::AddParam(TForwardedLine fwd) {
  Log("TAppProxyWindow.AddParam:" + fwd.Text());
  queue_.push_back(std::move(fwd));
}

TForwardedLine TAppProxyWindow::PopParam() {
  TForwardedLine f = std::move(queue_.front());
  queue_.pop_front();
  return f;
}

} // namespace zv
