/*
 * Tests the preferences setup: building the default document, reading keys with fallbacks,
 * carrying a stored document across builds, and choosing which copy on disk is loaded. InitPrefs
 * fills a TXMLTree with the defaults for a TPrefsEnvironment, whose charset number and language
 * land in several keys. TXMLPrefs reads dotted keys from a root, where the leading parts name
 * nested elements and the last part names an attribute. PrefText, PrefBool and PrefInt fall back
 * to the defaults when a value is missing, empty or unusable. UpgradePrefs compares the stored
 * build with the program's build, and then leaves the document alone, applies the later steps, or
 * replaces it with the defaults.
 */
#include "core/text_util.h"
#include "prefs/file_types.h"
#include "prefs/pref_read.h"
#include "prefs/prefs_setup.h"
#include "prefs/store_folder.h"
#include "prefs/xml_prefs.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zv;

namespace {
// The first field is the charset number, as InitPrefs below shows with 204. Most tests only need
// the language to vary.
TPrefsEnvironment Env(std::string language = "English") { return TPrefsEnvironment{1, std::move(language)}; }

// Returns the names in document order, so a whole section order can be compared in one assertion.
std::vector<std::string> ChildNames(const TXMLNode* n) {
  std::vector<std::string> names;
  for (const auto& c : n->Children())
    names.push_back(c->Name());
  return names;
}
// Keeps attribute order and duplicates, so the test checks the defaults' exact key sequence and
// not just the set of names.
std::vector<std::string> AttrNames(const TXMLNode* n) {
  std::vector<std::string> names;
  for (const auto& a : n->Attributes())
    names.push_back(a.name);
  return names;
}
} // namespace

TEST(DefaultDocument, SectionsAndKeysInOrder) {
  TXMLTree doc;
  InitPrefs(doc, Env());
  TXMLNode* root = doc.Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Name(), "APP");
  EXPECT_EQ(AttrNames(root), (std::vector<std::string>{"name", "version", "build"}));
  // The defaults carry build 784. UpgradePrefs treats that as older than every upgrade step.
  EXPECT_EQ(root->GetAttr("build"), "784");
  EXPECT_EQ(ChildNames(root),
            (std::vector<std::string>{"FrontEnd",   "Video",    "Seek",       "Sound",   "Mouse",     "OnStart",
                                      "OnOpen",     "OSD",      "Subtitles",  "Command", "Config",    "Core",
                                      "OnMinimize", "Playlist", "Plugin",     "WinAMP",  "FileTypes", "Plugins",
                                      "App",        "Modules",  "GlobalKeys", "Last",    "OnDone"}));
  TXMLPrefs p(root);
  EXPECT_EQ(AttrNames(root->FindChild("Mouse")),
            (std::vector<std::string>{"TimeOut", "Left", "LeftDbl", "Middle", "Right", "Wheel", "WheelInvert",
                                      "HoverCPanel"}));
  // Odd values are kept exactly as the defaults have them.
  EXPECT_EQ(p.GetString("FrontEnd.Skin"), " <TQ-41> ");
  EXPECT_EQ(p.GetString("FrontEnd.MediaDir"), "C:\\");
  EXPECT_EQ(p.GetString("OSD.InfoStr"), "{ARTIST}\\r\\n{TITLE}");
  // GetString returns the stored backslash-r backslash-n as four characters, while GetText turns
  // those escapes into a real CR LF.
  EXPECT_EQ(p.GetText("OSD.InfoStr"), "{ARTIST}\r\n{TITLE}");
  EXPECT_EQ(p.GetString("Subtitles.MicroDVDFPS"), "25,00");
  EXPECT_EQ(p.GetString("Playlist.Separator"), " - ");
  EXPECT_EQ(p.GetString("Playlist.Pos"), "436,267");
  EXPECT_EQ(p.GetString("Video.KeyFrameSeek"), "");
  // The empty value above comes from an attribute that exists with no text, not from a missing
  // key.
  EXPECT_NE(root->FindChild("Video")->FindAttr("KeyFrameSeek"), nullptr);
  // FrontEnd has both a Skin attribute and a Skin child element, so one more dotted part reaches
  // that element's Hue.
  EXPECT_EQ(p.GetString("FrontEnd.Skin.Hue"), "0");
  EXPECT_EQ(p.GetString("Modules.WinLIRC.Server"), "127.0.0.1");
  EXPECT_EQ(p.GetString("Modules.WinLIRC.Server.Path"), "");
  EXPECT_EQ(p.GetString("Modules.AviSynth.Script"), "DidezUvezur.avs");
  EXPECT_EQ(p.GetInt("Playlist.Font.Charset"), 204);
  EXPECT_EQ(p.GetInt("Sound.Volume"), 85);
  // Every command code of the ten categories, in code order, with its binding.
  TXMLNode* cmd = root->FindChild("Command");
  // Ninety-three codes in all, from c050 to c502. Their count and ends pin both the order and the
  // completeness of the defaults.
  ASSERT_EQ(cmd->Attributes().size(), 93u);
  EXPECT_EQ(cmd->Attributes().front().name, "c050");
  EXPECT_EQ(cmd->Attributes().back().name, "c502");
  EXPECT_EQ(p.GetString("Command.c264"), "\\|");
  EXPECT_EQ(p.GetString("Command.c200"), "`|Menu");
  EXPECT_EQ(p.GetString("Command.c203"), "Home|->0<-");
  // A binding may have both sides of the bar empty.
  EXPECT_EQ(p.GetString("Command.c106"), "|");
  // The file types and the global keys.
  TXMLNode* ft = root->FindChild("FileTypes");
  EXPECT_EQ(ft->GetAttr("Icons"), "TQ41");
  // Fixed indexes 0, 14, 56 and 57 pin the row order, so inserting a row anywhere before them
  // fails the test.
  ASSERT_EQ(ft->ChildCount(), 68u);
  EXPECT_EQ(ft->Child(0)->GetAttr("id"), "ZVP");
  EXPECT_EQ(ft->Child(14)->GetAttr("desc"), "Third Generation Platform ");
  EXPECT_EQ(ft->Child(56)->GetAttr("id"), "SND");
  EXPECT_EQ(ft->Child(57)->GetAttr("id"), "M3U8") << "UTF-8 M3U lists are read too";
  // The common formats of today follow, so that folders holding them add them.
  std::string later;
  // Rows 58 to 67 are joined as id:type pairs, so the ten newest formats and their letters are
  // checked in order.
  for (size_t i = 58; i < ft->ChildCount(); ++i)
    later += ft->Child(i)->GetAttr("id") + ":" + ft->Child(i)->GetAttr("type") + " ";
  EXPECT_EQ(later, "WEBM:V OGV:V OGA:A OPUS:A M4A:A M4V:V TS:V M2TS:V WV:A SPX:A ");
  // Every playlist type of the table has a reader.
  TExplorerIntegrator types(ft);
  // Playlist ids come in table order, each prefixed with "*." and joined by semicolons, with M3U8
  // last because its row comes last.
  EXPECT_EQ(types.ExtensionList("P"), "*.ZVP;*.IFO;*.M3U;*.ASX;*.LST;*.PLS;*.M3U8");
  // Extension lookup ignores letter case, and an unknown extension gives an empty letter.
  EXPECT_EQ(types.TypeLetter("m3u8"), "P");
  EXPECT_EQ(types.TypeLetter("flac"), "A");
  EXPECT_EQ(types.TypeDescription("MKV"), "Matroska video");
  EXPECT_EQ(types.TypeLetter("XYZ"), "");
  EXPECT_EQ(types.TypeList("*").size(), 68u);
  // The callback receives a key for each group and returns its label. This one keeps everything
  // after the first fourteen characters, which yields labels such as Media and PlayList. Each
  // group is written as Label(exts)|exts, and the groups are joined by bars.
  std::string filter = types.MediaFilter([](const char* key) { return std::string(key).substr(14); });
  EXPECT_EQ(filter.substr(0, 21), "Media(*.ZVP;*.AVI;*.M");
  EXPECT_NE(
      filter.find(
          "|PlayList(*.ZVP;*.IFO;*.M3U;*.ASX;*.LST;*.PLS;*.M3U8)|*.ZVP;*.IFO;*.M3U;*.ASX;*.LST;*.PLS;*.M3U8|Video("),
      std::string::npos)
      << filter;
  EXPECT_TRUE(filter.ends_with(";*.RMI;*.SND;*.OGA;*.OPUS;*.M4A;*.WV;*.SPX|All(*.*)|*.*")) << filter;
  // With no FileTypes element, the four typed groups still appear with empty lists, and only the
  // All group keeps its pattern.
  EXPECT_EQ(TExplorerIntegrator(nullptr).MediaFilter([](const char*) { return std::string("x"); }),
            "x()||x()||x()||x()||x(*.*)|*.*");
  TXMLNode* gk = root->FindChild("GlobalKeys");
  ASSERT_EQ(gk->ChildCount(), 12u);
  // The names keep their non-ASCII UTF-8 text unchanged.
  EXPECT_EQ(gk->Child(0)->GetAttr("Name"), "Воспроизведение / Пауза");
  EXPECT_EQ(gk->Child(11)->GetAttr("Key"), "Alt+`");
}

// Each row is read through all three readers, so text, boolean and number fallbacks are checked on
// the same key.
TEST(PrefRead, AStoredValueWinsAndAMissingOneReadsAsTheDefaultDocuments) {
  TXMLTree doc;
  doc.LoadFromString("<ZV><Seek KeyJump=\"30\" KeySeek=\"\"/><OnOpen Resize=\"no\"/>"
                     "<Sound Volume=\"loud\"/></ZV>");
  TXMLPrefs stored(doc.Root());
  struct Case {
    const char* key;
    IPrefs* prefs;
    std::string text;
    bool on;
    int32_t number;
  };
  // The Resize row shows the readers diverging: text keeps the stored word "no", the boolean is
  // false, and the number falls back to the default's 1 because "no" does not parse.
  const Case cases[] = {
      {"Seek.KeyJump", &stored, "30", false, 30},   // stored
      {"seek.keyjump", &stored, "30", false, 30},   // keys in any letter case
      {"Seek.KeySeek", &stored, "10", false, 10},   // stored empty: the default
      {"Seek.KeySeek", nullptr, "10", false, 10},   // no store at all
      {"OnOpen.Center", &stored, "1", true, 1},     // missing from the store
      {"OnOpen.Resize", &stored, "no", false, 1},   // a word that is no number: the default's
      {"Sound.Volume", &stored, "loud", false, 85}, // the same for a number
      {"No.Such.Key", &stored, "", false, 0},       // in neither
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrefText(c.prefs, c.key), c.text) << c.key;
    EXPECT_EQ(PrefBool(c.prefs, c.key), c.on) << c.key;
    EXPECT_EQ(PrefInt(c.prefs, c.key), c.number) << c.key;
  }
  TXMLTree words;
  // "On" and "YES" both read as true, so words are accepted in any letter case.
  words.LoadFromString("<ZV><OnOpen Center=\"On\" Resize=\"YES\"/></ZV>");
  TXMLPrefs wordy(words.Root());
  EXPECT_TRUE(PrefBool(&wordy, "OnOpen.Center"));
  EXPECT_TRUE(PrefBool(&wordy, "OnOpen.Resize"));
}

TEST(InitPrefs, FillsCharsetsAndLanguage) {
  TXMLTree doc;
  // Charset 204 from the environment goes into both font charsets, and the language goes into
  // FrontEnd.Language.
  InitPrefs(doc, TPrefsEnvironment{204, "German"});
  TXMLPrefs p(doc.Root());
  EXPECT_EQ(p.GetInt("OSD.Info.Font.Charset"), 204);
  EXPECT_EQ(p.GetInt("Subtitles.Charset"), 204);
  EXPECT_EQ(p.GetString("FrontEnd.Language"), "German");
}

TEST(InitPrefs, LanguageFromTheLocale) {
  // Only the language code before an underscore, dot or at-sign matters.
  EXPECT_EQ(LanguageFromLocale("de_DE.UTF-8"), "German");
  EXPECT_EQ(LanguageFromLocale("ru_RU.UTF-8"), "Russian");
  EXPECT_EQ(LanguageFromLocale("uk_UA"), "Ukrainian");
  EXPECT_EQ(LanguageFromLocale("be_BY@latin"), "Belarusian");
  EXPECT_EQ(LanguageFromLocale("lt"), "Lithuanian");
  // English and languages without a row of their own get English, not Russian.
  EXPECT_EQ(LanguageFromLocale("en_US.UTF-8"), "English");
  EXPECT_EQ(LanguageFromLocale("ja_JP.UTF-8"), "English");
  EXPECT_EQ(LanguageFromLocale("C"), "English");
  EXPECT_EQ(LanguageFromLocale("POSIX"), "English");
  EXPECT_EQ(LanguageFromLocale(""), "English");
}

TEST(UpgradePrefs, FirstStartEndsWithTheDefaults) {
  TXMLTree doc;
  InitPrefs(doc, Env());
  // Build 784 is older than every step, so the document is rebuilt from the defaults and keeps
  // build 784 until it is stamped.
  UpgradePrefs(doc, "5750", Env());
  TXMLPrefs p(doc.Root());
  // Build 784 is below every upgrade step: the defaults are loaded once more, untouched.
  EXPECT_EQ(p.GetString("build"), "784");
  EXPECT_EQ(p.GetText("OSD.InfoStr"), "{ARTIST}\r\n{TITLE}");
  EXPECT_EQ(p.GetString("Command.c052"), "I|i");
  EXPECT_EQ(p.GetString("FrontEnd.Language"), "English");
}

TEST(UpgradePrefs, AFirstStartSavedCarriesTheProgramsBuild) {
  TXMLTree doc;
  InitPrefs(doc, Env());
  UpgradePrefs(doc, "5750", Env());
  // The stamp writes name, version and build in that order. The saved text opens with the
  // declaration and CR LF line ends.
  StampPrefsDocument(doc, "Zelvar", "4.4", "5750");
  std::string text = doc.SaveToString();
  EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\"?>\r\n<APP name=\"Zelvar\" version=\"4.4\" build=\"5750\">\r\n"));
  // Loaded again by the same build, nothing is upgraded or replaced.
  TXMLTree again;
  again.LoadFromString(text);
  TXMLPrefs(again.Root()).SetString("FrontEnd.Skin", "mine");
  // The stored build equals the program's, so the user's edit survives.
  UpgradePrefs(again, "5750", Env());
  EXPECT_EQ(TXMLPrefs(again.Root()).GetString("FrontEnd.Skin"), "mine");
}

TEST(UpgradePrefs, Build5100KeepsUserValuesAndGetsAllSteps) {
  TXMLTree doc;
  doc.LoadFromString("<APP name=\"Zelvar\" version=\"4.2\" build=\"5100\">"
                     "<FrontEnd Skin=\"/home/me/skin.zip\" Language=\"French\"/>"
                     "<Command c052=\"Ctrl+Q|x\" c405=\"|\" c100=\"Q|\"/>"
                     "<OSD InfoStr=\"mine\"><Info><Font Family=\"Sans\" Size=\"9\"/></Info></OSD>"
                     "<OnOpen ApplySettings=\"0\"/></APP>");
  // Charset 7 from the environment shows up in the fonts that the upgrade steps add.
  UpgradePrefs(doc, "5750", TPrefsEnvironment{7, "English"});
  TXMLPrefs p(doc.Root());
  EXPECT_EQ(p.GetString("FrontEnd.Skin"), "/home/me/skin.zip");
  EXPECT_EQ(p.GetString("FrontEnd.Language"), "French");
  // Values the user set and no step touches are kept as they were.
  EXPECT_EQ(p.GetString("Command.c100"), "Q|");
  // 1: information template, key of 052, fast rendering off.
  EXPECT_EQ(p.GetText("OSD.InfoStr"), "{ARTIST} - {TITLE} [{DURATION}]\r\n{FORMAT}: ({CODECS})");
  EXPECT_EQ(p.GetString("Command.c052"), "I|Info");
  EXPECT_EQ(p.GetString("Modules.DirectShow.FastRender"), "0");
  // 2: information font.
  EXPECT_EQ(p.GetString("OSD.Info.Font.Family"), "Arial Narrow");
  EXPECT_EQ(p.GetInt("OSD.Info.Font.Size"), 22);
  EXPECT_EQ(p.GetInt("OSD.Info.Font.Charset"), 7);
  EXPECT_EQ(p.GetInt("OSD.Info.Font.Color"), 16776960);
  EXPECT_EQ(p.GetString("OSD.Info.Font.Bold"), "0");
  // 3 to 8.
  EXPECT_EQ(p.GetString("Modules.GlobalKeys.MMKeys"), "1");
  EXPECT_EQ(p.GetString("Playlist.Font.Name"), "Arial");
  EXPECT_EQ(p.GetInt("Playlist.Font.Size"), 11);
  // Written as PlayList, which still finds Playlist because keys match in any letter case.
  EXPECT_EQ(p.GetInt("PlayList.Font.Charset"), 7);
  EXPECT_EQ(p.GetInt("Playlist.Font.Color"), 16776960);
  EXPECT_EQ(p.GetString("OnDone.Rewind"), "1");
  EXPECT_EQ(p.GetString("Command.c405"), "/|*");
  EXPECT_EQ(p.GetString("Playlist.ShowNumbers"), "1");
  EXPECT_EQ(p.GetString("Command.c502"), "Alt+F3|");
  EXPECT_EQ(p.GetString("OnOpen.ApplySettings"), "1");
}

// Build 5700 gets only the ApplySettings step. The Command bindings stay empty, and no OSD element
// is created.
TEST(UpgradePrefs, Build5700GetsOnlyTheLastStep) {
  TXMLTree doc;
  doc.LoadFromString("<APP build=\"5700\"><Command c405=\"|\" c502=\"|\"/><OnOpen ApplySettings=\"0\"/></APP>");
  UpgradePrefs(doc, "5750", Env());
  TXMLPrefs p(doc.Root());
  EXPECT_EQ(p.GetString("OnOpen.ApplySettings"), "1");
  EXPECT_EQ(p.GetString("Command.c405"), "|");
  EXPECT_EQ(p.GetString("Command.c502"), "|");
  EXPECT_EQ(doc.Root()->FindChild("OSD"), nullptr);
}

TEST(UpgradePrefs, TooOldOrBrokenBuildsAreReplaced) {
  // Builds below the oldest step, along with non-numeric and empty builds, discard the document.
  // The defaults then come back with the environment's language.
  for (const char* build : {"4000", "5040", "abc", ""}) {
    TXMLTree doc;
    doc.LoadFromString(std::string("<APP build=\"") + build + "\"><FrontEnd Skin=\"mine\"/></APP>");
    UpgradePrefs(doc, "5750", Env("Polish"));
    TXMLPrefs p(doc.Root());
    EXPECT_EQ(p.GetString("FrontEnd.Skin"), " <TQ-41> ") << build;
    EXPECT_EQ(p.GetString("FrontEnd.Language"), "Polish") << build;
  }
}

// When the stored build matches the program's, even a value a later step would change stays as
// stored.
TEST(UpgradePrefs, TheSameBuildIsLeftAlone) {
  TXMLTree doc;
  doc.LoadFromString("<APP build=\"5750\"><OnOpen ApplySettings=\"0\"/></APP>");
  UpgradePrefs(doc, "5750", Env());
  EXPECT_EQ(TXMLPrefs(doc.Root()).GetString("OnOpen.ApplySettings"), "0");
}

TEST(LoadPrefsDocument, TheCopyThePreferencesNameIsTheOneThatIsRead) {
  // The program folder's copy decides whether each user has one (App.IsMultiUser); the user's
  // copy whether it is the user's own (App.UserPrefs) or the common one is read.
  zvtest::TempDir dir;
  std::string program = dir.file("program"), user = dir.file("config"), common = dir.file("xdg");
  // The user and common copies live in a Zelvar subfolder, while the program folder's copy sits
  // directly in it.
  for (const std::string& d : {program, user + "/Zelvar", common + "/Zelvar"})
    std::filesystem::create_directories(d);
  // Each copy names itself in Test.Which, so the loaded document shows which file was read.
  auto write = [](const std::string& path, const std::string& which, const std::string& app) {
    zvtest::WriteFile(path, "<APP build=\"5750\"><App " + app + "/><Test Which=\"" + which + "\"/></APP>");
  };
  struct Case {
    const char* primary; // the App element's attributes in the program folder's copy; null: none
    const char* user;    // the same in the user's copy
    bool common;         // the common copy exists
    const char* read;    // which copy was read; "" for the built-in defaults
  };
  // The first row has no file at all, so the built-in defaults are loaded, which have no Test
  // element and read as empty.
  const Case cases[] = {
      {nullptr, nullptr, false, ""},
      {"IsMultiUser=\"0\"", nullptr, false, "primary"},
      {"IsMultiUser=\"0\"", "UserPrefs=\"1\"", true, "primary"},
      {"IsMultiUser=\"1\"", nullptr, true, "primary"}, // no copy of the user's yet
      {"IsMultiUser=\"1\"", "UserPrefs=\"1\"", true, "user"},
      {"IsMultiUser=\"1\"", "UserPrefs=\"0\"", true, "common"},
      {"IsMultiUser=\"1\"", "UserPrefs=\"0\"", false, "user"}, // the common copy is missing
  };
  ::setenv("ZELVAR_HOME", program.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", user.c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", common.c_str(), 1);
  // All three files are removed before each row, so files from an earlier row cannot decide a
  // later one.
  for (const Case& c : cases) {
    for (const std::string& f : {program + "/ZV.xml", user + "/Zelvar/ZV.xml", common + "/Zelvar/ZV.xml"})
      std::filesystem::remove(f);
    if (c.primary)
      write(program + "/ZV.xml", "primary", c.primary);
    if (c.user)
      write(user + "/Zelvar/ZV.xml", "user", c.user);
    if (c.common)
      write(common + "/Zelvar/ZV.xml", "common", "");
    TXMLTree doc;
    LoadPrefsDocument(doc);
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(TXMLPrefs(doc.Root()).GetString("Test.Which"), c.read)
        << (c.primary ? c.primary : "-") << " / " << (c.user ? c.user : "-") << " / " << c.common;
  }
  ::unsetenv("ZELVAR_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_DIRS");
}
