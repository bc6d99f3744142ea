/*
 * Checks the language table. Text in the key=value format is parsed into entries that are looked
 * up without regard to case. A missing key comes back as a placeholder and is then kept, and a
 * saved table loads back the same. The tests also load legacy code-page files and the built-in
 * English and Russian resources, and check the global Lang lookup before and after
 * SetLanguageManager.
 */
#include "core/error.h"
#include "skin/language_manager.h"
#include "test_util.h"

#include <gtest/gtest.h>

using namespace zv;

TEST(LanguageManager, FileFormat) {
  TLanguageManager m;
  // Leading and trailing blanks are cut from the whole line, so "  Command.350=Load  " gives the
  // key "Command.350". Blanks beside the first '=' stay part of the key and the value, as "key "
  // shows. Lines whose first non-blank is '#' or ';' are dropped, and so are lines with no '='.
  // That leaves six entries.
  m.LoadFromText("# comment\r\n"
                 "   ; another comment\n"
                 "  \t# indented comment\n"
                 "\n"
                 "no equals sign here\n"
                 "  Command.350=Load  \r\n"
                 "Error.BrokenAVI=This file is broken and opening may take long time.\\nOpen it?\n"
                 "Upper=Keeps \\N as it is\n"
                 "A=b=c\n"
                 "key = value\n"
                 "Last=no line feed");
  EXPECT_EQ(m.Get("Command.350"), "Load");
  EXPECT_EQ(m.Get("command.350"), "Load");
  // The two characters \n in a value become a CR LF pair, while \N is no escape and passes through
  // as written.
  EXPECT_EQ(m.Get("Error.BrokenAVI"), "This file is broken and opening may take long time.\r\nOpen it?");
  EXPECT_EQ(m.Get("Upper"), "Keeps \\N as it is");
  EXPECT_EQ(m.Get("A"), "b=c");
  EXPECT_EQ(m.Get("key "), " value");
  EXPECT_EQ(m.Get("Last"), "no line feed");
  EXPECT_FALSE(m.Has("key"));
  EXPECT_FALSE(m.Has("# comment"));
  EXPECT_EQ(m.Count(), 6u);
}

TEST(LanguageManager, MissingKeysAreRememberedWithTheirPlaceholder) {
  TLanguageManager m;
  // Get on an absent key returns the key in angle brackets and stores that pair, so the key then
  // counts as present and is listed by Lines.
  EXPECT_EQ(m.Get("Config.Missing"), "<Config.Missing>");
  EXPECT_TRUE(m.Has("Config.Missing"));
  EXPECT_EQ(m.Lines(), (std::vector<std::string>{"Config.Missing=<Config.Missing>"}));
}

TEST(LanguageManager, ReplacementIsCaseSensitiveAndLookupIsNot) {
  TLanguageManager m;
  m.Set("Command.350=Load");
  m.Set("Command.350=Open"); // the same spelling replaces
  EXPECT_EQ(m.Get("COMMAND.350"), "Open");
  m.Set("command.350=laden"); // another spelling is a second line
  EXPECT_EQ(m.Count(), 2u);
  // The lookup takes the line that sorts first: "C" (67) before "c" (99).
  EXPECT_EQ(m.Get("command.350"), "Open");
  m.Set("Command.350=Open"); // an exact duplicate is stored once
  EXPECT_EQ(m.Count(), 2u);
  // A line without '=' is ignored by Set just as by LoadFromText.
  m.Set("no separator");
  EXPECT_EQ(m.Count(), 2u);
}

TEST(LanguageManager, SaveAndLoadGiveTheSameTable) {
  zvtest::TempDir dir;
  TLanguageManager m;
  // The non-ASCII bytes in Z's value pass through saving and loading unchanged.
  m.LoadFromText("b.key=two\\nlines\nA.key=x=y\nZ=\xd0\x94\xd0\xb0\n");
  m.Get("Missing.Key");
  m.Set("Odd=lone\nfeed"); // set by code with a bare line feed
  std::string path = dir.file("out.txt");
  m.SaveToFile(path);
  std::string saved = zvtest::ReadFile(path);
  // Entries are written sorted by byte value, so the upper-case keys come before "b.key", and each
  // line ends in CR LF. A bare LF and a CR LF in a value are both written as \n.
  EXPECT_EQ(saved, "A.key=x=y\r\nMissing.Key=<Missing.Key>\r\nOdd=lone\\nfeed\r\nZ=\xd0\x94\xd0\xb0\r\n"
                   "b.key=two\\nlines\r\n");
  TLanguageManager back;
  back.LoadFromFile(path);
  m.Set("Odd=lone\r\nfeed"); // what the file form means
  EXPECT_EQ(back.Lines(), m.Lines());
}

TEST(LanguageManager, LegacyFilesAreDecoded) {
  zvtest::TempDir dir;
  zvtest::WriteFile(dir.file("Russian.txt"), "Command.350=\xc7\xe0\xe3\xf0\xf3\xe7\xe8\xf2\xfc\r\n");
  TLanguageManager m;
  // The second argument names the file's code page, and its bytes are converted to the UTF-8 text
  // that Get returns.
  m.LoadFromFile(dir.file("Russian.txt"), 1251);
  EXPECT_EQ(m.Get("Command.350"), "Загрузить");
  m.LoadFromFile(dir.file("none.txt")); // silently ignored
  m.LoadFromStream(nullptr);
  // Neither the missing file nor the null stream changes the table, so the one entry remains.
  EXPECT_EQ(m.Count(), 1u);
}

TEST(LanguageManager, BuiltInEnglish) {
  TLanguageManager m;
  m.LoadFromResource("LangEn");
  // An unknown resource name loads nothing and raises nothing.
  m.LoadFromResource("NoSuchResource");
  EXPECT_GT(m.Count(), 250u);
  EXPECT_EQ(m.Get("Command.350"), "Load");
  EXPECT_EQ(m.Get("Command.Category.8"), "Application");
  EXPECT_EQ(m.Get("Command.264"), "Bookmarks in playlist");
  EXPECT_EQ(m.Get("Config.Mouse.Left.1"), "Move window");
  EXPECT_EQ(m.Get("DS.Err8004027B"), "DVD decoders was not found.\r\nInstall PowerDVD, WinDVD or Elecard MPEG player.");
  EXPECT_EQ(m.Get("Shutdown.Warning"), "Computer will be turned off in %d seconds.");
  EXPECT_EQ(m.Get("OSD.Saturation"), "Saturation:");
  // Every command of the ten categories has a name.
  for (int c : {50, 52, 100, 106, 150, 159, 200, 207, 250, 267, 300, 320, 350, 356, 400, 405, 450, 459, 500, 502})
    EXPECT_TRUE(m.Has("Command." + std::string(c < 100 ? "0" : "") + std::to_string(c))) << c;
}

TEST(LanguageManager, LangBeforeAndAfterTheManagerExists) {
  // With no manager set, Lang returns the key in braces, unlike the angle brackets a manager gives
  // a missing key.
  EXPECT_EQ(Lang("Core.Alert.OpenError"), "{Core.Alert.OpenError}");
  TLanguageManager m;
  m.Set("Core.Alert.OpenError=Cannot open");
  SetLanguageManager(&m);
  EXPECT_EQ(Lang("core.alert.openerror"), "Cannot open");
  EXPECT_EQ(Lang("Nope"), "<Nope>");
  // m is a local, so the global pointer is cleared before m is destroyed at the end of the test.
  SetLanguageManager(nullptr);
}

TEST(LanguageManager, SaveFailureRaises) {
  TLanguageManager m;
  m.Set("a=b");
  // A file cannot be created under /proc, so saving fails with EZvError.
  EXPECT_THROW(m.SaveToFile("/proc/zelvar-lang.txt"), EZvError);
}

// The built-in Russian table: every English key translated, in UTF-8, with the same placeholders.
TEST(LanguageManager, BuiltInRussianHasEveryKeyOfEnglish) {
  TLanguageManager en, ru;
  en.LoadFromResource("LangEn");
  ru.LoadFromResource("LangRu");
  EXPECT_EQ(ru.Count(), en.Count());
  for (const std::string& line : en.Lines()) {
    // Lines come as key=value, so the key is everything before the first '='.
    const std::string key = line.substr(0, line.find('='));
    ASSERT_TRUE(ru.Has(key)) << key;
    const std::string english = en.Get(key), russian = ru.Get(key);
    // Each of %d and CR LF must appear in both texts or in neither.
    for (const char* mark : {"%d", "\r\n"})
      EXPECT_EQ(english.find(mark) == std::string::npos, russian.find(mark) == std::string::npos) << key;
  }
  EXPECT_EQ(ru.Get("Command.453"), "Выход");
  EXPECT_EQ(ru.Get("Shutdown.Warning"), "Компьютер будет выключен через %d сек.");
  TLanguageManager chosen;
  // No file can be found in that folder, yet the named language's text is returned. After the
  // second call, the English table is the one that answers.
  LoadProgramLanguage(chosen, "Russian", "/nowhere/");
  EXPECT_EQ(chosen.Get("Command.452"), "О программе");
  LoadProgramLanguage(chosen, "English", "/nowhere/");
  EXPECT_EQ(chosen.Get("Command.452"), "About");
}
