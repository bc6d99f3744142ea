/*
 * Thin POSIX socket helpers and two Qt event-loop classes built on them. TSocketFd owns a
 * descriptor and closes it on reset or reassignment. The free functions connect to a local socket
 * with time limits, send everything, read the peer's user id and test whether a numeric TCP
 * address accepts connections. TSocketChannel drives one non-blocking connection with read and
 * write notifiers: it buffers outgoing bytes, hands each received chunk to onData and reports the
 * end through onClosed. TLocalListener binds a local socket path, accepts clients in batches and
 * hands each to onConnection, and removes the path when it closes.
 */
#include "platform/socket_channel.h"

#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace zv {

namespace {
// 64 KiB per read; this is also the size of the stack buffer in OnReadable.
constexpr size_t kReadChunk = 64 * 1024;

bool LocalAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // Rejects an empty path, a path too long to fit with a terminating zero (so the zeroed address
  // stays terminated), and a path with an embedded zero that would cut the name short.
  if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos)
    return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

void SetTimeouts(int fd, int timeoutMs) {
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  // Splits milliseconds into seconds and microseconds: 2500 gives 2 s and 500000 µs.
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}
} // namespace

TSocketFd& TSocketFd::operator=(TSocketFd&& other) noexcept {
  // Takes over the other's descriptor and closes the one held before, if any.
  if (this != &other)
    Reset(other.Release());
  return *this;
}

// Gives up ownership: the caller now has to close the returned descriptor.
int TSocketFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void TSocketFd::Reset(int fd) {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = fd;
}

// SO_PEERCRED gives the user of the process at the other end of a local socket; on failure uid is
// left as it was.
bool SocketPeerUid(int fd, uid_t& uid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  uid = cred.uid;
  return true;
}

// A blocking connect. The send and receive limits of timeoutMs stay on the returned socket, with
// at least 1 ms because zero would mean no limit, so later SendAll and recv calls on it give up
// too.
TSocketFd ConnectLocalSocket(const std::string& path, int timeoutMs) {
  sockaddr_un address;
  if (!LocalAddress(path, address))
    return {};
  TSocketFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid())
    return {};
  // A local connect waits only while the listener's queue is full; the send limit bounds that.
  SetTimeouts(fd.Get(), timeoutMs > 0 ? timeoutMs : 1);
  int rc;
  do
    rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  while (rc != 0 && errno == EINTR);
  return rc == 0 ? std::move(fd) : TSocketFd();
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    // Zero, or any error other than EINTR (including a send timeout), stops with false; bytes
    // already sent stay sent.
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool NumericSocketAddress(const std::string& host, int port, sockaddr_storage& out, socklen_t& length) {
  if (port <= 0 || port > 65535)
    return false;
  out = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
  if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

namespace {
// A non-blocking socket whose TCP connection to a numeric address has begun (or is made already);
// invalid when the address is none or the connection was refused at once.
TSocketFd StartTcpConnection(const std::string& host, int port) {
  sockaddr_storage address;
  socklen_t length = 0;
  if (!NumericSocketAddress(host, port, address, length))
    return {};
  TSocketFd fd(::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // EINPROGRESS means the non-blocking connect is under way; ConnectionMade reads its result
  // later.
  if (!fd.Valid() ||
      (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno != EINPROGRESS))
    return {};
  return fd;
}

// The result of a connection that has begun, once the socket can be written.
bool ConnectionMade(int fd) {
  int error = 0;
  socklen_t len = sizeof error;
  // SO_ERROR holds the outcome of the deferred connect, for example ECONNREFUSED when nothing
  // listens.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}
} // namespace

bool TcpPortAnswers(const std::string& host, int port, int timeoutMs) {
  TSocketFd fd = StartTcpConnection(host, port);
  pollfd p{fd.Get(), POLLOUT, 0};
  // The validity check runs first, so poll is never asked about an invalid descriptor. A
  // connection that neither completes nor fails within timeoutMs counts as no answer.
  return fd.Valid() && ::poll(&p, 1, timeoutMs) == 1 && ConnectionMade(fd.Get());
}

// ---------------------------------------------------------------------------------------------

TSocketChannel::TSocketChannel(QObject* parent) : QObject(parent) {}

TSocketChannel::~TSocketChannel() { Abort(); }

bool TSocketChannel::ConnectTcp(const std::string& host, int port) {
  // Any earlier connection is dropped first, without telling onClosed.
  Abort();
  TSocketFd fd = StartTcpConnection(host, port);
  if (!fd.Valid())
    return false;
  fd_ = std::move(fd);
  connecting_ = true;
  // While connecting, only the writer notifier is on, because a socket becoming writable is how
  // the end of a connect shows.
  Watch();
  return true;
}

void TSocketChannel::Adopt(TSocketFd fd) {
  Abort();
  fd_ = std::move(fd);
  ::fcntl(fd_.Get(), F_SETFL, ::fcntl(fd_.Get(), F_GETFL) | O_NONBLOCK);
  connecting_ = false;
  Watch();
}

void TSocketChannel::Watch() {
  // The notifiers are children of this object; Close deletes them before the descriptor is closed.
  reader_ = new QSocketNotifier(fd_.Get(), QSocketNotifier::Read, this);
  connect(reader_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  reader_->setEnabled(!connecting_);
  writer_ = new QSocketNotifier(fd_.Get(), QSocketNotifier::Write, this);
  connect(writer_, &QSocketNotifier::activated, this, [this] { OnWritable(); });
  writer_->setEnabled(connecting_);
}

void TSocketChannel::Write(std::string_view bytes, bool closeWhenSent) {
  if (!fd_.Valid())
    return;
  outgoing_.append(bytes);
  // Once asked for, closing stays pending until the buffer drains, even if later writes do not ask
  // for it.
  closeWhenSent_ = closeWhenSent_ || closeWhenSent;
  // While connecting, the bytes wait until OnWritable sees the connection made.
  if (!connecting_)
    OnWritable();
}

void TSocketChannel::OnWritable() {
  if (connecting_) {
    // A failed connect ends the channel and tells onClosed.
    if (!ConnectionMade(fd_.Get())) {
      Close(true);
      return;
    }
    connecting_ = false;
    reader_->setEnabled(true);
    if (onConnected)
      onConnected();
    // onConnected may have closed the channel, and then there is nothing left to send on.
    if (!fd_.Valid())
      return;
  }
  while (!outgoing_.empty()) {
    const ssize_t n = ::send(fd_.Get(), outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    if (n <= 0) {
      Close(true);
      return;
    }
    outgoing_.erase(0, static_cast<size_t>(n));
  }
  if (outgoing_.empty() && closeWhenSent_) {
    Close(true);
    return;
  }
  // The writer notifier is on only while bytes wait; otherwise it would fire on every loop turn
  // for a writable socket.
  writer_->setEnabled(!outgoing_.empty());
}

void TSocketChannel::OnReadable() {
  char buffer[kReadChunk];
  // One chunk a turn of the loop, so that a peer that keeps sending cannot hold the loop.
  ssize_t n;
  do
    n = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
  while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    return;
  // Zero bytes means the peer closed; any other error also ends the channel and tells onClosed.
  if (n <= 0) {
    Close(true);
    return;
  }
  // The view points into the stack buffer and is valid only during the call.
  if (onData)
    onData(std::string_view(buffer, static_cast<size_t>(n)));
}

// `tell` separates a close caused by the peer or an error, reported through onClosed, from Abort,
// which stays silent. On a closed channel a repeated call finds nothing to release.
void TSocketChannel::Close(bool tell) {
  delete reader_;
  delete writer_;
  reader_ = writer_ = nullptr;
  fd_.Reset();
  connecting_ = closeWhenSent_ = false;
  outgoing_.clear();
  // Called last, after all state is reset, so the callback sees a closed channel.
  if (tell && onClosed)
    onClosed();
}

void TSocketChannel::Abort() { Close(false); }

// ---------------------------------------------------------------------------------------------

TLocalListener::TLocalListener(QObject* parent) : QObject(parent) {}

TLocalListener::~TLocalListener() { Close(); }

bool TLocalListener::Listen(const std::string& path, std::string* error) {
  // Any previous socket is closed first and its path removed.
  Close();
  auto fail = [error](const std::string& why) {
    if (error)
      *error = why;
    return false;
  };
  sockaddr_un address;
  if (!LocalAddress(path, address))
    return fail("the socket path is too long");
  TSocketFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.Valid())
    return fail(std::strerror(errno));
  // bind fails when any file already exists at the path, so a socket left behind has to be removed
  // beforehand.
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return fail(std::string("cannot bind the socket: ") + std::strerror(errno));
  // Allows 50 pending connections. On failure the bound path is removed here, because fd's
  // destructor closes the socket but leaves the file.
  if (::listen(fd.Get(), 50) != 0) {
    const std::string why = std::string("cannot listen: ") + std::strerror(errno);
    ::unlink(path.c_str());
    return fail(why);
  }
  fd_ = std::move(fd);
  path_ = path;
  notifier_ = new QSocketNotifier(fd_.Get(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { OnAcceptable(); });
  return true;
}

void TLocalListener::OnAcceptable() {
  // A few a turn, so that a flood of connections cannot hold the loop.
  for (int i = 0; i < 16 && fd_.Valid(); ++i) {
    TSocketFd client(::accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    // No client waiting (EAGAIN) or any error ends the batch; clients still queued make the
    // notifier fire again on a later turn.
    if (!client.Valid())
      return;
    // Without a handler, the client is closed when `client` goes out of scope. The loop also
    // rechecks fd_ because the handler may close the listener.
    if (onConnection)
      onConnection(std::move(client));
  }
}

void TLocalListener::Close() {
  delete notifier_;
  notifier_ = nullptr;
  if (fd_.Valid()) {
    // The path is removed only while this listener holds a bound socket.
    fd_.Reset();
    ::unlink(path_.c_str());
  }
  path_.clear();
}

} // namespace zv
