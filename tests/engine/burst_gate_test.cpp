#include "core/tsan_annotations.h"
#include "playback/engine/gst_burst_gate.h"
#include "playback/engine/gst_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A queue with the gate between a pad the test pushes pictures into from a thread of its own and
// a consumer that takes one picture each time the test lets it.
class TGatedQueue {
public:
  TGatedQueue(int width, int height) {
    eng::StartGStreamer();
    queue_ = gst_element_factory_make("queue", nullptr);
    eng::AddBurstGate(queue_, 8, 24u << 20);
    in_ = gst_pad_new("in", GST_PAD_SRC);
    out_ = gst_pad_new("out", GST_PAD_SINK);
    gst_pad_set_element_private(out_, this);
    gst_pad_set_chain_function(out_, [](GstPad* pad, GstObject*, GstBuffer* b) {
      static_cast<TGatedQueue*>(gst_pad_get_element_private(pad))->Take(b);
      return GST_FLOW_OK;
    });
    GstPad* sink = gst_element_get_static_pad(queue_, "sink");
    GstPad* src = gst_element_get_static_pad(queue_, "src");
    gst_pad_set_active(in_, TRUE);
    gst_pad_set_active(out_, TRUE);
    EXPECT_EQ(gst_pad_link(in_, sink), GST_PAD_LINK_OK);
    EXPECT_EQ(gst_pad_link(src, out_), GST_PAD_LINK_OK);
    gst_object_unref(sink);
    gst_object_unref(src);
    gst_element_set_state(queue_, GST_STATE_PLAYING);
    gst_pad_push_event(in_, gst_event_new_stream_start("pictures"));
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width,
                                        "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, 25, 1, nullptr);
    gst_pad_push_event(in_, gst_event_new_caps(caps));
    gst_caps_unref(caps);
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_pad_push_event(in_, gst_event_new_segment(&segment));
    pusher_ = std::thread([this] {
      while (!stop_ && gst_pad_push(in_, gst_buffer_new_allocate(nullptr, 16, nullptr)) == GST_FLOW_OK)
        ++pushed_;
      pusherDone_ = true;
    });
  }
  ~TGatedQueue() {
    LetGo();
    gst_pad_push_event(in_, gst_event_new_flush_start());
    gst_element_set_state(queue_, GST_STATE_NULL);
    ZV_TSAN_ACQUIRE(this); // the queue's thread has stopped, out of the thread sanitizer's sight
    pusher_.join();
    gst_object_unref(queue_);
    gst_object_unref(in_);
    gst_object_unref(out_);
  }
  void LetGo() {
    {
      // The consumer lets go first: the flush waits for the queue's thread to come back.
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
      cv_.notify_all();
    }
  }
  guint Level() const {
    guint n = 0;
    g_object_get(queue_, "current-level-buffers", &n, nullptr);
    return n;
  }
  // Lets the consumer take one more picture and waits until it has the next one in hand.
  void Release() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      ++allowed_;
      cv_.notify_all();
    }
    ASSERT_TRUE(WaitFor([this] { return taken_ > allowed_; }));
  }
  static bool WaitFor(const std::function<bool()>& done) {
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(1ms))
      if (done())
        return true;
    return false;
  }
  // Waits until the pusher has been stuck for a while.
  void WaitUntilBlocked() {
    int last = -1;
    ASSERT_TRUE(WaitFor([&] {
      const int now = pushed_;
      const bool still = now == last;
      last = now;
      std::this_thread::sleep_for(30ms);
      return still && pushed_ == now;
    }));
  }
  GstPad* In() const { return in_; }
  std::atomic<int> pushed_{0};
  std::atomic<bool> pusherDone_{false};

private:
  void Take(GstBuffer* b) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      ++taken_;
      cv_.wait(guard, [this] { return stop_ || allowed_ >= taken_; });
    }
    gst_buffer_unref(b);
    ZV_TSAN_RELEASE(this);
  }
  GstElement* queue_;
  GstPad *in_, *out_;
  std::thread pusher_;
  std::mutex lock_;
  std::condition_variable cv_;
  std::atomic<int> allowed_{0}, taken_{0};
  std::atomic<bool> stop_{false};
};

TEST(BurstGate, HowManyPicturesTheQueueHoldsFollowsTheirSize) {
  const struct {
    size_t pictureBytes;
    unsigned expected;
  } cases[] = {
      {720 * 576 * 3 / 2, 8}, {1920 * 1080 * 3 / 2, 8}, {1920 * 1080 * 2, 6}, {3840 * 2160 * 3 / 2, 2}, {0, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(eng::BurstPictures(8, 24u << 20, c.pictureBytes), c.expected) << c.pictureBytes;
}

TEST(BurstGate, AFullQueueDrainsToTwoPicturesBeforeTheDecoderGoesOn) {
  TGatedQueue q(1920, 1080);
  q.WaitUntilBlocked();
  const guint most = q.Level();
  EXPECT_GE(most, 5u);
  EXPECT_LE(most, 8u);
  const int before = q.pushed_;
  // Shown one by one, the pictures drain the queue while the decoder waits (a queue without the
  // gate would take a new picture for each one shown)...
  for (guint level = q.Level(); level > 2 && !testing::Test::HasFatalFailure(); level = q.Level()) {
    q.Release();
    std::this_thread::sleep_for(20ms);
    if (level > 3) {
      EXPECT_EQ(q.pushed_, before) << "a picture entered with " << level - 1 << " in the queue";
    } else {
      break;
    }
  }
  // ...and with two pictures left it decodes a burst that fills the queue again.
  ASSERT_TRUE(TGatedQueue::WaitFor([&] { return q.Level() + 1 >= most; }));
  EXPECT_GE(q.pushed_ - before, static_cast<int>(most) - 2);
}

TEST(BurstGate, LargePicturesAndFlushesAreNotHeldBack) {
  TGatedQueue q(3840, 2160); // two 4K pictures would take the whole allowance: no bursts
  q.WaitUntilBlocked();
  EXPECT_LE(q.Level(), 2u);
  const int before = q.pushed_;
  q.Release();
  ASSERT_TRUE(TGatedQueue::WaitFor([&] { return q.pushed_ > before; }));
  // A flush lets a waiting decoder go at once, as any queue does (the flush itself returns once
  // the consumer has let go of its picture).
  q.WaitUntilBlocked();
  std::thread flush([&] { gst_pad_push_event(q.In(), gst_event_new_flush_start()); });
  EXPECT_TRUE(TGatedQueue::WaitFor([&] { return q.pusherDone_.load(); }));
  q.LetGo();
  flush.join();
}

} // namespace
