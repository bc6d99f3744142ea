// The translators' tool: the program's keys, filtered to those a table lacks; a text stored with
// "+" or Enter; both tables written to the user's folder (started from the built-in texts).
#include "ui/translator_window.h"

#include "test_util.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace zv;

TEST(Translator, ListsFiltersStoresAndWritesBothTables) {
  zvtest::TempDir dir;
  const std::string folder = dir.file("translations") + "/";
  TLanguageManager program;
  program.LoadFromResource("LangEn");
  program.Set("Test.OnlyHere=Only in the program");
  {
    TTranslForm w(program, folder);
    EXPECT_EQ(w.windowTitle(), "Translator");
    EXPECT_EQ(static_cast<size_t>(w.Keys()->count()), program.Count());
    // Only the key the built-in Russian table lacks is left with "Empty SEC".
    w.EmptySecondary()->click();
    ASSERT_EQ(w.Keys()->count(), 1);
    EXPECT_EQ(w.Keys()->item(0)->text(), "Test.OnlyHere");
    w.Keys()->setCurrentRow(0);
    EXPECT_EQ(w.Keyword()->text(), "Test.OnlyHere");
    EXPECT_EQ(w.SecondaryText()->text(), "<Test.OnlyHere>");
    w.SecondaryText()->setText("Только в программе");
    QTest::keyClick(w.SecondaryText(), Qt::Key_Return);
    EXPECT_EQ(w.Keys()->count(), 0) << "translated, so no longer listed";
    // Both filters: a key either table lacks.
    w.EmptyPrimary()->click();
    EXPECT_EQ(w.Keys()->count(), 1);
    w.EmptySecondary()->click();
    w.EmptyPrimary()->click();
    EXPECT_EQ(static_cast<size_t>(w.Keys()->count()), program.Count());
    w.accept();
  }
  const std::string russian = zvtest::ReadFile(folder + "LangRu.txt");
  EXPECT_NE(russian.find("Test.OnlyHere=Только в программе\r\n"), std::string::npos);
  EXPECT_NE(russian.find("Command.453=Выход\r\n"), std::string::npos) << "started from the built-in texts";
  EXPECT_NE(zvtest::ReadFile(folder + "LangEn.txt").find("Test.OnlyHere=<Test.OnlyHere>"), std::string::npos)
      << "the lookup's placeholder is kept for the translator";
  // Opened again, the tables come from the folder.
  TTranslForm again(program, folder);
  again.EmptySecondary()->click();
  EXPECT_EQ(again.Keys()->count(), 0);
}
