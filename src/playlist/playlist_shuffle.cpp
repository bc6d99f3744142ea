// The shuffle order: every entry once, in a random order, forward and back.
#include "playlist/playlist.h"

#include "core/random.h"

#include <algorithm>

namespace zv {

namespace {

// Order statistics over the indices 0..n-1 that are still free: the r-th free index in O(log n).
class TFreeIndices {
public:
  explicit TFreeIndices(int n) : tree_(static_cast<size_t>(n) + 1, 0) {
    for (int i = 1; i <= n; ++i) {
      tree_[static_cast<size_t>(i)] += 1;
      int parent = i + (i & -i);
      if (parent <= n)
        tree_[static_cast<size_t>(parent)] += tree_[static_cast<size_t>(i)];
    }
    step_ = 1;
    while (step_ * 2 <= n)
      step_ *= 2;
  }
  // Takes the r-th (0-based) free index out.
  int Take(int r) {
    int pos = 0;
    int n = static_cast<int>(tree_.size()) - 1;
    for (int step = step_; step > 0; step /= 2)
      if (pos + step <= n && tree_[static_cast<size_t>(pos + step)] <= r) {
        pos += step;
        r -= tree_[static_cast<size_t>(pos)];
      }
    for (int i = pos + 1; i <= n; i += i & -i)
      tree_[static_cast<size_t>(i)] -= 1;
    return pos;
  }

private:
  std::vector<int> tree_;
  int step_ = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Shuffle order

sfShuffle::sfShuffle(int count) {
  Generate(count);
  position_ = -1;
}

void sfShuffle::Generate(int count) {
  rnd::Randomize();
  Draw(count);
}

void sfShuffle::Draw(int count) {
  count_ = std::max(count, 0);
  order_.assign(static_cast<size_t>(count_) + 1, -1);
  // Each place draws among the indices not used yet, in ascending order.
  TFreeIndices free(count_);
  for (int j = 0; j < count_; ++j) {
    int r = static_cast<int>(rnd::Random(static_cast<uint32_t>(count_ - j)));
    order_[static_cast<size_t>(j)] = free.Take(r);
  }
}

int sfShuffle::Forward(int count) {
  ++position_;
  if (position_ > count - 1 || count != count_) {
    Generate(count);
    position_ = 0;
  }
  return order_[static_cast<size_t>(position_)];
}

int sfShuffle::Backward(int count) {
  --position_;
  if (position_ < 0 || count != count_) {
    Generate(count);
    position_ = 0;
  }
  return order_[static_cast<size_t>(position_)];
}

} // namespace zv
