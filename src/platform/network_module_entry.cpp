// The network module's entry (see download.h); the rest of the module stays hidden.
#include "core/session_log.h"
#include "platform/download.h"

extern "C" __attribute__((visibility("default"))) zv::IDownloader*
zelvar_network_downloader(zv::TSessionLog* programLog) {
  zv::UseSessionLog(programLog);
  return zv::NewNetworkDownloader().release();
}
