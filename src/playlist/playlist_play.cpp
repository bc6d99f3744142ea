// Playing the list: the current entry, moves forward and back, and the end of the list.
#include "playlist/playlist.h"
#include "prefs/pref_read.h"

#include "commands/command_codes.h"
#include "core/stream.h"
#include "filters/cached_file.h"

namespace zv {

// ---------------------------------------------------------------------------------------------
// Playing

void TPlayList::Play() {
  if (Count() <= 0)
    return;
  if (CurrentIndex() < 0)
    SetCurrent(0);
  PlayCurrent();
  host_.ShowCurrentRow();
  Changed();
}

void TPlayList::PlayCurrent() {
  windowWasActive_ = host_.MainWindowActive();
  Stop();
  int current = CurrentIndex();
  if (current < 0)
    return;
  player_ = host_.CreatePlayer(*this);
  if (!player_)
    return;
  player_->PlayFile(Items(current).FileName);
  if (player_ && player_->Pending())
    return; // the player tells how it ended
  OpenEnded(!player_ || player_->Opened());
}

void TPlayList::PlayerOpenEnded(bool opened) { OpenEnded(opened); }

void TPlayList::OpenEnded(bool opened) {
  int current = CurrentIndex();
  if (player_ && !opened) {
    // The player has told the user why; the list goes on with the next entry as if this one had
    // ended. Once every entry has failed in turn, the list ends there.
    bool allFailed = ++failedInARow_ >= Count();
    std::weak_ptr<bool> alive = alive_;
    host_.Defer([this, alive, allFailed] {
      if (auto a = alive.lock(); !a || !*a)
        return;
      if (!allFailed) {
        OnComplete();
        return;
      }
      failedInARow_ = 0;
      OnPlayListEnd();
    });
    return;
  }
  failedInARow_ = 0;
  int64_t duration = host_.OpenedDuration();
  if (current >= 0 && player_ && duration >= 0)
    Items(current).Duration = duration;
  host_.PlaybackStarted();
}

void TPlayList::PlayIndex(int index, int bookmark) {
  if (index < 0 || index >= Count())
    return;
  SetCurrent(index);
  Play();
  const auto& marks = Items(index).Bookmarks;
  if (player_ && bookmark >= 0 && bookmark < static_cast<int>(marks.size()))
    player_->SeekTo(marks[static_cast<size_t>(bookmark)].Position);
}

void TPlayList::Stop() { player_.reset(); }

int TPlayList::ShuffleIndex(int count, bool forward) {
  if (!shuffle_ || count <= 1)
    return 0;
  int n = forward ? shuffle_->Forward(count) : shuffle_->Backward(count);
  return n < 0 ? 0 : n;
}

void TPlayList::Next() {
  int count = Count();
  if (count <= 0)
    return;
  int n;
  if (shuffle_) {
    if (!Repeat() && shuffle_->Count() == count && shuffle_->Position() == count - 1)
      return;
    n = ShuffleIndex(count, true);
  } else {
    n = CurrentIndex() + 1;
    if (n >= count) {
      if (!Repeat())
        return;
      n = 0;
    }
  }
  SetCurrent(n);
  Play();
}

void TPlayList::Previous() {
  int count = Count();
  if (count <= 0)
    return;
  SetCurrent(shuffle_ ? ShuffleIndex(count, false) : CurrentIndex() - 1);
  if (CurrentIndex() < 0) {
    if (Repeat()) {
      SetCurrent(count - 1);
    } else {
      SetCurrent(0);
      return;
    }
  }
  Play();
}

void TPlayList::PlayerCompleted() {
  // The player is inside the engine's event handler: it must not be freed there.
  std::weak_ptr<bool> alive = alive_;
  host_.Defer([this, alive] {
    if (auto a = alive.lock(); a && *a)
      OnComplete();
  });
}

void TPlayList::OnComplete() {
  std::vector<std::string> parts = player_ ? player_->PlayedParts() : std::vector<std::string>();
  host_.ExecCommand(cmdPause);
  int count = Count();
  // A single entry has no order to go through: the list simply ends.
  bool shuffling = shuffle_ && count > 1;
  // A film played joined has played its later parts too: when they follow it in the list, they
  // count as played.
  int current = CurrentIndex();
  if (!shuffling && current >= 0) {
    size_t k = 1;
    while (k < parts.size() && current + 1 < count && Items(current + 1).FileName == parts[k]) {
      ++current;
      ++k;
    }
    SetCurrent(current);
  }
  if (shuffling && shuffle_->Position() + 1 == count)
    OnPlayListEnd();
  if (!shuffling && CurrentIndex() >= count - 1) {
    OnPlayListEnd();
    if (!Repeat())
      return;
  }
  Next();
}

void TPlayList::OnPlayListEnd() {
  int action = endActionOverride >= 0 ? endActionOverride : PrefInt(&prefs_, "Playlist.OnPlayListEnd");
  bool powerAction = false;
  if (action == 1) {
    host_.PostCommand(cmdExit);
  } else if (action == 2) {
    host_.PostCommand(cmdPowerOff);
    powerAction = true;
  }
  // One power action at most, however many ask for one.
  if (hibernateWhenDone && !powerAction) {
    host_.PostCommand(cmdHibernate);
    powerAction = true;
  }
  if (powerOffWhenDone && !powerAction)
    host_.PostCommand(cmdPowerOff);
}

void TPlayList::ToggleShuffle() {
  if (shuffle_)
    shuffle_.reset();
  else
    shuffle_ = std::make_unique<sfShuffle>(Count());
  host_.ShuffleShown(shuffle_ != nullptr);
}

} // namespace zv
