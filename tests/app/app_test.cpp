/*
 * Runs the built program as a child process with a folder of its own for its program, runtime and
 * config files. Each test then checks what the program leaves behind: the exit code, its output
 * and errors, the session log's layout, the files it writes or refuses to replace, and the
 * desktop's type associations. The Run fixture makes a fresh temporary folder per test, plus an
 * environment in which the program quits as soon as it is ready on the offscreen platform. Tests
 * adjust that environment by appending or replacing entries. LogBodies splits a log into lines and
 * checks each line's stamp and order before the bodies are compared.
 */
#include "../engine/media_helpers.h"
#include "process_util.h"
#include "program_binary.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sys/stat.h>

namespace {
using zvtest::kBinary;

// A run that leaves as soon as it is ready, in a program folder and runtime folder of its own.
struct Run : ::testing::Test {
  zvtest::TempDir home;
  std::vector<std::string> Env() const {
    // Some tests replace env[0], so the program-folder entry must stay first.
    return {"ZELVAR_HOME=" + home.str(), "XDG_RUNTIME_DIR=" + home.file("run"), "XDG_CONFIG_HOME=" + home.file("cfg"),
            "QT_QPA_PLATFORM=offscreen", "ZELVAR_QUIT_AFTER_START=1"};
  }
};

std::vector<std::string> LogBodies(const std::string& log) {
  std::vector<std::string> lines;
  // A stamp is 13 characters: a bracket, three digits, a colon, two digits, a comma, four digits
  // and a bracket. That is why substr(0, 13) and substr(13) split each line.
  std::regex stamp(R"(^\[\d{3}:\d\d,\d{4}\])");
  size_t i = 0;
  std::string prev;
  while (i < log.size()) {
    // Every line must end in CR LF. A trailing part without it fails the test and ends the split.
    size_t j = log.find("\r\n", i);
    EXPECT_NE(j, std::string::npos);
    if (j == std::string::npos)
      break;
    std::string line = log.substr(i, j - i);
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    // The stamps have equal width and fixed digit positions, so comparing them as strings compares
    // them in order.
    EXPECT_GE(line.substr(0, 13), prev) << "time stamps never go back";
    prev = line.substr(0, 13);
    lines.push_back(line.substr(13));
    i = j + 2;
  }
  return lines;
}
} // namespace

TEST(App, VersionAndHelpPrintAndExit) {
  // The switch prefix (--, -, /) and its letter case do not matter, and the output must be exactly
  // the version line.
  for (const char* sw : {"--version", "-version", "/VERSION", "--Version"}) {
    auto r = zvtest::RunProgram({kBinary, sw});
    EXPECT_EQ(r.exitCode, 0) << sw;
    EXPECT_EQ(r.out, "Zelvar 4.4 (build 5750)\n") << sw;
  }
  auto h = zvtest::RunProgram({kBinary, "--help"});
  EXPECT_EQ(h.exitCode, 0);
  EXPECT_NE(h.out.find("Usage: zelvar"), std::string::npos);
  for (const char* sw : {"/SKIN=path", "/FULLSCREEN", "/ZOOM=n or /ZOOM=x:y", "/RATIO=a:b", "/CLOSE", "/INSTALL"})
    EXPECT_NE(h.out.find(sw), std::string::npos) << sw;
}

TEST_F(Run, NoLogUnlessTheFileExistsAndAFileNamedLikeASwitchIsAFile) {
  // "/version.avi" is not the switch "version": its name differs.
  auto r = zvtest::RunProgram({kBinary, "/version.avi"}, Env());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("Zelvar 4.4"), std::string::npos);
  // No log is written unless ZV.log exists beforehand, yet the run still saves its preferences.
  EXPECT_FALSE(std::filesystem::exists(home.file("ZV.log")));
  EXPECT_TRUE(std::filesystem::exists(home.file("ZV.xml")));
}

TEST_F(Run, SessionLogOfAWholeRun) {
  // The stale text proves the log is started anew rather than appended to.
  zvtest::WriteFile(home.file("ZV.log"), "stale");
  auto r = zvtest::RunProgram({kBinary, "my film.avi", "it's \"quoted\" file.mp3"}, Env());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string log = zvtest::ReadFile(home.file("ZV.log"));
  EXPECT_EQ(log.find("stale"), std::string::npos);
  std::vector<std::string> lines = LogBodies(log);
  ASSERT_GE(lines.size(), 30u);
  EXPECT_EQ(lines[0], "= Session Start =");
  EXPECT_EQ(lines[1], "+SysInfo");
  EXPECT_TRUE(lines[2].starts_with("    CPU x")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("    RAM ")) << lines[3];
  EXPECT_TRUE(lines[4].starts_with("    Linux ")) << lines[4];
  EXPECT_EQ(lines[6], "    MicroFreq = 10000000");
  EXPECT_TRUE(lines[7].starts_with("    Screen Resolution: ")) << lines[7];
  EXPECT_TRUE(lines[8].starts_with("    Monitor count: ")) << lines[8];
  EXPECT_EQ(lines[9], "-SysInfo");
  EXPECT_EQ(lines[10], "+Core.Create");
  // Each argument holding a space is logged in quotes, with its inner quotes left as they are.
  EXPECT_EQ(lines[11], "   System.CmdLine=" + kBinary + " \"my film.avi\" \"it's \"quoted\" file.mp3\"");
  EXPECT_EQ(lines[12], "   === Zelvar 4.4 (build 5750) ===");
  // The milestones of the program's life, in order, and balanced operations.
  std::vector<std::string> milestones;
  int depth = 0;
  for (const std::string& l : lines) {
    // Only unindented lines count as milestones, so the indented banner in lines[12] is not one.
    if (l.starts_with("==="))
      milestones.push_back(l);
    std::string t = l.substr(l.find_first_not_of(' '));
    // After leading spaces, '+' opens an operation and '-' closes it. Depth must never drop below
    // zero and must end at zero.
    if (t.starts_with("+"))
      ++depth;
    if (t.starts_with("-"))
      --depth;
    EXPECT_GE(depth, 0) << l;
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(milestones, (std::vector<std::string>{"=== Application has been shown", "=== Application is responsible",
                                                  "=== Application has been hidden"}));
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("Memory Leak Guard - Count:"));
  EXPECT_EQ(log.find("Not freed entity"), std::string::npos) << "every model is unregistered";
  EXPECT_EQ(lines.back(), "= Session End =");
  std::string cwd = std::filesystem::current_path().string();
  // Relative arguments are resolved against the working folder, and the quoted name must stay a
  // single entry.
  EXPECT_NE(log.find("PlayList.AddFile(" + cwd + "/my film.avi)"), std::string::npos);
  EXPECT_NE(log.find("PlayList.AddFile(" + cwd + "/it's \"quoted\" file.mp3)"), std::string::npos)
      << "one entry, whole";
}

// "/INSTALL" makes the desktop open the usual types with the program, "/UNINSTALL" gives them back
// to the program that had them; neither run writes preferences.
TEST_F(Run, InstallAndUninstallAssociateTheTypesAndLeaveWithoutWritingPreferences) {
  std::vector<std::string> env = Env();
  for (std::string v : {"HOME=" + home.str(), std::string("-XDG_DATA_HOME"), std::string("-XDG_CURRENT_DESKTOP"),
                        std::string("-XDG_CONFIG_DIRS")})
    env.push_back(v);
  std::filesystem::create_directories(home.file(".local/share/applications"));
  std::filesystem::create_directories(home.file("cfg"));
  // Another application owns video/x-msvideo first, so the uninstall can be checked to hand the
  // type back to it.
  zvtest::WriteFile(home.file(".local/share/applications/other.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\n");
  const std::string mimeapps = "[Default Applications]\nvideo/x-msvideo=other.desktop;\n";
  zvtest::WriteFile(home.file("cfg/mimeapps.list"), mimeapps);
  auto query = [&](const char* mime) {
    return zvtest::RunProgram({"/usr/bin/xdg-mime", "query", "default", mime}, env).out;
  };
  auto install = zvtest::RunProgram({kBinary, "/INSTALL"}, env);
  EXPECT_EQ(install.exitCode, 0) << install.err;
  EXPECT_EQ(query("video/x-msvideo"), "zelvar.desktop\n");
  EXPECT_EQ(query("audio/x-matroska"), "zelvar.desktop\n");
  // audio/x-wav is outside the set /INSTALL takes.
  EXPECT_NE(query("audio/x-wav"), "zelvar.desktop\n") << "not among the types /INSTALL takes";
  auto valid = zvtest::RunProgram(
      {"/usr/bin/desktop-file-validate", home.file(".local/share/applications/zelvar.desktop")}, env);
  EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
  EXPECT_TRUE(std::filesystem::exists(home.file("cfg/Zelvar/Associations.xml")));
  // The lower-case switch shows that case does not matter here either.
  auto uninstall = zvtest::RunProgram({kBinary, "/uninstall"}, env);
  EXPECT_EQ(uninstall.exitCode, 0) << uninstall.err;
  EXPECT_EQ(query("video/x-msvideo"), "other.desktop\n");
  // The associations file must come back byte for byte.
  EXPECT_EQ(zvtest::ReadFile(home.file("cfg/mimeapps.list")), mimeapps);
  EXPECT_FALSE(std::filesystem::exists(home.file(".local/share/applications/zelvar.desktop")));
  for (const char* sw : {"/INFO", "/info"}) {
    auto r = zvtest::RunProgram({kBinary, sw, "a.avi"}, Env());
    EXPECT_EQ(r.exitCode, 0) << sw << r.err;
  }
  // Neither the install runs nor the /INFO runs may leave preferences behind.
  EXPECT_FALSE(std::filesystem::exists(home.file("ZV.xml")));
}

TEST_F(Run, InfoWithoutADisplayPrintsTheReportWithoutTheUserInterface) {
  std::vector<std::string> env = Env();
  env.erase(std::remove(env.begin(), env.end(), "QT_QPA_PLATFORM=offscreen"), env.end());
  for (const char* v : {"-QT_QPA_PLATFORM", "-DISPLAY", "-WAYLAND_DISPLAY"})
    env.push_back(v);
  // The loader names every library it loads: the toolkit's are not among them for a file the
  // program's own readers know.
  env.push_back("LD_DEBUG=files");
  // LD_DEBUG=files makes the glibc loader report each library it loads on standard error, which is
  // why err is searched for library names.
  auto mp3 = zvtest::RunProgram({kBinary, "/INFO", zvtest::Media("mediainfo/tags_v24.mp3")}, env);
  EXPECT_EQ(mp3.exitCode, 0);
  EXPECT_NE(mp3.out.find("Title: Café Ñandú"), std::string::npos) << mp3.out;
  EXPECT_EQ(mp3.err.find("libQt6"), std::string::npos) << "the user interface was loaded";
  EXPECT_EQ(mp3.err.find("libgstreamer"), std::string::npos);
  // A format only the media detector knows is described by the player.
  env.pop_back();
  auto mkv = zvtest::RunProgram({kBinary, "/INFO", zvtest::Media("theora_vorbis.mkv")}, env);
  EXPECT_EQ(mkv.exitCode, 0);
  EXPECT_NE(mkv.out.find("File format: Matroska"), std::string::npos) << mkv.out << mkv.err;
  EXPECT_FALSE(std::filesystem::exists(home.file("ZV.xml"))) << "nothing is saved";
}

TEST_F(Run, GStreamerStartsWithTheWindowOnlyWhenTheCommandLineOpensSomething) {
  // GStreamer's log file is made by its start: a start with nothing to open leaves without it.
  struct Case {
    std::vector<std::string> args;
    bool started;
  };
  // With no argument nothing is opened. A missing file still counts as something to open, so it
  // starts GStreamer.
  const Case cases[] = {{{kBinary}, false}, {{kBinary, home.file("missing film.avi")}, true}};
  for (const Case& c : cases) {
    const std::string log = home.file("gst.log");
    // The previous case's log is removed so it cannot be counted again.
    std::filesystem::remove(log);
    std::vector<std::string> env = Env();
    // GST_DEBUG and GST_DEBUG_FILE are GStreamer's own variables: init messages go to that file.
    env.push_back("GST_DEBUG=GST_INIT:4");
    env.push_back("GST_DEBUG_FILE=" + log);
    auto r = zvtest::RunProgram(c.args, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(zvtest::ReadFile(log).find("Initializing GStreamer") != std::string::npos, c.started) << c.args.size();
  }
}

TEST_F(Run, APlayerWithoutItsEngineModuleSaysSoAndLeavesInOrder) {
  // The player copied away from the engine module beside it, asked to open a file.
  const std::string player = home.file("alone/zelvar-player");
  std::filesystem::create_directories(home.file("alone"));
  // Only the player is copied, so its engine module is absent beside it.
  std::filesystem::copy_file(std::filesystem::path(kBinary).parent_path() / "zelvar-player", player);
  auto r = zvtest::RunProgram({player, home.file("film.avi")}, Env());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(home.file("alone/zelvar-engine.so") + " could not be loaded"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(home.file("ZV.xml"))) << "the preferences are saved as ever";
}

TEST_F(Run, WithoutADisplayTheOffscreenPlatformIsChosen) {
  std::vector<std::string> env = Env();
  env.erase(std::remove(env.begin(), env.end(), "QT_QPA_PLATFORM=offscreen"), env.end());
  env.push_back("-QT_QPA_PLATFORM");
  env.push_back("-DISPLAY");
  env.push_back("-WAYLAND_DISPLAY");
  auto r = zvtest::RunProgram({kBinary}, env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(home.file("ZV.xml")));
}

TEST_F(Run, AProgramFolderThatCannotBeWrittenKeepsPreferencesInTheUsersFolder) {
  std::vector<std::string> env = Env();
  env[0] = "ZELVAR_HOME=/proc"; // no one can create files there
  auto r = zvtest::RunProgram({kBinary}, env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The fallback lies under the folder named by XDG_CONFIG_HOME.
  EXPECT_TRUE(std::filesystem::exists(home.file("cfg/Zelvar/ZV.xml")));
  EXPECT_TRUE(std::filesystem::exists(home.file("cfg/Zelvar/mc.xml")));
}

TEST_F(Run, PreferenceFilesTheProgramMustNotReplace) {
  // A preference file that is read-only, or that cannot be read (a FIFO here, which even root
  // cannot read as a file), stays as it is; a save killed earlier leaves nothing behind.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"read-only",
       [](const std::string& p) {
         zvtest::WriteFile(p, "<APP><FrontEnd Skin=\"mine\"/></APP>");
         ::chmod(p.c_str(), 0444);
       }},
      {"unreadable", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }},
  };
  for (const Case& c : cases) {
    zvtest::TempDir h;
    std::string prefs = h.file("ZV.xml");
    c.make(prefs);
    // The mode and inode are taken before the run; a different inode afterwards means a new file
    // was put in the old one's place.
    struct stat before {};
    ::lstat(prefs.c_str(), &before);
    // Content is read only from a regular file, since opening a FIFO for reading would block
    // without a writer.
    std::string content = S_ISREG(before.st_mode) ? zvtest::ReadFile(prefs) : "";
    // This leftover from an earlier killed save must be gone after the run.
    zvtest::WriteFile(h.file(".ZV.xml.AbC123"), "<APP"); // a save that was killed
    // An empty ZV.log is made so that the run writes its log at all.
    zvtest::WriteFile(h.file("ZV.log"), "");
    std::vector<std::string> env = Env();
    env[0] = "ZELVAR_HOME=" + h.str();
    auto r = zvtest::RunProgram({kBinary}, env);
    EXPECT_EQ(r.exitCode, 0) << c.name << r.err;
    struct stat after {};
    ::lstat(prefs.c_str(), &after);
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name << ": the file was replaced";
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(zvtest::ReadFile(prefs), content) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(h.file(".ZV.xml.AbC123"))) << c.name;
    std::string log = zvtest::ReadFile(h.file("ZV.log"));
    EXPECT_NE(log.find("!TCore.SavePrefs: Not replacing"), std::string::npos) << c.name << log;
  }
}
