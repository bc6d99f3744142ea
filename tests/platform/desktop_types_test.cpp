// The associations as the desktop sees them: mimeapps.list edited line by line, the desktop entry
// checked by desktop-file-validate and the defaults read back by xdg-mime, all under a home folder
// of the test's own.
#include "platform/desktop_types.h"
#include "prefs/assoc_store.h"
#include "prefs/xml_tree.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace zv {
namespace {

namespace fs = std::filesystem;

TEST(MimeAppsList, ChangesOnlyTheLineOfTheTypeAndKeepsEveryOtherByte) {
  struct {
    const char* before;
    bool set; // else remove
    const char* after;
  } cases[] = {
      {"", true, "[Default Applications]\nv/x=z;\n"},
      {"[Default Applications]\r\nv/x = o;\r\ntext/plain=g\r\n", true,
       "[Default Applications]\r\nv/x=z;\r\ntext/plain=g\r\n"},
      {"# mine\n[Added Associations]\nv/x=o;", true,
       "# mine\n[Added Associations]\nv/x=o;\n[Default Applications]\nv/x=z;\n"},
      {"[Added Associations]\nv/x=o;\n", true, "[Added Associations]\nv/x=o;\n\n[Default Applications]\nv/x=z;\n"},
      {"[Default Applications]\na=1\n\n[Other]\nb=2\n", true, "[Default Applications]\na=1\nv/x=z;\n\n[Other]\nb=2\n"},
      {"[Default Applications]\na=1", true, "[Default Applications]\na=1\nv/x=z;\n"},
      {"[Default Applications]\na=1\n[Default Applications]\nv/x=o\n", true,
       "[Default Applications]\na=1\nv/x=z;\n[Default Applications]\nv/x=o\n"},
      {"x\n[Default Applications]\nv/x=o;\n\tkeep\n", false, "x\n[Default Applications]\n\tkeep\n"},
      {"[Default Applications]\nv/x=o;", false, "[Default Applications]\n"},
      {"[Other]\nv/x=o;\n", false, "[Other]\nv/x=o;\n"},
  };
  // A value in place keeps its CRLF and loses the blanks around "="; a new line goes after the
  // section's last key and before any blank line; only the first Default Applications section is
  // edited; removal deletes just that line; a missing section is added at the end, after a blank
  // line when the text ends with a newline.
  for (const auto& c : cases) {
    TMimeAppsList list(c.before);
    if (c.set)
      list.SetDefault("v/x", "z;");
    else
      list.RemoveDefault("v/x");
    EXPECT_EQ(list.Text(), c.after) << c.before;
  }
  TMimeAppsList list("[Added Associations]\nv/x=o;\n[Default Applications]\nv/x= a.desktop;b.desktop;\n");
  // Blanks after "=" are trimmed, and the value comes from Default Applications, not Added
  // Associations.
  EXPECT_EQ(list.Default("v/x").value_or("<none>"), "a.desktop;b.desktop;");
  // The identifier before the first ";".
  EXPECT_EQ(FirstDesktopId(*list.Default("v/x")), "a.desktop");
  EXPECT_FALSE(list.Default("v/y"));
}

TEST(MimeAppsList, ExecArgumentsAreQuotedAsTheDesktopExpects) {
  const char* cases[][2] = {{"/usr/bin/zelvar-player", "/usr/bin/zelvar-player"},
                            {"/opt/My Player/zv", "\"/opt/My Player/zv\""},
                            {"/a\"b$c`d", "\"/a\\\\\"b\\\\$c\\\\`d\""},
                            {"/x\\y", "\"/x\\\\\\\\y\""},
                            {"/100%/zv", "/100%%/zv"},
                            {"", "\"\""}};
  for (const auto& c : cases)
    EXPECT_EQ(DesktopExecArg(c[0]), c[1]) << c[0];
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a desktop tool with the test's home; its standard output, trimmed.
std::string RunTool(const QString& tool, const QStringList& args, const fs::path& home, int* exitCode = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The XDG variables are removed so each tool derives its configuration and data folders from the
  // test's home alone.
  env.insert("HOME", QString::fromStdString(home.string()));
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CURRENT_DESKTOP", "XDG_CONFIG_DIRS"})
    env.remove(v);
  p.setProcessEnvironment(env);
  p.start(tool, args);
  EXPECT_TRUE(p.waitForFinished(20000)) << tool.toStdString();
  if (exitCode)
    *exitCode = p.exitCode();
  // Standard error is included, so validator complaints show up in the result.
  return (p.readAllStandardOutput() + p.readAllStandardError()).trimmed().toStdString();
}

TEST(DesktopFileTypes, TheDesktopOpensTheTypesWithThePlayerAndThePreviousProgramAgainAfterRemoval) {
  for (const char* tool : {"xdg-mime", "desktop-file-validate", "update-desktop-database", "update-mime-database"})
    ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is installed by scripts/install-deps.sh";
  // The process number keeps parallel runs apart.
  fs::path home = fs::temp_directory_path() / ("zv-desktop-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home / ".local/share/applications");
  fs::create_directories(home / ".config");
  // The program that held the types before; it must be the default again at the end.
  std::ofstream(home / ".local/share/applications/other.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\nMimeType=video/x-msvideo;video/mpeg;\n";
  // The user's own files where the program puts its own, and what a save cut short left.
  const std::map<fs::path, std::string> own = {
      {home / ".local/share/applications/zelvar.desktop",
       "[Desktop Entry]\nType=Application\nName=Mine\nExec=/bin/true\n"},
      {home / ".local/share/mime/packages/zelvar.xml",
       "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\"/>\n"},
      {home / ".local/share/zelvar/zelvar.png", "my picture"}};
  for (const auto& [file, bytes] : own) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << bytes;
    // Beside each file, a dot-prefixed copy with a random suffix, as an unfinished save leaves
    // one.
    std::ofstream(file.parent_path() / ("." + file.filename().string() + ".Ab12Cd")) << "half";
  }
  // One more, so 3 + 1 = 4 unfinished saves are expected below.
  std::ofstream(home / ".config/.mimeapps.list.x1y2z3") << "half";
  const std::string original = "# my own\n[Added Associations]\nvideo/x-msvideo=other.desktop;\n\n"
                               "[Default Applications]\nvideo/x-msvideo=other.desktop;\ntext/plain=gedit.desktop\n";
  std::ofstream(home / ".config/mimeapps.list") << original;

  // The desktop's tools run by the program see the same home.
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  struct TRestore {
    std::string home;
    // Puts HOME back even when an ASSERT ends the test early.
    ~TRestore() { ::setenv("HOME", home.c_str(), 1); }
  } restore{oldHome};
  TDesktopPaths paths = DesktopPathsFromEnvironment();
  ASSERT_EQ(paths.configHome, home.string() + "/.config/");
  // A program xdg-mime finds (it reads the Exec line up to the first blank, quotes or not).
  const std::string exe = (home / "bin" / "zelvar-player").string();
  fs::create_directories(home / "bin");
  std::ofstream(exe) << "#!/bin/sh\n";
  fs::permissions(exe, fs::perms::owner_all);

  TXMLTree doc;
  doc.LoadFromString("<FileTypes Icons=\"\"><EXT id=\"ZVP\" type=\"P\" desc=\"Zelvar Playlist\"/>"
                     "<EXT id=\"AVI\" type=\"V\" desc=\"Audio-Video Interleaved\"/><EXT id=\"MPG\" type=\"V\"/>"
                     "<EXT id=\"MPEG\" type=\"V\"/><EXT id=\"IFO\" type=\"P\"/></FileTypes>");
  TMemoryAssocStore store;
  // The icon source returns only the PNG signature, which is checked at the installed icon below.
  TDesktopFileTypes shell(store, paths, exe, [] { return std::string("\x89PNG\r\n\x1a\n", 8); });
  TExplorerIntegrator types(doc.Root(), {&store, exe, home.string() + "/bin/", &shell});
  // Only the four dot-prefixed files go; the files beside them stay.
  EXPECT_EQ(shell.RemoveUnfinishedSaves(), 4);
  for (const auto& [file, bytes] : own)
    EXPECT_EQ(ReadAll(file), bytes) << "only the unfinished saves go";
  for (const char* t : {"ZVP", "AVI", "MPG"})
    types.Associate(t, true);
  // Adds the DVD content type x-content/video-dvd, checked with the three types below.
  types.SetDVDAssociation(true);
  types.NotifyShell();

  for (const char* mime : {"video/x-msvideo", "application/x-zelvar-playlist", "video/mpeg", "x-content/video-dvd"})
    EXPECT_EQ(RunTool("xdg-mime", {"query", "default", mime}, home), "zelvar.desktop") << mime;
  int rc = -1;
  std::string complaints =
      RunTool("desktop-file-validate", {QString::fromStdString(shell.DesktopFilePath())}, home, &rc);
  EXPECT_EQ(rc, 0) << complaints;
  EXPECT_EQ(complaints, "");
  std::string entry = ReadAll(shell.DesktopFilePath());
  // The entry's Exec line passes the files with %F; the Enqueue action adds /ADD.
  EXPECT_NE(entry.find("\nExec=" + exe + " %F\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("[Desktop Action Enqueue]\nName=Enqueue in Zelvar\nExec=" + exe + " /ADD %F"), std::string::npos)
      << entry;
  // globs2 is written by update-mime-database, so this shows the playlist type was registered and
  // the database rebuilt.
  EXPECT_NE(ReadAll(home / ".local/share/mime/globs2").find("application/x-zelvar-playlist:*.zvp"), std::string::npos)
      << "the playlist type reaches the desktop's MIME cache";
  EXPECT_EQ(ReadAll(home / ".local/share/zelvar/zelvar.png").substr(0, 4), "\x89PNG");
  for (const auto& [file, bytes] : own)
    EXPECT_EQ(ReadAll(file.string() + ".zelvar-backup"), bytes) << "kept before ours took its place";

  // The user makes another program the default of MPEG meanwhile: that choice stays theirs.
  {
    TMimeAppsList list(ReadAll(home / ".config/mimeapps.list"));
    // Written through TMimeAppsList, so the line is added as the program itself would add it.
    list.SetDefault("video/mpeg", "other.desktop;");
    std::ofstream(home / ".config/mimeapps.list", std::ios::trunc) << list.Text();
  }
  for (const char* t : {"ZVP", "AVI", "MPG"})
    types.Associate(t, false);
  types.SetDVDAssociation(false);
  types.NotifyShell();
  EXPECT_EQ(RunTool("xdg-mime", {"query", "default", "video/x-msvideo"}, home), "other.desktop");
  // Every other byte returns as it was, and the user's MPEG choice is appended to the Default
  // Applications section, the last one in the file.
  EXPECT_EQ(ReadAll(home / ".config/mimeapps.list"), original + "video/mpeg=other.desktop;\n");
  for (const auto& [file, bytes] : own) {
    EXPECT_EQ(ReadAll(file), bytes) << "nothing is associated: ours go and the user's come back";
    EXPECT_FALSE(fs::exists(file.string() + ".zelvar-backup"));
  }
  EXPECT_TRUE(fs::exists(home / ".local/share/applications/other.desktop"));
  // The store's record of the former default is cleared once it has been restored.
  EXPECT_FALSE(store.KeyExists("\\MimeDefaults\\video/x-msvideo"));
  fs::remove_all(home);
}

} // namespace
} // namespace zv
