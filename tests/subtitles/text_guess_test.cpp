// Subtitle files in the code pages people write them in, each read as its UTF-8 twin when the
// subtitles' character set is left to the program; with the guess off, the bytes stay.
#include "core/stream.h"
#include "subtitles/subtitle_stream.h"
#include "subtitles/text_guess.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <string>
#include <vector>

using namespace zv;

namespace {

// The UTF-8 text in another encoding, through the C library.
std::string Encode(const std::string& utf8, const char* to) {
  iconv_t cd = ::iconv_open(to, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* dst = out.data();
  EXPECT_NE(::iconv(cd, &in, &inLeft, &dst, &outLeft), static_cast<size_t>(-1)) << to;
  ::iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// A SubRip file of the lines, one cue each.
std::string SubRip(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i)
    text += std::to_string(i + 1) + "\r\n00:00:0" + std::to_string(i) + ",000 --> 00:00:0" + std::to_string(i) +
            ",900\r\n" + lines[i] + "\r\n\r\n";
  return text;
}

std::vector<std::string> Read(const std::string& bytes, bool guess) {
  TSubtitleStream s;
  s.SetGuessCodePage(guess);
  TMemoryStream m(bytes);
  s.LoadFromStream(m);
  std::vector<std::string> texts; // without the line break each entry's text ends with
  for (const TSubtitle& t : s.Lines())
    texts.push_back(t.Text.ends_with("\r\n") ? t.Text.substr(0, t.Text.size() - 2) : t.Text);
  return texts;
}

} // namespace

TEST(SubtitleCodePages, EachFileReadsAsItsUtf8Twin) {
  struct Case {
    const char* encoding;
    std::vector<std::string> lines;
  } cases[] = {
      {"WINDOWS-1250",
       {"Zażółć gęślą jaźń, powiedział cicho.", "Pchnąć w tę łódź jeża lub ośm skrzyń fig.",
        "Chrząszcz brzmi w trzcinie w Szczebrzeszynie.", "Źdźbło trawy kołysało się na wietrze.",
        "Dzień dobry, czy mogę zamówić kawę?", "Nie wiem, gdzie są moje klucze."}},
      {"WINDOWS-1251",
       {"Съешь же ещё этих мягких французских булок.", "Да выпей чаю, пока он не остыл.",
        "Широкая электрификация южных губерний.", "Мы встретимся завтра у входа в театр.",
        "Почему ты не позвонил мне вчера вечером?", "Здесь очень тихо и спокойно."}},
      {"KOI8-R",
       {"Съешь же ещё этих мягких французских булок.", "Да выпей чаю, пока он не остыл.",
        "Широкая электрификация южных губерний.", "Мы встретимся завтра у входа в театр.",
        "Почему ты не позвонил мне вчера вечером?", "Здесь очень тихо и спокойно."}},
      {"WINDOWS-1252",
       {"Le cœur déçu mais l'âme plutôt naïve, il rêva.", "Où est la gare, s'il vous plaît ?",
        "Ça ne fait rien, nous irons à pied.", "Les élèves étudient à la bibliothèque.",
        "Il était déjà très tard quand elle arriva.", "Je préfère le café crème, merci."}},
      {"SHIFT_JIS",
       {"いろはにほへと　ちりぬるを", "わかよたれそ　つねならむ", "東京の天気は晴れです。", "明日は雨が降るでしょう。",
        "私はこの映画がとても好きです。", "駅まで歩いて十分かかります。"}},
      {"GB18030",
       {"我能吞下玻璃而不伤身体。", "今天天气很好，我们去公园散步吧。", "这部电影非常有意思。", "请问火车站怎么走？",
        "我明天要去北京出差。", "他们正在会议室里讨论问题。"}},
      {"BIG5",
       {"我能吞下玻璃而不傷身體。", "今天天氣很好，我們去公園散步吧。", "這部電影非常有意思。", "請問火車站怎麼走？",
        "我明天要去台北出差。", "他們正在會議室裡討論問題。"}},
  };
  for (const Case& c : cases) {
    const std::string bytes = Encode(SubRip(c.lines), c.encoding);
    EXPECT_EQ(Read(bytes, true), c.lines) << c.encoding << " guessed as " << GuessEncoding(bytes);
  }
  // Left alone: the file's own bytes, for the code page the user chose to decide.
  const std::string koi = Encode(SubRip(cases[2].lines), "KOI8-R");
  const std::vector<std::string> raw = Read(koi, false);
  ASSERT_EQ(raw.size(), cases[2].lines.size());
  EXPECT_EQ(raw[0], Encode(cases[2].lines[0], "KOI8-R"));
  // UTF-8 is read as it is, and plain ASCII gives no guess.
  EXPECT_EQ(Read(SubRip(cases[1].lines), true), cases[1].lines);
  EXPECT_EQ(GuessEncoding("Hello, world."), "");
}
