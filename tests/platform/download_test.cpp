/*
 * Tests the network downloader against a loopback HTTP server that sends one fixed reply per
 * request, or no reply at all. Each test builds a TinyHttp with a canned reply and calls Fetch,
 * which starts DownloadFile and pumps the Qt event loop until the completion callback has run. The
 * test then checks the Result and the stored file. TinyHttp appends every byte it receives to
 * request, so a test can look for the headers the client sent.
 */
#include "platform/download.h"
#include "test_util.h"

#include "qt_test_util.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace zv;

namespace {
// A loopback HTTP server answering every request with one fixed reply (or never).
class TinyHttp : public QObject {
public:
  // listen() without a port takes any free loopback port, and Url reads back the port chosen.
  explicit TinyHttp(std::string reply) : reply_(std::move(reply)) {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* s = server_.nextPendingConnection();
      // A request may arrive in several chunks, so bytes are accumulated and no reply is sent
      // until the blank line that ends the headers has been seen.
      connect(s, &QTcpSocket::readyRead, s, [this, s] {
        request += s->readAll().toStdString();
        // An empty reply_ leaves the connection open without answering, which gives the time-limit
        // test its silent server.
        if (request.find("\r\n\r\n") == std::string::npos || reply_.empty())
          return;
        s->write(reply_.data(), static_cast<qint64>(reply_.size()));
        s->disconnectFromHost();
      });
    });
  }
  std::string Url(const std::string& path = "/autoupdate.xml") const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
  }
  // Everything received over all connections, appended in order and never cleared.
  std::string request;

private:
  QTcpServer server_;
  std::string reply_;
};

struct Result {
  bool finished = false, ok = false;
  int status = 0;
};

// Runs one download to its end: the callback records its outcome in r, and the loop is pumped
// until finished is set, so r reports what the downloader decided rather than its defaults.
Result Fetch(const std::string& url, const std::string& file, int timeoutMs) {
  std::unique_ptr<zv::IDownloader> d = zv::NewNetworkDownloader();
  Result r;
  d->DownloadFile(url, file, timeoutMs, [&r](bool ok, int status) {
    r.finished = true;
    r.ok = ok;
    r.status = status;
  });
  zvtest::PumpUntil([&] { return r.finished; });
  return r;
}

// Builds a complete HTTP/1.1 response whose Content-Length is the body's byte count; the 32-byte
// body of the first test gives Content-Length: 32.
std::string Reply(int code, const std::string& reason, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(code) + " " + reason +
         "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}
} // namespace

TEST(Downloader, StoresTheBodyAndSendsItsAgent) {
  zvtest::TempDir dir;
  TinyHttp http(Reply(200, "OK", "<U><Official Version=\"4.5\"/></U>"));
  Result r = Fetch(http.Url(), dir.file("autoupdate.xml"), 10000);
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(zvtest::ReadFile(dir.file("autoupdate.xml")), "<U><Official Version=\"4.5\"/></U>");
  EXPECT_NE(http.request.find("User-Agent: Zelvar AutoUpdate"), std::string::npos) << http.request;
}

// A 404 still reports ok: ok says the transfer completed, while status carries the HTTP code on
// its own.
TEST(Downloader, AnErrorStatusStillStoresItsBody) {
  zvtest::TempDir dir;
  TinyHttp http(Reply(404, "Not Found", "<U><Official Version=\"9.9\"/></U>"));
  Result r = Fetch(http.Url(), dir.file("autoupdate.xml"), 10000);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(zvtest::ReadFile(dir.file("autoupdate.xml")), "<U><Official Version=\"9.9\"/></U>");
}

TEST(Downloader, NoAnswerFailsAndRemovesTheFile) {
  zvtest::TempDir dir;
  // A stale file is written first, so the test can show that a failed download deletes it rather
  // than leaving the old content.
  zvtest::WriteFile(dir.file("autoupdate.xml"), "old");
  int port;
  {
    // Binding and then closing a server yields a loopback port that very likely has no listener,
    // so the connection is refused at once.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    port = closed.serverPort();
  } // nothing listens there any more
  Result r = Fetch("http://127.0.0.1:" + std::to_string(port) + "/x", dir.file("autoupdate.xml"), 5000);
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(std::filesystem::exists(dir.file("autoupdate.xml")));
}

TEST(Downloader, ASilentServerHitsTheTimeLimit) {
  zvtest::TempDir dir;
  TinyHttp http(""); // reads the request and never answers
  // Ends by its 700 ms limit, long before the wait for it would.
  Result r = Fetch(http.Url(), dir.file("autoupdate.xml"), 700);
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(r.ok);
}
