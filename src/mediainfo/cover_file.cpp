/*
 * Scans a media file's folder once for "cover.jpg" and "cover.bmp" in any letter case, keeps the
 * first path in name order for each, and returns the JPEG when both exist.
 */
#include "mediainfo/cover_file.h"

#include "core/text_util.h"

#include <filesystem>

namespace zv {
namespace fs = std::filesystem;

std::string CoverFileOf(const std::string& mediaFile) {
  std::string jpg, bmp;
  std::error_code ec;
  // An unreadable folder, or an error partway through the listing, ends the scan with whatever was
  // found so far.
  for (fs::directory_iterator it(fs::path(mediaFile).parent_path(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::string name = LowerCase(it->path().filename().string());
    std::error_code fec;
    if ((name == "cover.jpg" || name == "cover.bmp") && it->is_regular_file(fec)) {
      std::string& slot = name == "cover.jpg" ? jpg : bmp;
      if (slot.empty() || it->path().string() < slot) // the same one whatever the listing's order
        slot = it->path().string();
    }
  }
  return !jpg.empty() ? jpg : bmp;
}

} // namespace zv
