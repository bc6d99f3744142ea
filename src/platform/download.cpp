/*
 * Implements IDownloader with Qt's network access. Each DownloadFile starts a GET and returns at
 * once. When the reply finishes, its body is written to the file atomically, or the file is
 * removed when no HTTP status came, and then the callback runs.
 */
#include "platform/download.h"

#include "core/atomic_file.h"
#include "core/session_log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <cstdio>

namespace zv {

namespace {
class TNetworkDownloader : public IDownloader {
public:
  void DownloadFile(const std::string& url, const std::string& file, int timeoutMs,
                    std::function<void(bool, int)> done) override;

private:
  QNetworkAccessManager net_;
};

void TNetworkDownloader::DownloadFile(const std::string& url, const std::string& file, int timeoutMs,
                                      std::function<void(bool, int)> done) {
  QNetworkRequest req{QUrl(QString::fromStdString(url))};
  req.setHeader(QNetworkRequest::UserAgentHeader, "Zelvar AutoUpdate");
  // Always fetched from the network and never stored in Qt's cache, so each call sees the server's
  // current file.
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  req.setTransferTimeout(timeoutMs);
  QNetworkReply* reply = net_.get(req);
  // With net_ as the connection's context, the callback is dropped if the downloader is destroyed
  // first.
  QObject::connect(reply, &QNetworkReply::finished, &net_, [reply, file, done] {
    // Deleted once control returns to the event loop, so the reply can still be read below.
    reply->deleteLater();
    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    bool ok = false;
    if (status.isValid()) {
      QByteArray body = reply->readAll();
      try {
        WriteFileAtomic(file, std::string_view(body.constData(), static_cast<size_t>(body.size())));
        ok = true;
      } catch (const std::exception& e) {
        Log(std::string("!TDownloader: ") + e.what());
      }
    } else {
      Log("!TDownloader: " + reply->errorString().toStdString());
      std::remove(file.c_str());
    }
    if (done)
      done(ok, status.isValid() ? status.toInt() : 0);
  });
}
} // namespace

std::unique_ptr<IDownloader> NewNetworkDownloader() { return std::make_unique<TNetworkDownloader>(); }

} // namespace zv
