#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zv {

class TSessionLog;

// Fetches a URL into a file in the background. Any answer that carries an HTTP status, an error
// status included, counts as downloaded and its body is stored; a failed connection or the time
// limit deletes the file. The callback runs on the user-interface thread.
class IDownloader {
public:
  virtual ~IDownloader() = default;
  virtual void DownloadFile(const std::string& url, const std::string& file, int timeoutMs,
                            std::function<void(bool ok, int status)> done) = 0;
};

// Over Qt's network access. The program keeps it in a module of its own (zelvar-network.so beside
// the executable), so that a start does not load the network libraries for a download that may
// never come; its tests link it.
std::unique_ptr<IDownloader> NewNetworkDownloader();

// The program's downloader from the module; none when the module cannot be loaded (told in the
// session log).
std::unique_ptr<IDownloader> LoadNetworkDownloader();

} // namespace zv

// The network module's one entry: a new downloader, after the module's log has been pointed at the
// program's.
extern "C" zv::IDownloader* zelvar_network_downloader(zv::TSessionLog* programLog);
