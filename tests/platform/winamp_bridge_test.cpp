// The bridge's messages, and a plug-in built by the tests loaded from the "WinAMP" folder.
#include "platform/winamp_bridge.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;

TEST(WinAMPBridge, CommandsPostTheirCodesQuestionsAreAnsweredAndPluginsTalkBack) {
  std::vector<int> posted;
  bool playing = true;
  TWinAMPHost host;
  host.post = [&](int code) { posted.push_back(code); };
  host.playing = [&] { return playing; };
  host.currentIndex = [] { return 3; };
  host.currentFile = [] { return std::string("/media/film.avi"); };
  host.currentTitle = [] { return std::string("Film"); };
  TWinAMP bridge(host, ZV_BRIDGE_HOME, false);
  EXPECT_EQ(bridge.Name(), "WA2ZV");
  EXPECT_EQ(TWinAMP(host, "", true).Name(), "Winamp v1.x");
  struct Case {
    uintptr_t command;
    std::vector<int> codes;
  } cases[] = {{40048, {250}}, {40047, {105, 156}}, {40060, {152}}, {40144, {153}}, {40001, {453}}, {12345, {}}};
  for (const Case& c : cases) {
    posted.clear();
    EXPECT_EQ(bridge.Message(ZV_BRIDGE_COMMAND, c.command, 0), 0);
    EXPECT_EQ(posted, c.codes) << c.command;
  }
  EXPECT_EQ(bridge.Message(ZV_BRIDGE_USER, 0, 0), 0x2000);
  EXPECT_EQ(bridge.Message(ZV_BRIDGE_USER, 0, 104), 1);
  EXPECT_EQ(bridge.Message(ZV_BRIDGE_USER, 0, 125), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(bridge.Message(ZV_BRIDGE_USER, 0, 212)), "Film");
  playing = false;
  EXPECT_EQ(bridge.Message(ZV_BRIDGE_USER, 0, 104), 0) << "paused";
  EXPECT_EQ(bridge.Message(ZV_BRIDGE_USER, 0, 211), 0) << "no file while not playing";

  // The plug-in asks for the next entry and the file's name when it starts, and pauses when it quits.
  playing = true;
  posted.clear();
  bridge.StartPlugins();
  EXPECT_EQ(bridge.PluginNames(), (std::vector<std::string>{"Zelvar test plug-in"}));
  EXPECT_EQ(posted, (std::vector<int>{250, 401}));
  bridge.ConfigurePlugin(5); // no such plug-in: nothing
  bridge.StopPlugins();
  EXPECT_EQ(posted, (std::vector<int>{250, 401, 105}));
  EXPECT_TRUE(bridge.PluginNames().empty());
  EXPECT_EQ(zelvar_bridge_send(nullptr, ZV_BRIDGE_USER, 0, 0), 0) << "an unknown handle is answered with nothing";
}

TEST(WinAMPBridge, OnlyFilesAndFoldersNobodyElseCanWriteAreLoadedFrom) {
  struct TCase {
    mode_t mode;
    uid_t owner;
    bool folder;
    const char* refusal;
  } cases[] = {
      {S_IFREG | 0644, 1000, false, ""},
      {S_IFREG | 0755, 0, false, ""}, // root's
      {S_IFREG | 0600, 1000, false, ""},
      {S_IFREG | 0664, 1000, false, "writable by others (mode 0664)"},
      {S_IFREG | 0646, 1000, false, "writable by others (mode 0646)"},
      {S_IFREG | 0644, 1001, false, "owned by user 1001"},
      {S_IFIFO | 0644, 1000, false, "not a regular file"},
      {S_IFDIR | 0755, 1000, false, "not a regular file"},
      {S_IFDIR | 0755, 1000, true, ""},
      {S_IFDIR | 0777, 1000, true, "writable by others (mode 0777)"},
      {S_IFDIR | 01777, 0, true, "writable by others (mode 1777)"},
      {S_IFREG | 0755, 1000, true, "not a folder"},
  };
  for (const TCase& c : cases) {
    struct stat st {};
    st.st_mode = c.mode;
    st.st_uid = c.owner;
    EXPECT_EQ(MachineCodeRefusal(st, 1000, c.folder), c.refusal) << std::oct << c.mode;
  }
}

// A pipe named like a plug-in held the start up for ever in open(); a plug-in anyone may write, or
// one in a folder anyone may write, ran inside the program.
TEST(WinAMPBridge, PipesAndPlugInsOthersCanWriteAreNotLoaded) {
  namespace fs = std::filesystem;
  zvtest::TempDir home;
  const fs::path folder = home.path() / "WinAMP";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms(0755));
  const fs::path built = fs::path(ZV_BRIDGE_HOME) / "WinAMP" / "zvtest_plugin.so";
  fs::copy_file(built, folder / "b_open.so");
  fs::permissions(folder / "b_open.so", fs::perms(0666));
  ASSERT_EQ(::mkfifo((folder / "a_pipe.so").c_str(), 0644), 0);
  std::vector<int> posted;
  TWinAMPHost host;
  host.post = [&](int code) { posted.push_back(code); };
  host.playing = [] { return false; };
  TWinAMP bridge(host, home.str(), false);
  const auto started = std::chrono::steady_clock::now();
  bridge.StartPlugins();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(bridge.PluginNames().empty());
  // The same plug-in kept to its owner loads; in a folder anyone may write, nothing does.
  fs::permissions(folder / "b_open.so", fs::perms(0644));
  bridge.StartPlugins();
  EXPECT_EQ(bridge.PluginNames(), (std::vector<std::string>{"Zelvar test plug-in"}));
  bridge.StopPlugins();
  fs::permissions(folder, fs::perms(0777));
  bridge.StartPlugins();
  EXPECT_TRUE(bridge.PluginNames().empty());
  bridge.StopPlugins();
  // The user's own folder is looked at after the program's, under the same rules; a plug-in of
  // the same name is loaded once.
  const fs::path user = home.path() / "user";
  fs::create_directories(user);
  fs::permissions(user, fs::perms(0700));
  fs::copy_file(built, user / "b_open.so");
  fs::permissions(user / "b_open.so", fs::perms(0600));
  bridge.SetUserPluginFolder(user.string());
  bridge.StartPlugins();
  EXPECT_EQ(bridge.PluginNames(), (std::vector<std::string>{"Zelvar test plug-in"}));
  bridge.StopPlugins();
  fs::permissions(folder, fs::perms(0755));
  bridge.StartPlugins();
  EXPECT_EQ(bridge.PluginNames().size(), 1u) << "the same name from both folders";
  bridge.StopPlugins();
  fs::permissions(user, fs::perms(0777));
  fs::remove(folder / "b_open.so");
  bridge.StartPlugins();
  EXPECT_TRUE(bridge.PluginNames().empty()) << "a user folder anyone may write";
  bridge.StopPlugins();
}
