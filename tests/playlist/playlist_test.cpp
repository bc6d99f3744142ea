/*
 * Tests the playlist together with its shuffle order, random source, list-file readers and
 * writers, report writer and duration sniffer. The playlist sees only a FakeHost, which records
 * the files its players are asked to play, the commands it runs or posts, and the work it defers.
 * The Playlist fixture ties MapPrefs, the host and one list together. Complete() steps playback
 * the way the engine does: a completion first, then the deferred reaction. Preferences changed
 * between steps switch behaviour such as doublets, repeat and the end action, and file tests write
 * into a temporary folder and read the results back.
 */
#include "playlist/duration_sniffer.h"
#include "playlist/playlist.h"

#include "core/random.h"
#include "map_prefs.h"
#include "mediainfo/media_info.h"
#include "prefs/media_store.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <future>
#include <numeric>
#include <thread>

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Records what the playlist asks for; "players" log the files they were asked to play.
struct FakeHost : IPlaylistHost {
  // Each player's state comes from the name it is asked to play. A name holding "bad" never opens,
  // and one holding "slow" is pending rather than open. For "slow.avi", opened is first true, then
  // false because pending is true; for "slow_bad.avi" it is false from the start.
  struct Player : IPlaylistPlayer {
    FakeHost& host;
    // The constructor and destructor keep a count of live players on the host, so tests can check
    // that the list frees a replaced player and keeps only one.
    explicit Player(FakeHost& h) : host(h) { ++host.livePlayers; }
    ~Player() override { --host.livePlayers; }
    void PlayFile(const std::string& name) override {
      host.played.push_back(fs::path(name).filename().string());
      opened = name.find("bad") == std::string::npos;
      pending = name.find("slow") != std::string::npos; // reached in the background
      opened = opened && !pending;
    }
    bool pending = false;
    bool Opened() const override { return opened; }
    bool Pending() const override { return pending; }
    bool opened = false;
    // The position is read from the host, so a test can set it before asking the list for a
    // bookmark at the play position.
    int64_t GetPosition() override { return host.position; }
    void SeekTo(int64_t p) override { host.seeks.push_back(p); }
    // Every player reports the host's joined list. A test sets it before a completion to act as if
    // the finished entry played several files joined together.
    std::vector<std::string> PlayedParts() const override { return host.joined; }
  };
  // Each call makes a fresh Player bound to this host, so livePlayers counts every player the list
  // still holds.
  std::unique_ptr<IPlaylistPlayer> CreatePlayer(TPlayList&) override { return std::make_unique<Player>(*this); }
  // The fixed 123 lets tests see where the list stores the opened file's duration, since no real
  // file ever has that length here.
  int64_t OpenedDuration() override { return 123; }
  // Commands that are run at once and commands that are posted are kept apart, so tests can tell
  // which ones run inside the completion handler.
  void ExecCommand(int code) override { executed.push_back(code); }
  void PostCommand(int code) override { posted.push_back(code); }
  // Deferred work is only queued. Tests can look at the list before the reaction runs and then
  // drain the queue with RunDeferred.
  void Defer(std::function<void()> work) override { deferred.push_back(std::move(work)); }
  // Counts each time the list yields to the user interface. When duringAdd is set, it also runs
  // that hook in the middle of the addition.
  void ProcessEvents() override {
    ++eventRounds;
    if (duringAdd)
      duringAdd();
  }
  // The extension is upper-cased before comparing, so "mkv" and "MKV" both give "V". Any extension
  // not listed gives an empty string, and the folder test relies on that to leave notes.txt out.
  std::string FileType(const std::string& ext) override {
    std::string e = UpperCase(ext);
    if (e == "AVI" || e == "MKV")
      return "V";
    if (e == "MP3" || e == "OGG")
      return "A";
    if (e == "ZVP")
      return "P";
    return "";
  }
  void ListHasEntries(bool has) override { hasEntries = has; }
  void ShuffleShown(bool on) override { shuffleShown = on; }
  void AddingFinished() override { ++addsFinished; }
  // Each piece of work is moved out and popped before it runs. Work it queues while running is
  // appended and run by the same loop, in arrival order, until the queue is empty.
  void RunDeferred() {
    while (!deferred.empty()) {
      auto w = std::move(deferred.front());
      deferred.pop_front();
      w();
    }
  }

  std::vector<std::string> played;
  std::vector<std::string> joined; // what every player reports it played joined
  std::vector<int> executed, posted;
  std::vector<int64_t> seeks;
  // A deque keeps the deferred work first in, first out.
  std::deque<std::function<void()>> deferred;
  std::function<void()> duringAdd;
  // livePlayers is changed by the players themselves; eventRounds and addsFinished only count
  // calls from the list.
  int livePlayers = 0, eventRounds = 0, addsFinished = 0;
  int64_t position = 0;
  bool hasEntries = false, shuffleShown = false;
};

struct Playlist : ::testing::Test {
  zvtest::MapPrefs prefs;
  FakeHost host;
  // Members are built in declaration order, so prefs and host already exist when the list takes
  // references to them.
  TPlayList list{prefs, host};

  // The "/media/" prefix makes every name absolute, so titles come from the bare file names.
  void AddNames(std::initializer_list<const char*> names) {
    for (const char* n : names)
      list.AddFile(std::string("/media/") + n);
  }
  // Ends the playing entry the way the engine does: completion inside the handler, reaction after.
  void Complete() {
    list.PlayerCompleted();
    // Running the deferred work is what starts the next entry. Without it a completion only marks
    // the end, as the test on freeing players shows.
    host.RunDeferred();
  }
};

} // namespace

TEST_F(Playlist, AddingKeepsOneEntryPerExactNameAndTitlesFromFileNames) {
  list.AddFile("/media/Film.avi");
  list.AddFile("/media/Film.avi");
  list.AddFile("/media/film.avi"); // another file on this system
  list.AddFile("http://radio.example/stream");
  // Of the four additions, the second "/media/Film.avi" is refused as an exact doublet. The
  // lower-case name counts as a different file and stays, which leaves three entries.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0).Title, "Film");
  EXPECT_EQ(list.Items(2).Title, "http://radio.example/stream");
  EXPECT_EQ(list.Items(2).FileName, "http://radio.example/stream");
  // A duration of -1 marks a length that is not known yet.
  EXPECT_EQ(list.Items(0).Duration, -1);
  EXPECT_TRUE(host.hasEntries);
  EXPECT_EQ(host.eventRounds, 4); // every addition lets the user interface breathe
  // With AddDoublet on, the same exact name is accepted as a fourth entry.
  prefs.SetBool("Playlist.AddDoublet", true);
  list.AddFile("/media/Film.avi");
  EXPECT_EQ(list.Count(), 4);
  // Deleting one of two equal entries keeps the other one known to the doublet check.
  prefs.SetBool("Playlist.AddDoublet", false);
  // The fourth entry is deleted while index 0 still holds the name, so the next addition is
  // refused and the count stays at 3.
  list.Delete(3);
  list.AddFile("/media/Film.avi");
  EXPECT_EQ(list.Count(), 3);
  // Deleting index 0 removes the last entry with that name. The next addition is accepted, which
  // brings the count back from 2 to 3.
  list.Delete(0);
  list.AddFile("/media/Film.avi");
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(Playlist, RelativeNamesBecomeAbsoluteAndDurationsComeFromTheMediaCache) {
  zvtest::TempDir dir;
  TMediaCache cache([&] { return dir.str() + "/"; });
  // Durations are stored in the cache as decimal text under the "dur" attribute. A value that does
  // not parse, such as "12x", leaves the entry at -1.
  cache.EnsureEntry("/media/known.avi")->SetAttr("dur", "2500000000");
  cache.EnsureEntry("/media/broken.avi")->SetAttr("dur", "12x");
  TPlayList withCache(prefs, host, &cache);
  withCache.AddFile("/media/known.avi");
  withCache.AddFile("/media/broken.avi");
  // The ".." step is resolved when the name is added, giving "/media/other.avi". A relative name
  // is made absolute against the current working folder.
  withCache.AddFile("/media/sub/../other.avi");
  withCache.AddFile("relative.avi");
  EXPECT_EQ(withCache.Items(0).Duration, 2500000000);
  EXPECT_EQ(withCache.Items(1).Duration, -1);
  EXPECT_EQ(withCache.Items(2).FileName, "/media/other.avi");
  EXPECT_EQ(withCache.Items(3).FileName, (fs::current_path() / "relative.avi").string());
  // SetDuration finds the entry by its file name and writes the length both to the entry and back
  // to the cache, as the decimal text "77".
  withCache.SetDuration("/media/other.avi", 77);
  EXPECT_EQ(withCache.Items(2).Duration, 77);
  EXPECT_EQ(cache.FindEntry("/media/other.avi")->GetAttr("dur"), "77");
}

TEST_F(Playlist, DeletingKeepsOrDropsTheCurrentMark) {
  AddNames({"a.avi", "b.avi", "c.avi", "d.avi"});
  list.SetCurrent(3);
  // Deleting an entry before the current one shifts the mark down with it, from 3 to 2. Deleting
  // the current entry itself clears the mark to -1.
  list.Delete(1);
  EXPECT_EQ(list.CurrentIndex(), 2);
  EXPECT_EQ(list.Items(2).Title, "d");
  list.Delete(2);
  EXPECT_EQ(list.CurrentIndex(), -1);
  list.Delete(7); // out of range: nothing
  EXPECT_EQ(list.Count(), 2);
  // With no current entry, Play starts at index 0 and stores the engine's duration of the opened
  // file on the entry.
  list.Play();
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_EQ(host.played, std::vector<std::string>{"a.avi"});
  EXPECT_EQ(list.Items(0).Duration, 123); // the engine's duration of the opened file
  // An index past the end clears the mark rather than keeping the old one.
  list.SetCurrent(5);
  EXPECT_EQ(list.CurrentIndex(), -1);
}

TEST_F(Playlist, DeletingManyAtOnce) {
  AddNames({"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"});
  list.SetCurrent(2);
  int changes = 0;
  list.onChange = [&] { ++changes; };
  // Duplicate and out-of-range indices are ignored. Only 0 and 4 are removed, leaving b, c and d,
  // and the current entry c moves from 2 to 1.
  list.DeleteMany({4, 0, 4, 99, -1});
  EXPECT_EQ(changes, 1) << "one change for the whole removal";
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0).Title, "b");
  EXPECT_EQ(list.Items(2).Title, "d");
  EXPECT_EQ(list.CurrentIndex(), 1) << "the current entry keeps its mark";
  list.DeleteMany({});
  list.DeleteMany({7});
  EXPECT_EQ(changes, 1) << "nothing removed, nothing changed";
  // The removed names can be added again; the kept ones are still doublets.
  AddNames({"a.avi", "b.avi"});
  EXPECT_EQ(list.Count(), 4);
  list.DeleteMany({0, 1, 2, 3});
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.CurrentIndex(), -1);
  list.onChange = nullptr;
}

TEST_F(Playlist, PreviousAtTheFirstEntry) {
  AddNames({"a.avi", "b.avi", "c.avi"});
  list.SetCurrent(0);
  // Without repeat, Previous at the first entry neither moves nor plays anything.
  list.Previous();
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_TRUE(host.played.empty());
  prefs.SetBool("PlayList.Repeat", true);
  // With repeat, Previous wraps from index 0 to the last index, 2, and plays it.
  list.Previous();
  EXPECT_EQ(list.CurrentIndex(), 2);
  EXPECT_EQ(host.played, std::vector<std::string>{"c.avi"});
  list.Previous();
  EXPECT_EQ(host.played.back(), "b.avi");
}

TEST_F(Playlist, PlaysThroughAndRunsTheEndActionOnce) {
  AddNames({"a.avi", "b.avi", "c.avi"});
  // End action 1 makes the end of the list post command 453. The test checks only that it is
  // posted, and posted once.
  prefs.SetInt("Playlist.OnPlayListEnd", 1);
  list.Play();
  Complete();
  Complete();
  EXPECT_EQ(host.played, (std::vector<std::string>{"a.avi", "b.avi", "c.avi"}));
  EXPECT_TRUE(host.posted.empty());
  // The third completion ends the last entry. Nothing new plays, the mark stays on index 2, and
  // the end command is posted rather than run.
  Complete();
  EXPECT_EQ(host.posted, std::vector<int>{453}); // exit is posted, not run inside the handler
  EXPECT_EQ(host.played.size(), 3u);
  // The command 105 is run at once, not posted, three times in this sequence of three plays.
  EXPECT_EQ(std::count(host.executed.begin(), host.executed.end(), 105), 3);
  EXPECT_EQ(list.CurrentIndex(), 2);

  // With repeat the action runs and the first entry plays again.
  prefs.SetBool("PlayList.Repeat", true);
  host.posted.clear();
  // With repeat on, the end command is still posted, and then the list starts again at its first
  // entry.
  Complete();
  EXPECT_EQ(host.posted, std::vector<int>{453});
  EXPECT_EQ(host.played.back(), "a.avi");
}

TEST_F(Playlist, PartsPlayedInsideAJoinedFilmAreSkipped) {
  prefs.SetBool("Playlist.AddDoublet", true);
  // AddDoublet lets film2 and film3 appear twice, once right after film1 and once after "other".
  AddNames({"film1.avi", "film2.avi", "film3.avi", "other.avi", "film2.avi", "film3.avi"});
  list.Play();
  host.joined = {"/media/film1.avi", "/media/film2.avi", "/media/film3.avi"};
  // The player reports that film1 through film3 were played joined. The completion skips film2 and
  // film3, which follow right after, and plays "other".
  Complete();
  EXPECT_EQ(host.played, (std::vector<std::string>{"film1.avi", "other.avi"}));
  // Only parts that follow it right away count: a later copy of a part plays.
  host.joined.clear();
  // With nothing joined, the completion of "other" plays the later copy of film2 at index 4.
  Complete();
  EXPECT_EQ(host.played.back(), "film2.avi");
  EXPECT_EQ(list.CurrentIndex(), 4);
  // Parts at the end of the list end it.
  prefs.SetInt("Playlist.OnPlayListEnd", 1);
  host.joined = {"/media/film2.avi", "/media/film3.avi"};
  // film3 at index 5 was played inside film2, and nothing follows it. The mark moves onto it
  // without playing it, and the list ends.
  Complete();
  EXPECT_EQ(list.CurrentIndex(), 5);
  EXPECT_EQ(host.posted, std::vector<int>{453});
  EXPECT_EQ(host.played.size(), 3u);
}

TEST_F(Playlist, CompletionNeverFreesThePlayerInsideTheEnginesHandler) {
  AddNames({"a.avi", "b.avi"});
  list.Play();
  IPlaylistPlayer* first = list.Player();
  // Right after the completion the list still holds the same player, so the engine's handler never
  // runs on a freed object.
  list.PlayerCompleted();
  EXPECT_EQ(list.Player(), first);
  EXPECT_EQ(host.livePlayers, 1);
  // The deferred reaction plays b and frees the old player, leaving exactly one alive.
  host.RunDeferred();
  EXPECT_EQ(host.played.back(), "b.avi");
  EXPECT_EQ(host.livePlayers, 1);
  // A completion that arrives after the list is gone does nothing.
  {
    TPlayList gone(prefs, host);
    gone.AddFile("/media/x.avi");
    gone.Play();
    // The list is destroyed before its deferred reaction runs. That reaction then finds no list
    // and plays nothing, so "x.avi" stays the last file played.
    gone.PlayerCompleted();
  }
  host.RunDeferred();
  EXPECT_EQ(host.played.back(), "x.avi");
}

TEST_F(Playlist, AtMostOnePowerActionAtTheEnd) {
  AddNames({"a.avi"});
  // End action 2 is combined with both power flags set, yet only one command, 454, is posted.
  prefs.SetInt("Playlist.OnPlayListEnd", 2);
  list.powerOffWhenDone = true;
  list.hibernateWhenDone = true;
  list.Play();
  Complete();
  EXPECT_EQ(host.posted, std::vector<int>{454});
  host.posted.clear();
  // With end action 0, the flags alone lead to the single command 455.
  prefs.SetInt("Playlist.OnPlayListEnd", 0);
  list.Play();
  Complete();
  EXPECT_EQ(host.posted, std::vector<int>{455});
}

TEST_F(Playlist, ShuffleGoesThroughEveryEntryOnceThenEnds) {
  AddNames({"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"});
  prefs.SetInt("Playlist.OnPlayListEnd", 1);
  list.SetCurrent(2);
  // Entry 2 is playing when shuffle starts. The five completions below still play five different
  // entries, entry 2 among them.
  list.Play(); // the entry playing when shuffle starts is part of the order
  list.ToggleShuffle();
  EXPECT_TRUE(host.shuffleShown);
  host.played.clear();
  for (int i = 0; i < 5; ++i)
    Complete();
  std::vector<std::string> order = host.played;
  ASSERT_EQ(order.size(), 5u);
  std::vector<std::string> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"}));
  EXPECT_TRUE(host.posted.empty());
  // The last place of the order has ended: the action runs once and nothing further plays.
  Complete();
  EXPECT_EQ(host.played.size(), 5u);
  EXPECT_EQ(host.posted, std::vector<int>{453});
  // With repeat: the action runs again and a new order starts at its first place.
  prefs.SetBool("PlayList.Repeat", true);
  host.posted.clear();
  // With repeat on, the end command is posted again and a new order is drawn. Its first place
  // plays, and its position is 0.
  Complete();
  EXPECT_EQ(host.posted, std::vector<int>{453});
  ASSERT_EQ(host.played.size(), 6u);
  EXPECT_EQ(list.Shuffle()->Position(), 0);
  // Order() holds list indices, so the title of the index at place 0 plus ".avi" names the file
  // that was just played.
  EXPECT_EQ(host.played.back(), list.Items(list.Shuffle()->Order()[0]).Title + ".avi");
  list.ToggleShuffle();
  EXPECT_FALSE(list.ShuffleOn());
  EXPECT_FALSE(host.shuffleShown);
}

TEST_F(Playlist, ShuffleWithASingleEntryEndsLikeAPlainList) {
  AddNames({"a.avi"});
  prefs.SetInt("Playlist.OnPlayListEnd", 1);
  list.ToggleShuffle();
  list.Play();
  // With one entry, shuffle ends the list after that entry just as a plain list would, posting the
  // end command once.
  Complete();
  EXPECT_EQ(host.posted, std::vector<int>{453});
  EXPECT_EQ(host.played.size(), 1u);
}

TEST(Shuffle, AnOrderDrawnFromASeedIsAlwaysTheSameAndHoldsEveryIndexOnce) {
  // Each place picks among the indices not used yet, in ascending order, by the random source:
  // the same seed gives the same order, which a saved session relies on.
  struct Case {
    int n;
    std::vector<int> first; // the order's first places
  };
  const Case cases[] = {
      {1, {0}},
      {2, {0, 1}},
      {3, {1, 2, 0}},
      {7, {4, 0, 3, 1, 5, 6, 2}},
      {1000, {765, 957, 611, 893, 365, 377, 542, 520, 466, 259}},
  };
  for (const Case& c : cases) {
    // The count given to the constructor is replaced by Draw(c.n), which draws a fresh order for n
    // entries.
    sfShuffle s(1);
    // The seed is set just before drawing, so each n gets a fixed order from the random source.
    rnd::SetSeed(12345u + static_cast<uint32_t>(c.n));
    s.Draw(c.n);
    // The order holds n indices followed by a closing -1, so its size is n+1.
    ASSERT_EQ(s.Order().size(), static_cast<size_t>(c.n) + 1) << c.n;
    std::vector<int> got(s.Order().begin(), s.Order().begin() + static_cast<std::ptrdiff_t>(c.first.size()));
    EXPECT_EQ(got, c.first) << c.n;
    // Every place but the closing -1, once sorted, must equal 0 to n-1, so each index occurs
    // exactly once.
    std::vector<int> all(s.Order().begin(), s.Order().end() - 1);
    std::sort(all.begin(), all.end());
    std::vector<int> every(static_cast<size_t>(c.n));
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(all, every) << c.n;
    EXPECT_EQ(s.Order().back(), -1);
  }
}

TEST(Shuffle, StepsAndCountChanges) {
  sfShuffle s(3);
  // A new shuffle stands before its first place, at -1.
  EXPECT_EQ(s.Position(), -1);
  // Three steps forward with count 3 return the three indices of one order, in some order.
  std::vector<int> seen{s.Forward(3), s.Forward(3), s.Forward(3)};
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.Position(), 2);
  // Stepping past the last place draws a new order and stands on its first place. Stepping back
  // before the first place does the same.
  s.Forward(3); // past the end: a new order, first place
  EXPECT_EQ(s.Position(), 0);
  s.Backward(3); // before the start: a new order, first place
  EXPECT_EQ(s.Position(), 0);
  // A count different from the current one draws a new order for that count. The index returned
  // lies in the range 0 to 4.
  int v = s.Forward(5); // another count: a new order for it
  EXPECT_EQ(s.Count(), 5);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_GE(v, 0);
  EXPECT_LT(v, 5);
}

TEST(Random, LinearCongruentialSteps) {
  // Each call first advances the seed as seed*134775813+1, modulo 2^32, and returns the high 32
  // bits of seed*range. From seed 0 the seed becomes 1, and (1*100)>>32 is 0.
  rnd::SetSeed(0);
  EXPECT_EQ(rnd::Random(100), 0u); // seed 1: (1 * 100) >> 32
  EXPECT_EQ(rnd::Seed(), 1u);
  // From seed 1, the next step is 1*134775813+1 = 134775814.
  rnd::Random(1);
  EXPECT_EQ(rnd::Seed(), 134775814u);
  rnd::SetSeed(0xFFFFFFFFu);
  uint32_t r = rnd::Random(10);
  // The product wraps in 32 bits. Because the result is the high half of seed*range, it always
  // lies between 0 and range-1.
  EXPECT_EQ(rnd::Seed(), 0xFFFFFFFFu * 134775813u + 1u);
  EXPECT_EQ(r, static_cast<uint32_t>((static_cast<uint64_t>(rnd::Seed()) * 10) >> 32));
}

TEST_F(Playlist, TotalsBookmarksAndNames) {
  // The total is the sum of the known lengths plus one, made negative when any length is unknown.
  // Empty: 0+1 = 1. Two unknown: -(0+1) = -1. One length of 10: -(10+1) = -11. Both known: 10+5+1
  // = 16.
  EXPECT_EQ(list.TotalDuration(), 1);
  AddNames({"a.avi", "b.avi"});
  EXPECT_EQ(list.TotalDuration(), -1);
  list.Items(0).Duration = 10;
  EXPECT_EQ(list.TotalDuration(), -11);
  list.Items(1).Duration = 5;
  EXPECT_EQ(list.TotalDuration(), 16);

  // Bracketed parts, spaces, '-' and '_' are removed: "Film [Rip] - Part_1.avi" becomes
  // "FilmPart1.avi".
  EXPECT_EQ(TPlayList::NormalizeName("Film [Rip] - Part_1.avi"), "FilmPart1.avi");
  EXPECT_EQ(TPlayList::NormalizeName("[x]"), "");
  // An unclosed '[' drops the rest of the name. A lone ']' is kept, so "a]b[c]d[e" becomes "a]bd".
  EXPECT_EQ(TPlayList::NormalizeName("a[b"), "a");
  EXPECT_EQ(TPlayList::NormalizeName("a--b"), "ab");
  EXPECT_EQ(TPlayList::NormalizeName("a]b[c]d[e"), "a]bd");

  // Bookmarks are kept sorted by position whatever order they are added in, so 50, 10, 30 becomes
  // early, mid, late.
  list.AddBookmark(0, "late", 50);
  list.AddBookmark(0, "early", 10);
  list.AddBookmark(0, "mid", 30);
  ASSERT_EQ(list.Items(0).Bookmarks.size(), 3u);
  EXPECT_EQ(list.Items(0).Bookmarks[0].Name, "early");
  EXPECT_EQ(list.Items(0).Bookmarks[2].Name, "late");
  // Deleting index 5 is out of range and does nothing. Deleting index 1 removes "mid", which moves
  // "late" to index 1.
  list.DeleteBookmark(0, 5);
  list.DeleteBookmark(0, 1);
  EXPECT_EQ(list.Items(0).Bookmarks[1].Name, "late");

  // Without a player nothing is marked; with one, the name shows the position to the second.
  list.AddBookmarkAtPlayPosition();
  EXPECT_EQ(list.Items(0).Bookmarks.size(), 2u);
  list.PlayIndex(1);
  // Positions are in units of 10,000 per millisecond. Here that is 1 h 2 min 3 s 456 ms, and the
  // name shows the time to the second with the milliseconds dropped.
  host.position = ((1 * 3600 + 2 * 60 + 3) * 1000 + 456) * 10'000LL;
  list.AddBookmarkAtPlayPosition();
  ASSERT_EQ(list.Items(1).Bookmarks.size(), 1u);
  EXPECT_EQ(list.Items(1).Bookmarks[0].Name, "[ 01:02:03 ]");
  // The second argument of PlayIndex is a bookmark index. Playing entry 1 at bookmark 0 seeks
  // once, to that bookmark's position.
  list.PlayIndex(1, 0);
  EXPECT_EQ(host.seeks, std::vector<int64_t>{host.position});
}

TEST_F(Playlist, SortsReversesAndMoves) {
  AddNames({"c/x.avi", "a/z.avi", "b/y.avi"});
  list.Items(0).Title = "2";
  list.Items(1).Title = "3";
  list.Items(2).Title = "1";
  list.SetCurrent(1);
  // Sorting by full path puts "/media/a/z.avi" first. The current mark follows that entry from
  // index 1 to index 0.
  list.SortByFullPath();
  EXPECT_EQ(list.Items(0).FileName, "/media/a/z.avi");
  EXPECT_EQ(list.CurrentIndex(), 0); // the mark travels with its entry
  list.SortByTitle();
  EXPECT_EQ(list.Items(0).Title, "1");
  // SortByFileName compares base names only: x, y, z puts c/x first.
  list.SortByFileName();
  EXPECT_EQ(list.Items(0).FileName, "/media/c/x.avi");
  list.Reverse();
  EXPECT_EQ(list.Items(0).FileName, "/media/a/z.avi");
  list.Move(0, 2);
  EXPECT_EQ(list.Items(2).FileName, "/media/a/z.avi");
  // A target index of 3 is past the end of a three-entry list, so the move is ignored.
  list.Move(0, 3); // out of range
  EXPECT_EQ(list.Items(2).FileName, "/media/a/z.avi");
}

TEST_F(Playlist, FoldersDvdsAndSimilarFiles) {
  zvtest::TempDir dir;
  fs::create_directories(dir.path() / "tree/sub/deeper");
  fs::create_directories(dir.path() / "dvd/VIDEO_TS");
  for (const char* f : {"tree/one.avi", "tree/notes.txt", "tree/sub/two.mp3", "tree/sub/deeper/three.mkv",
                        "dvd/VIDEO_TS/VIDEO_TS.IFO", "dvd/VIDEO_TS/VTS_01_1.VOB"})
    zvtest::WriteFile(dir.file(f), "x");
  // A link back up the tree is not followed.
  fs::create_directory_symlink(dir.path() / "tree", dir.path() / "tree/sub/loop");
  // Names in natural order, case ignored, folders entered where their names stand.
  for (const char* f : {"tree/Track 10.mp3", "tree/track 9.mp3", "tree/Track 1.mp3", "tree/b.avi"})
    zvtest::WriteFile(dir.file(f), "x");
  // Titles come out in natural order with case ignored, so "Track 1", "track 9", "Track 10". The
  // folder "sub" is entered where its name sorts, so "three" in sub/deeper comes before "two".
  // notes.txt has an unknown type and is left out.
  list.AddList({dir.file("tree")});
  std::vector<std::string> titles;
  for (int i = 0; i < list.Count(); ++i)
    titles.push_back(list.Items(i).Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"b", "one", "three", "two", "Track 1", "track 9", "Track 10"}));
  EXPECT_GE(host.addsFinished, 1);

  // With or without a trailing slash, a folder holding VIDEO_TS adds only its VIDEO_TS.IFO.
  for (std::string name : {dir.file("dvd"), dir.file("dvd") + "/"}) {
    list.Clear();
    list.AddList({name});
    ASSERT_EQ(list.Count(), 1) << name;
    EXPECT_EQ(list.Items(0).FileName, dir.file("dvd/VIDEO_TS/VIDEO_TS.IFO"));
  }

  // Similar files: the first four characters of the normalised names decide.
  fs::create_directories(dir.path() / "series");
  for (const char* f : {"series/Show [HD] - 01.avi", "series/Show_02.avi", "series/Other.avi", "series/Show 03.mp3"})
    zvtest::WriteFile(dir.file(f), "x");
  list.Clear();
  prefs.SetBool("OnOpen.SearchForSimilarFiles", true);
  // Normalised, "Show [HD] - 01.avi" and "Show_02.avi" share their first four characters, "Show",
  // so both are added, with the opened file marked current. "Other.avi" does not match, and the
  // mp3 is not among the two.
  list.AddList({dir.file("series/Show_02.avi")});
  ASSERT_EQ(list.Count(), 2);
  ASSERT_GE(list.CurrentIndex(), 0);
  EXPECT_EQ(list.Items(list.CurrentIndex()).Title, "Show_02");
  // An audio file is added alone.
  list.Clear();
  list.AddList({dir.file("series/Show 03.mp3")});
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(Playlist, ZvpFilesRoundTripWithRelativeEntries) {
  zvtest::TempDir dir;
  fs::create_directories(dir.path() / "lists/media");
  // An entry inside the list's own folder tree is written relative to it. A name elsewhere stays
  // absolute, and a URL is written as it is.
  list.AddFile(dir.file("lists/media/one.avi"));
  list.AddFile("/elsewhere/two.mkv");
  list.AddFile("http://radio.example/live");
  list.Items(0).Title = "First one";
  // The position is 62,345 ms, which is written as "00:01:02.345".
  list.AddBookmark(0, "[ 00:01:02 ]", ((62 * 1000) + 345) * 10'000LL);
  list.AddBookmark(0, "Start", 0);
  // 99 hours and 1 ms. The hour field is not limited to 24, which the read-back below checks.
  list.AddBookmark(1, "Late", ((99LL * 3600) * 1000 + 1) * 10'000LL);
  std::string file = dir.file("lists/mine.zvp");
  list.SaveToZVP(file);
  std::string text = zvtest::ReadFile(file);
  // Entries are separated by CR LF. ">N" gives a title and ">B" a bookmark as hh:mm:ss.mmm and a
  // name, sorted by position. A blank line closes the entry.
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "media/one.avi");
  EXPECT_NE(text.find(">N First one\r\n>B 00:00:00.000 Start\r\n>B 00:01:02.345 [ 00:01:02 ]\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("/elsewhere/two.mkv\r\n"), std::string::npos);

  // Moved together with its media, the list still finds them.
  fs::rename(dir.path() / "lists", dir.path() / "moved");
  TPlayList back(prefs, host);
  back.AddFromZVP(dir.file("moved/mine.zvp"));
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Items(0).FileName, dir.file("moved/media/one.avi"));
  EXPECT_EQ(back.Items(0).Title, "First one");
  ASSERT_EQ(back.Items(0).Bookmarks.size(), 2u);
  EXPECT_EQ(back.Items(0).Bookmarks[1].Position, ((62 * 1000) + 345) * 10'000LL);
  EXPECT_EQ(back.Items(0).Bookmarks[1].Name, "[ 00:01:02 ]");
  EXPECT_EQ(back.Items(1).FileName, "/elsewhere/two.mkv");
  EXPECT_EQ(back.Items(1).Bookmarks[0].Position, ((99LL * 3600) * 1000 + 1) * 10'000LL);
  EXPECT_EQ(back.Items(2).FileName, "http://radio.example/live");
}

TEST_F(Playlist, ZvpReaderToleratesOddLines) {
  zvtest::TempDir dir;
  std::string file = dir.file("odd.zvp");
  zvtest::WriteFile(file, ">N before any entry\n  a.avi  \r\n>N Title A\n>B xx:yy:zz.www broken\n>Q other\n\n\n"
                          "a.avi\n>N Applies to the last entry\n>B 00:00:01.500\nb.avi");
  // The ">N" line before any entry is ignored, and "  a.avi  " is trimmed and resolved against the
  // list's folder. The unreadable time in ">B" gives position 0 while keeping the name "broken",
  // and the unknown ">Q" line is skipped. The second "a.avi" is refused, and "b.avi" on the last
  // line is read without a line end.
  list.AddFromZVP(file);
  ASSERT_EQ(list.Count(), 2);
  // The lines after a refused doublet belong to no entry and are dropped.
  EXPECT_EQ(list.Items(0).Title, "Title A");
  ASSERT_EQ(list.Items(0).Bookmarks.size(), 1u);
  EXPECT_EQ(list.Items(0).Bookmarks[0].Position, 0);
  EXPECT_EQ(list.Items(0).Bookmarks[0].Name, "broken");
  EXPECT_EQ(list.Items(1).Title, "b");
  // A list file that does not exist adds nothing.
  list.AddFromZVP(dir.file("missing.zvp"));
  EXPECT_EQ(list.Count(), 2);
  // A list that cannot be written leaves nothing behind and raises nothing.
  list.SaveToZVP(dir.file("no/such/folder/x.zvp"));
  EXPECT_FALSE(fs::exists(dir.file("no/such/folder/x.zvp")));
}

TEST_F(Playlist, ChangeNotificationsWaitForTheEndOfAnUpdate) {
  int changes = 0;
  list.onChange = [&] { ++changes; };
  // Between BeginUpdate and EndUpdate changes are not announced. EndUpdate then announces them
  // once, however many there were.
  list.BeginUpdate();
  AddNames({"a.avi", "b.avi"});
  EXPECT_EQ(changes, 0);
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  // Moving the current mark does not count as a change to the list.
  list.SetCurrent(0); // no notification
  EXPECT_EQ(changes, 1);
  // Clear announces a change and tells the host the list has no entries.
  list.Clear();
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(host.hasEntries);
}

TEST_F(Playlist, AnEntryOpenedInTheBackgroundGoesOnWhenItsPlayerHasEnded) {
  AddNames({"slow_bad.avi", "slow.avi", "c.avi"});
  list.Play();
  // "slow_bad.avi" is pending, so the list reports that it is still opening, and deferred work
  // does not move on.
  EXPECT_TRUE(list.Opening());
  host.RunDeferred();
  EXPECT_EQ(host.played, std::vector<std::string>{"slow_bad.avi"}) << "nothing moves while it connects";
  // A failed background open moves on to the next entry. That one is pending too, so its length
  // stays unknown.
  list.PlayerOpenEnded(false);
  host.RunDeferred();
  EXPECT_EQ(host.played, (std::vector<std::string>{"slow_bad.avi", "slow.avi"}));
  EXPECT_EQ(list.Items(1).Duration, -1);
  // A successful background open stores the engine's duration, 123, on the entry and starts
  // nothing else.
  list.PlayerOpenEnded(true);
  host.RunDeferred();
  EXPECT_EQ(list.Items(1).Duration, 123) << "the opened length is kept";
  EXPECT_EQ(host.played.size(), 2u);
}

TEST_F(Playlist, AnEntryThatCannotOpenIsSkipped) {
  AddNames({"a.avi", "bad.avi", "c.avi"});
  prefs.SetInt("Playlist.OnPlayListEnd", 1);
  list.Play();
  // After a ends, "bad.avi" cannot open. The list goes on to c on its own, and the end command is
  // not posted before c ends.
  Complete(); // a ends; "bad" fails and the list goes on by itself
  host.RunDeferred();
  EXPECT_EQ(host.played, (std::vector<std::string>{"a.avi", "bad.avi", "c.avi"}));
  EXPECT_TRUE(host.posted.empty());
  Complete();
  EXPECT_EQ(host.posted, std::vector<int>{453});

  // A list where nothing opens tries each entry once, even with repeat, and then ends.
  list.Clear();
  AddNames({"bad1.avi", "bad2.avi"});
  prefs.SetBool("PlayList.Repeat", true);
  host.played.clear();
  host.posted.clear();
  // Repeat on, with no entry that opens: each entry is tried once, then the end command is posted
  // instead of going round forever.
  list.Play();
  host.RunDeferred();
  EXPECT_EQ(host.played, (std::vector<std::string>{"bad1.avi", "bad2.avi"}));
  EXPECT_EQ(host.posted, std::vector<int>{453});
  // A single entry that cannot open ends the list at once.
  list.Clear();
  AddNames({"bad.avi"});
  host.posted.clear();
  // A single entry that cannot open posts the end command after one try.
  list.Play();
  host.RunDeferred();
  EXPECT_EQ(host.posted, std::vector<int>{453});
}

TEST_F(Playlist, M3uAndPlsRoundTripsKeepNamesTitlesAndLengths) {
  zvtest::TempDir dir;
  fs::create_directories(dir.path() / "sub");
  std::string near = dir.file("sub/Café Ñ.mp3");
  list.AddFile(near);
  list.AddFile("/elsewhere/film.avi");
  list.AddFile("http://radio.example/live");
  list.Items(0).Title = "Título, with comma";
  // Lengths are in units of 10,000,000 per second, so this is 200 s. The files store whole
  // seconds: "#EXTINF:200" and Length.
  list.Items(0).Duration = 2'000'000'000; // 200 s
  list.Items(1).Title = "Film";
  for (const char* name : {"list.m3u", "list.m3u8", "list.pls"}) {
    SCOPED_TRACE(name);
    std::string path = dir.file(name);
    if (EndsText(".pls", name))
      list.SaveToPLS(path);
    else
      list.SaveToM3U(path);
    zvtest::MapPrefs p2;
    FakeHost h2;
    TPlayList back{p2, h2};
    back.AddList({path});
    ASSERT_EQ(back.Count(), 3);
    // The title with a comma comes back whole, so the reader splits "#EXTINF:200,Título, with
    // comma" only at the first comma.
    EXPECT_EQ(back.Items(0).FileName, near);
    EXPECT_EQ(back.Items(0).Title, "Título, with comma");
    EXPECT_EQ(back.Items(0).Duration, 2'000'000'000);
    EXPECT_EQ(back.Items(1).FileName, "/elsewhere/film.avi");
    EXPECT_EQ(back.Items(1).Duration, -1) << "an unknown length stays unknown";
    EXPECT_EQ(back.Items(2).FileName, "http://radio.example/live");
  }
  std::string pls = zvtest::ReadFile(dir.file("list.pls"));
  // PLS entries are numbered from 1, and the counts and version follow the entries.
  EXPECT_EQ(pls.rfind("[playlist]\r\nFile1=", 0), 0u) << "numbered from 1";
  EXPECT_NE(pls.find("Length2=-1\r\n"), std::string::npos);
  EXPECT_NE(pls.find("NumberOfEntries=3\r\nVersion=2\r\n"), std::string::npos);
  std::string m3u = zvtest::ReadFile(dir.file("list.m3u"));
  EXPECT_EQ(m3u.rfind("#EXTM3U\r\n#EXTINF:200,Título, with comma\r\n", 0), 0u) << m3u;
  // An unknown length is written as -1 and read back as -1, not as 0.
  EXPECT_NE(m3u.find("#EXTINF:-1,Film\r\n/elsewhere/film.avi\r\n"), std::string::npos);
}

TEST_F(Playlist, LineBreaksInTitlesAndNamesInjectNothing) {
  zvtest::TempDir dir;
  list.AddFile("/m/a.mp3");
  // The entry whose name holds a line break does not come back in any of the three formats, so it
  // cannot add "/etc/passwd.mp3" as an entry.
  list.AddFile("/m/b\n/etc/passwd.mp3"); // a file name may hold a line break
  list.AddFile("/m/c.mp3");
  list.Items(0).Title = "Evil\r\n/etc/injected.avi\n>N x";
  list.AddBookmark(2, "mark\n/etc/bookmarked.avi", 10'000'000);
  for (const char* name : {"l.zvp", "l.m3u", "l.pls"}) {
    SCOPED_TRACE(name);
    std::string path = dir.file(name);
    if (EndsText(".zvp", name))
      list.SaveToZVP(path);
    else if (EndsText(".pls", name))
      list.SaveToPLS(path);
    else
      list.SaveToM3U(path);
    zvtest::MapPrefs p2;
    FakeHost h2;
    TPlayList back{p2, h2};
    back.AddList({path});
    ASSERT_EQ(back.Count(), 2) << zvtest::ReadFile(path);
    EXPECT_EQ(back.Items(0).FileName, "/m/a.mp3");
    // Each CR and LF in a title becomes a space: "\r\n" gives two spaces and "\n" one, so no line
    // of the title can start a new entry.
    EXPECT_EQ(back.Items(0).Title, "Evil  /etc/injected.avi >N x");
    EXPECT_EQ(back.Items(1).FileName, "/m/c.mp3");
  }
}

TEST_F(Playlist, ListsAsOtherPlayersWriteThemLoadWhole) {
  zvtest::TempDir dir;
  // VLC: extended M3U with file URIs, LF line ends and no end on the last line.
  zvtest::WriteFile(dir.file("vlc.m3u"), "#EXTM3U\n#EXTINF:123,Band - Song\nfile:///music/a%20b%C3%A9.mp3\n"
                                         "#EXTVLCOPT:network-caching=1000\n#EXTINF:-1,Radio\nhttps://radio.example/x\n"
                                         "#EXTINF:5,Last\nfile:///music/last.ogg");
  // mpv and GStreamer-based players: a plain list of names, relative to the list, CR LF ends.
  zvtest::WriteFile(dir.file("plain.m3u"), "# a comment\r\nsub/one.mp3\r\n\r\n/abs/two.mp3\r\n");
  // An M3U8 with a byte-order mark before its header.
  zvtest::WriteFile(dir.file("bom.m3u8"), "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:10,Ünï\r\n/u/ü.mp3\r\n");
  // A PLS file as VLC writes it, CR LF.
  zvtest::WriteFile(dir.file("vlc.pls"),
                    "[playlist]\r\nFile1=/p/one.mp3\r\nTitle1=One\r\nLength1=61\r\n"
                    "File2=two.mp3\r\nTitle2=Two\r\nLength2=-1\r\nNumberOfEntries=2\r\nVersion=2\r\n");
  // File URIs are percent-decoded, so "a%20b%C3%A9" becomes "a bé". Option lines are skipped, and
  // the last line is read without a line end.
  list.AddList({dir.file("vlc.m3u")});
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0).FileName, "/music/a bé.mp3");
  EXPECT_EQ(list.Items(0).Title, "Band - Song");
  // "#EXTINF:123" is 123 s, which is 1,230,000,000 in list units.
  EXPECT_EQ(list.Items(0).Duration, 1'230'000'000);
  EXPECT_EQ(list.Items(1).FileName, "https://radio.example/x");
  EXPECT_EQ(list.Items(1).Title, "Radio");
  EXPECT_EQ(list.Items(2).FileName, "/music/last.ogg") << "the last line without a line end";
  list.Clear();
  // Comment lines and blank lines are skipped, and relative names are resolved against the list's
  // folder.
  list.AddList({dir.file("plain.m3u")});
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).FileName, dir.file("sub/one.mp3")) << "relative to the list's folder";
  EXPECT_EQ(list.Items(1).FileName, "/abs/two.mp3");
  list.Clear();
  // The byte-order mark before the header is skipped, so "#EXTM3U" is recognised and the title
  // comes through.
  list.AddList({dir.file("bom.m3u8")});
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).Title, "Ünï");
  list.Clear();
  list.AddList({dir.file("vlc.pls")});
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).Title, "One");
  // Length1=61 becomes 610,000,000. A relative File2 is resolved against the list's folder.
  EXPECT_EQ(list.Items(0).Duration, 610'000'000);
  EXPECT_EQ(list.Items(1).FileName, dir.file("two.mp3"));
  EXPECT_EQ(list.Items(1).Duration, -1);

  // GStreamer-based players (the GNOME playlist parser): PLS with file URIs, a list title, blank
  // lines and LF ends; an M3U8 with URIs and LF ends.
  zvtest::WriteFile(dir.file("gnome.pls"), "[playlist]\nX-GNOME-Title=Evening\nNumberOfEntries=2\n\n"
                                           "File1=file:///music/Caf%C3%A9/01%20Intro.ogg\nTitle1=Intro\n\n"
                                           "File2=http://radio.example:8000/jazz\nTitle2=Jazz Radio\n");
  zvtest::WriteFile(dir.file("gnome.m3u8"), "#EXTM3U\n#EXTINF:245,Ärtist - Sông\nfile:///music/s%C3%B4ng.flac\n"
                                            "#EXTINF:-1,Stream\nhttps://radio.example/live.aac\n");
  list.Clear();
  // Unknown keys before the entries, blank lines, LF ends and NumberOfEntries standing first are
  // all accepted. The URI is percent-decoded.
  list.AddList({dir.file("gnome.pls")});
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).FileName, "/music/Café/01 Intro.ogg");
  EXPECT_EQ(list.Items(0).Title, "Intro");
  EXPECT_EQ(list.Items(1).FileName, "http://radio.example:8000/jazz");
  EXPECT_EQ(list.Items(1).Title, "Jazz Radio");
  list.Clear();
  list.AddList({dir.file("gnome.m3u8")});
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).FileName, "/music/sông.flac");
  EXPECT_EQ(list.Items(0).Title, "Ärtist - Sông");
  EXPECT_EQ(list.Items(0).Duration, 2'450'000'000);
  EXPECT_EQ(list.Items(1).FileName, "https://radio.example/live.aac");
}

TEST_F(Playlist, TitleLinesAfterARefusedDoubletAreDropped) {
  zvtest::TempDir dir;
  list.AddFile("/m/a.mp3");
  zvtest::WriteFile(dir.file("d.m3u"), "#EXTM3U\n#EXTINF:10,New title\n/m/a.mp3\n#EXTINF:20,B\n/m/b.mp3\n");
  zvtest::WriteFile(dir.file("d.pls"), "[playlist]\nFile1=/m/a.mp3\nTitle1=Other\nFile2=/m/c.mp3\nTitle2=C\n");
  // The "New title" line belongs to the refused doublet /m/a.mp3 and is dropped. B is added with
  // its own title.
  list.AddFromM3U(dir.file("d.m3u"));
  // Title1 after the refused File1 is dropped as well. Only c is added, leaving three entries: a,
  // b and c.
  list.AddFromPLS(dir.file("d.pls"));
  ASSERT_EQ(list.Count(), 3);
  // Lengths too large to be real stay unknown (they would overflow the duration).
  zvtest::WriteFile(dir.file("huge.m3u"), "#EXTM3U\n#EXTINF:669072588149890725,Huge\n/m/h.mp3\n");
  zvtest::WriteFile(dir.file("huge.pls"), "[playlist]\nFile1=/m/i.mp3\nLength1=68888888888888888\n");
  // Times 10,000,000 per second, these lengths would overflow the 64-bit duration, so both entries
  // keep -1.
  list.AddFromM3U(dir.file("huge.m3u"));
  list.AddFromPLS(dir.file("huge.pls"));
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Items(3).Duration, -1);
  EXPECT_EQ(list.Items(4).Duration, -1);
  list.Delete(3);
  list.Delete(3);
  // Neither "New title" nor "Other" reached the existing entry.
  EXPECT_EQ(list.Items(0).Title, "a") << "the doublet keeps its own title";
  EXPECT_EQ(list.Items(1).Title, "B");
  EXPECT_EQ(list.Items(2).Title, "C");
}

TEST_F(Playlist, AsxAndLstListsAndUnreadableFiles) {
  zvtest::TempDir dir;
  zvtest::WriteFile(dir.file("l.asx"), "<ASX version=\"3.0\"><Title>x</Title><Entry><Ref HREF=\"http://s.example/1\"/>"
                                       "<ref href=\"http://s.example/ignored\"/></Entry><ENTRY><REF href=\"rel.wma\"/>"
                                       "</ENTRY><Entry><Ref href=\"\"/></Entry></ASX>");
  zvtest::WriteFile(dir.file("l.lst"), "  /x/one.avi  \n\ntwo.avi\n");
  // Tags and attributes are matched with case ignored. Only the first ref of an entry is used, the
  // empty href is skipped, and "rel.wma" is resolved against the list's folder.
  list.AddList({dir.file("l.asx")});
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).FileName, "http://s.example/1");
  EXPECT_EQ(list.Items(1).FileName, dir.file("rel.wma"));
  // Lines are trimmed, blanks are skipped, and relative names are resolved against the list's
  // folder.
  list.AddList({dir.file("l.lst")});
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Items(2).FileName, "/x/one.avi");
  EXPECT_EQ(list.Items(3).FileName, dir.file("two.avi"));
  for (const char* missing : {"none.m3u", "none.pls", "none.asx", "none.lst"})
    list.AddList({dir.file(missing)});
  EXPECT_EQ(list.Count(), 4);
  zvtest::WriteFile(dir.file("bad.asx"), "<not xml");
  // XML that does not parse makes AddFromASX return false and adds nothing.
  EXPECT_FALSE(list.AddFromASX(dir.file("bad.asx")));
  EXPECT_EQ(list.Count(), 4);
  // The same lists by their other names; a file named so that is no XML (a download of ASF media
  // as often as not) is played itself.
  for (const char* name : {"l.wax", "l.WVX", "l.wmx"}) {
    zvtest::WriteFile(dir.file(name), "<asx><entry><ref href=\"" + std::string(name) + ".wma\"/></entry></asx>");
    // .wax, .WVX and .wmx are read as ASX, with the extension's case ignored. Each adds its one
    // ref, for seven entries in all.
    list.AddList({dir.file(name)});
    EXPECT_EQ(list.Items(list.Count() - 1).FileName, dir.file(name) + ".wma") << name;
  }
  zvtest::WriteFile(dir.file("media.asx"), std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8));
  // Through AddList, each of these files with an ASX extension that does not read as one is added
  // as an entry itself. That gives entries 7 and 8.
  list.AddList({dir.file("media.asx"), dir.file("bad.asx")});
  ASSERT_EQ(list.Count(), 9);
  EXPECT_EQ(list.Items(7).FileName, dir.file("media.asx"));
  EXPECT_EQ(list.Items(8).FileName, dir.file("bad.asx"));
}

TEST_F(Playlist, AReportRepeatsItsEntryPartAndSumsTheTotals) {
  zvtest::TempDir dir;
  zvtest::WriteFile(dir.file("x & y.wav"), zvtest::SilentWav(2000));
  zvtest::WriteFile(dir.file("z.wav"), zvtest::SilentWav(3000));
  std::string templ = dir.file("t.txt");
  zvtest::WriteFile(templ, "*.txt\nHEAD|%EntryStart%[%No% %CellColor% %FileName% %Size% %VideoDuration%]%EntryEnd%"
                           "|%TotalFilesNumber% %TotalSize% %TotalDuration% %LastUpdate% %ZVVersion%");
  TPlayList::TReportContext context;
  context.version = "1.0.2";
  context.lastUpdate = "9/12/2026 (14:05)";
  std::vector<int> progress;
  context.progress = [&](int i) { progress.push_back(i); };
  // An empty list: head and tail only.
  list.WriteReport(dir.file("empty.txt"), templ, context);
  EXPECT_EQ(zvtest::ReadFile(dir.file("empty.txt")), "HEAD||0 0 Byte(s) 0 {Info.Sec} 9/12/2026 (14:05) 1.0.2");
  list.AddFile(dir.file("x & y.wav"));
  list.AddFile(dir.file("z.wav"));
  list.WriteReport(dir.file("r.txt"), templ, context);
  // Row colours alternate, #EEFFFF then #FFFFEE. The totals add up the entries: 15.67 + 23.48 =
  // 39.15 KB and 2 + 3 = 5 seconds.
  EXPECT_EQ(zvtest::ReadFile(dir.file("r.txt")),
            "HEAD|[1 #EEFFFF x & y.wav 15.67 KB 0:00:02.000][2 #FFFFEE z.wav 23.48 KB 0:00:03.000]"
            "|2 39.15 KB 5 {Info.Sec} 9/12/2026 (14:05) 1.0.2");
  // The progress callback gets each entry's index in turn.
  EXPECT_EQ(progress, (std::vector<int>{0, 1}));
  // In an HTML report the values are escaped.
  list.WriteReport(dir.file("r.html"), templ, context);
  EXPECT_NE(zvtest::ReadFile(dir.file("r.html")).find("x &amp; y.wav"), std::string::npos);
  // A template without a line break is the template whole; a missing one is the built-in page.
  zvtest::WriteFile(dir.file("one.txt"), "%EntryStart%<%No%>%EntryEnd%");
  // With no line break, the whole file is the template, so "<1><2>" is just the entry part
  // repeated.
  list.WriteReport(dir.file("one.out"), dir.file("one.txt"), context);
  EXPECT_EQ(zvtest::ReadFile(dir.file("one.out")), "<1><2>");
  // A template that cannot be read gives the built-in HTML page, which starts with a utf-8 charset
  // declaration and ends by closing the table, body and page.
  list.WriteReport(dir.file("builtin.html"), dir.file("missing.txt"), context);
  std::string page = zvtest::ReadFile(dir.file("builtin.html"));
  EXPECT_EQ(page.rfind("<HTML><HEAD><META charset=\"utf-8\"><TITLE>ZV report</TITLE>\r\n", 0), 0u)
      << "the page says how its text is encoded";
  EXPECT_NE(page.find("<TR bgcolor=\"#FFFFEE\"><TD bgcolor=\"#CCCCCC\">2</TD><TD>z.wav (WAV) MT:(A)</TD>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.substr(page.size() - 22), "</TABLE></BODY></HTML>");

  // The detector describes the files the own readers do not know, but streams are not contacted.
  struct Detector : IMediaDetector {
    std::vector<std::string> asked;
    bool Detect(const std::string& name, std::vector<TDetectedStream>&) override {
      asked.push_back(name);
      return false;
    }
  } detector;
  zvtest::WriteFile(dir.file("odd.xyz"), std::string(64, 'x'));
  list.AddFile(dir.file("odd.xyz"));
  list.AddFile("http://radio.example:8000/live");
  context.detector = &detector;
  // Only the local file with an unknown extension is passed to the detector. The stream is not,
  // and its row shows the title "live" and a size of 0.
  list.WriteReport(dir.file("d.txt"), templ, context);
  EXPECT_EQ(detector.asked, (std::vector<std::string>{dir.file("odd.xyz")}));
  EXPECT_NE(zvtest::ReadFile(dir.file("d.txt")).find("[4 #FFFFEE live 0 Byte(s)"), std::string::npos)
      << zvtest::ReadFile(dir.file("d.txt"));
}

namespace {
// Runs driver ticks until the sniffer has nothing more to do in view.
bool TickUntilIdle(TSnifferDriver& driver, int top, int rows) {
  // Ticks with the window shown until the driver stops running. The result is WaitUntil's, so
  // false means the sniffer was still busy when time ran out.
  return zvtest::WaitUntil([&] {
    driver.Tick(true, top, rows);
    return !driver.Running();
  });
}
} // namespace

TEST_F(Playlist, TheSnifferMeasuresWhatTheWindowShowsOneFileAtATime) {
  AddNames({"a.mp3", "b.mp3", "c.mp3", "bad.mp3", "d.mp3"});
  list.AddFile("http://radio.example/live");
  list.Items(1).Duration = 5;
  std::mutex lock;
  std::vector<std::string> measured;
  // The measure may run off the test thread, so the log is guarded by the lock. Each result is
  // 10,000,000 times the number of files measured so far, which shows the order of the calls; a
  // name with "bad" gives -1.
  TSnifferDriver driver(list, [&](const std::string& name) -> int64_t {
    std::lock_guard<std::mutex> guard(lock);
    measured.push_back(fs::path(name).filename().string());
    return name.find("bad") != std::string::npos ? -1 : 10'000'000 * static_cast<int64_t>(measured.size());
  });
  // A hidden window starts no measuring at all.
  driver.Tick(false, 0, 3);
  EXPECT_FALSE(driver.Running()) << "nothing is measured while the window is hidden";
  // The window shows rows 0-2: a and c are measured, b already has a length.
  ASSERT_TRUE(TickUntilIdle(driver, 0, 3));
  EXPECT_FALSE(driver.Running()) << "with every visible length known the sniffer goes";
  {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(measured, (std::vector<std::string>{"a.mp3", "c.mp3"}));
  }
  EXPECT_EQ(list.Items(0).Duration, 10'000'000);
  EXPECT_EQ(list.Items(2).Duration, 20'000'000);
  EXPECT_EQ(list.Items(4).Duration, -1) << "not in view";
  // Scrolling down: the unreadable file is tried once, the stream never.
  ASSERT_TRUE(TickUntilIdle(driver, 3, 3));
  ASSERT_TRUE(TickUntilIdle(driver, 3, 3));
  {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(measured, (std::vector<std::string>{"a.mp3", "c.mp3", "bad.mp3", "d.mp3"}));
  }
  EXPECT_EQ(list.Items(3).Duration, -1) << "no 0 is stored for a file that could not be measured";
  EXPECT_EQ(list.Items(4).Duration, 40'000'000);
  EXPECT_EQ(list.Items(5).Duration, -1);
  // Hiding the window stops a running sniffer at the next tick.
  list.Items(0).Duration = -1;
  driver.Tick(true, 0, 3);
  EXPECT_TRUE(driver.Running());
  driver.Tick(false, 0, 3);
  EXPECT_FALSE(driver.Running());
}

TEST_F(Playlist, ClosingDoesNotWaitForASlowMeasurement) {
  // The promises are held through shared pointers copied into the measure, so they outlive the
  // sniffer for as long as its worker holds the measure.
  auto release = std::make_shared<std::promise<void>>();
  auto started = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<void>>();
  std::shared_future<void> go = release->get_future().share();
  std::future<void> running = started->get_future();
  std::future<void> ended = finished->get_future();
  {
    TDurationSniffer sniffer([go, started, finished](const std::string&) -> int64_t {
      started->set_value();
      go.wait();
      finished->set_value();
      return 1;
    });
    sniffer.Request("/slow/file.mp3");
    // This waits until the measure has really started before the sniffer is destroyed, so the
    // destructor runs during a measurement.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  } // the destructor returns while the measurement still runs
  // The measurement is still blocked on the release, which shows the destructor did not wait for
  // it.
  EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  release->set_value();
  EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The detached worker leaves once it lets go of what it measured with.
  EXPECT_TRUE(zvtest::WaitUntil([&] { return finished.use_count() == 1; }));
}

TEST_F(Playlist, TheDefaultMeasureReadsRegularFilesOnly) {
  zvtest::TempDir dir;
  zvtest::WriteFile(dir.file("two.wav"), zvtest::SilentWav(2000));
  zvtest::WriteFile(dir.file("junk.mp3"), std::string(100, 'j'));
  // Two seconds of sound gives 20,000,000, at 10,000,000 per second.
  EXPECT_EQ(TDurationSniffer::DefaultMeasure(dir.file("two.wav")), 20'000'000);
  // Content that is not media, a folder and a missing file each give -1 rather than 0.
  EXPECT_EQ(TDurationSniffer::DefaultMeasure(dir.file("junk.mp3")), -1);
  EXPECT_EQ(TDurationSniffer::DefaultMeasure(dir.str()), -1) << "a folder";
  EXPECT_EQ(TDurationSniffer::DefaultMeasure(dir.file("missing.wav")), -1);
}
