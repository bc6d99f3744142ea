// Writes the installed program's desktop files with the code that projects them for "/INSTALL":
// zelvar.desktop (its Enqueue and File information actions, every media type of the default
// file-type table, DVD auto-play) and the MIME package of the program's playlists. The installed
// entry names the program by its command and its icon by the theme's name.
//   zv_desktop_files <output folder>
#include "core/text_util.h"
#include "platform/desktop_types.h"
#include "prefs/assoc_store.h"
#include "prefs/file_types.h"
#include "prefs/prefs_setup.h"
#include "prefs/xml_tree.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zv_desktop_files <output folder>\n");
    return 2;
  }
  const std::string out = argv[1];
  zv::TXMLTree doc;
  doc.LoadFromString(zv::DefaultPrefsDocument());
  const zv::TXMLNode* table = doc.Root() ? doc.Root()->FindChild("FileTypes") : nullptr;
  zv::TExplorerIntegrator types(table);
  std::vector<std::string> mimes;
  for (const std::string& id : types.TypeList("*"))
    for (const std::string& mime : zv::MimeTypesOfExtension(id))
      if (std::find(mimes.begin(), mimes.end(), mime) == mimes.end())
        mimes.push_back(mime);
  mimes.push_back(zv::TDesktopFileTypes::kDVDMime);
  zv::TMemoryAssocStore store;
  zv::TDesktopFileTypes desktop(store, zv::TDesktopPaths{}, "zelvar", nullptr);
  std::string entry = zv::ReplaceAll(desktop.DesktopEntry(mimes), "Icon=multimedia-video-player", "Icon=zelvar");
  entry = zv::ReplaceAll(entry, "X-Zelvar-Generated=true\n", "");
  std::string package = zv::ReplaceAll(zv::TDesktopFileTypes::MimePackage(types.TypeDescription("ZVP")),
                                       "Written by Zelvar for its playlists; removed when no file type is associated.",
                                       "The playlists of Zelvar.");
  const bool ok = Write(out + "/zelvar.desktop", entry) && Write(out + "/zelvar.xml", package);
  return ok ? 0 : 1;
}
