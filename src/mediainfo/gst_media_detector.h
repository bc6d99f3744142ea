#pragma once

#include "mediainfo/media_info.h"

namespace zv {

// The media detector over GStreamer: the streams of any file GStreamer can read, taken apart by its
// demuxers and parsers without decoding anything, with their lengths, picture sizes, audio formats
// and the file's title and artist tags.
class TGstMediaDetector : public IMediaDetector {
public:
  static constexpr int kDefaultTimeoutSeconds = 5;
  // `start` starts GStreamer for the program (plain initialisation without it).
  explicit TGstMediaDetector(int timeoutSeconds = kDefaultTimeoutSeconds, void (*start)() = nullptr)
      : timeout_(timeoutSeconds), start_(start) {}
  bool Detect(const std::string& fileName, std::vector<TDetectedStream>& streams) override;

private:
  int timeout_;
  void (*start_)();
};

} // namespace zv
