#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>

class QSocketNotifier;

namespace zv {

// A socket descriptor closed when it goes out of scope.
class TSocketFd {
public:
  TSocketFd() = default;
  explicit TSocketFd(int fd) : fd_(fd) {}
  TSocketFd(TSocketFd&& other) noexcept : fd_(other.Release()) {}
  TSocketFd& operator=(TSocketFd&& other) noexcept;
  TSocketFd(const TSocketFd&) = delete;
  TSocketFd& operator=(const TSocketFd&) = delete;
  ~TSocketFd() { Reset(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  void Reset(int fd = -1);

private:
  int fd_ = -1;
};

// The user whose process holds the other end of a local socket.
bool SocketPeerUid(int fd, uid_t& uid);

// Connects to a local socket waiting at most `timeoutMs`; the socket is blocking, and its sends and
// receives give up after `timeoutMs` without progress. Invalid when nobody listens at `path`.
TSocketFd ConnectLocalSocket(const std::string& path, int timeoutMs);

// Sends all of `bytes` on a blocking socket whose sends time out; false when the other end stopped
// taking them or went away.
bool SendAll(int fd, std::string_view bytes);

// The address of a numeric IPv4 or IPv6 host and a port as a socket address; false for a name, an
// empty text or a port outside 1 to 65535.
bool NumericSocketAddress(const std::string& host, int port, struct sockaddr_storage& out, socklen_t& length);

// Whether a TCP port answers within `timeoutMs`.
bool TcpPortAnswers(const std::string& host, int port, int timeoutMs);

// A connected stream socket (local or TCP) driven by the event loop, user-interface thread only.
// Bytes arrive through `onData`; `onConnected` tells a connection started here that completed, and
// `onClosed` the end of the connection: the other end closed it, an error, or a connection that
// could not be made. Nothing is told after Abort() or from the destructor.
class TSocketChannel : public QObject {
public:
  explicit TSocketChannel(QObject* parent = nullptr);
  ~TSocketChannel() override;

  // Starts a TCP connection to a numeric address; false at once when the address is no address
  // or the connection was refused at once.
  bool ConnectTcp(const std::string& host, int port);
  // Takes over a connection a listener accepted.
  void Adopt(TSocketFd fd);
  // Queued and sent as the socket takes it; then, when asked, the connection is closed (and that
  // told as its end).
  void Write(std::string_view bytes, bool closeWhenSent = false);
  // Closes the connection now; nothing is told.
  void Abort();

  std::function<void()> onConnected;
  std::function<void(std::string_view)> onData;
  std::function<void()> onClosed;

private:
  void Watch();
  void OnReadable();
  void OnWritable();
  void Close(bool tell);

  TSocketFd fd_;
  bool connecting_ = false;
  bool closeWhenSent_ = false;
  std::string outgoing_;
  QSocketNotifier* reader_ = nullptr;
  QSocketNotifier* writer_ = nullptr;
};

// A listening local socket at a path; each connection comes to `onConnection`, which takes it.
class TLocalListener : public QObject {
public:
  explicit TLocalListener(QObject* parent = nullptr);
  ~TLocalListener() override;
  // Binds and listens at `path`, which must not exist (a file left there is not removed here);
  // false with the reason in `error`.
  bool Listen(const std::string& path, std::string* error = nullptr);
  void Close();

  std::function<void(TSocketFd)> onConnection;

private:
  void OnAcceptable();

  TSocketFd fd_;
  std::string path_;
  QSocketNotifier* notifier_ = nullptr;
};

} // namespace zv
