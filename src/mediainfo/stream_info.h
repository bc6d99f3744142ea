#pragma once

#include "mediainfo/audio_tags.h"

#include <cstdint>
#include <string>

namespace zv {

// Windows Media (ASF) files: stream parameters and the title and artist of the header objects.
class vtWMATag {
public:
  explicit vtWMATag(const std::string& fileName);
  bool Valid = false;
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  double Duration = 0;  // seconds, from the file's size at its bit rate (sound files)
  uint32_t BitRate = 0; // kbit/s
  // The header objects' own texts and the play duration they give (seconds), whatever the
  // streams are: read from every object that lies wholly inside the file.
  std::string Title, Artist, Album;
  double PlayDuration = 0;
};

// AAC streams with an ADIF or ADTS header.
class vtAACTag {
public:
  explicit vtAACTag(const std::string& fileName);
  int64_t FileSize = 0;
  int HeaderType = 0;  // 0 unknown, 1 ADIF, 2 ADTS
  int MPEGVersion = 0; // 0 unknown, 1 MPEG-2, 2 MPEG-4
  int Profile = 0;     // 1 Main, 2 LC, 3 SSR, 4 LTP
  uint8_t Channels = 0;
  uint32_t SampleRate = 0;
  uint32_t BitRate = 0; // bits per second
  int BitRateKind = 0;  // 0 unknown, 1 CBR, 2 VBR
  uint32_t Frames = 0;
  double Duration() const; // seconds
  std::string MPEGVersionName() const;
  std::string ProfileName() const;
  vtID3v1Tag ID3v1;
  vtID3v2Tag ID3v2;
  vtAPETag APE;
};

// The bit rate in kbit/s that the first packet of a sound stream tells: an MPEG audio or AC-3
// frame's header, or a Vorbis identification header's nominal rate; 0 when it tells none.
uint32_t FirstPacketBitRate(const uint8_t* data, size_t size);

// The first AC-3 frame header.
class vtAC3 {
public:
  explicit vtAC3(const std::string& fileName);
  // Whether a file starts with the AC-3 sync word.
  static bool IsSync(const uint8_t* header, size_t available) {
    return available >= 2 && header[0] == 0x0B && header[1] == 0x77;
  }
  // The bit rate of a frame from its first five bytes, in kbit/s (0 for a rate code out of range).
  static uint32_t FrameBitRate(const uint8_t* header);
  int64_t FileSize = 0;
  bool Valid = false;
  uint8_t ChannelLayout = 0;
  uint32_t SampleRate = 0;
  uint32_t BitRate = 0; // kbit/s
  double Duration = 0;  // seconds
};

} // namespace zv
