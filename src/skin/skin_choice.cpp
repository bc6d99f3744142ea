/*
 * Maps a stored skin name to what the main window builds (a package, a base bitmap or the built-in
 * package) and lists the names the preferences offer. Folder errors go to an error_code, so an
 * unreadable skins folder matches nothing instead of throwing.
 */
#include "skin/skin_choice.h"

#include "core/text_util.h"

#include <algorithm>
#include <filesystem>

namespace zv {
namespace fs = std::filesystem;

namespace {
std::string Extension(const std::string& name) { return UpperCase(fs::path(name).extension().string()); }
} // namespace

TSkinChoice ChooseSkin(const std::string& name, const std::string& skinsFolder, bool randomOn, bool& randomDone,
                       const std::function<size_t(size_t)>& pick) {
  TSkinChoice choice;
  std::error_code ec;
  const fs::path folder(skinsFolder);
  bool built = false;
  std::string ext = Extension(name);
  // Names ending in .ZVS or .ZVZ are taken as package files without checking that they exist.
  if (ext == ".ZVS" || ext == ".ZVZ") {
    choice.package = (folder / name).string();
    built = true;
  } else if (!name.empty() && fs::is_directory(folder / name, ec)) {
    choice.package = (folder / name).string();
    built = true;
  }
  // This runs after the package test, so a package path already chosen stays in the returned
  // choice beside the picked bitmap. Only files whose extension is exactly ".bmp" count.
  if (randomOn && !randomDone) {
    std::vector<std::string> bitmaps;
    for (const auto& item : fs::directory_iterator(folder, ec))
      if (item.is_regular_file(ec) && item.path().extension() == ".bmp")
        bitmaps.push_back(item.path().string());
    if (!bitmaps.empty()) {
      std::sort(bitmaps.begin(), bitmaps.end(), NaturalLess);
      // The sort fixes which file an index means, and the clamp keeps a too-large answer in range:
      // 7 for 3 bitmaps gives the last one.
      choice.baseBitmap = bitmaps[std::min(pick(bitmaps.size()), bitmaps.size() - 1)];
      randomDone = true;
      return choice;
    }
  }
  fs::path bitmap = folder / name;
  bitmap += ".bmp";
  if (!built && fs::is_regular_file(bitmap, ec)) {
    choice.baseBitmap = bitmap.string();
    return choice;
  }
  // A name that matches nothing ends at the built-in package. The plain look's name gets neither a
  // package nor a bitmap, so the program's own base bitmap is used.
  if (!built && name != kPlainSkinName)
    choice.package.assign(1, '-'); // the built-in package
  return choice;
}

std::vector<std::string> SkinList(const std::string& skinsFolder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(skinsFolder, ec)) {
    std::string file = item.path().filename().string();
    std::string ext = Extension(file);
    if (item.is_directory(ec)) {
      if (fs::is_regular_file(item.path() / "interface.xml", ec))
        found.push_back(file);
    } else if (item.is_regular_file(ec)) {
      if (ext == ".BMP")
        found.push_back(item.path().stem().string());
      else if (ext == ".ZVS" || ext == ".ZIP")
        found.push_back(file);
    }
  }
  std::sort(found.begin(), found.end(), NaturalLess);
  // The two built-in looks are inserted after sorting, so they always head the list.
  found.insert(found.begin(), {kDefaultSkinName, kPlainSkinName});
  return found;
}

} // namespace zv
