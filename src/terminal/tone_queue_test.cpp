#include "terminal/tone_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace terminal {
namespace {

using std::chrono::milliseconds;
using Clock = ToneQueue::Clock;

// A tone queue on a clock the test moves, driven as the terminal's wait loop drives it: it
// sleeps until the next due tone and sounds it. Records when each tone started, in ms.
class ToneQueueTest : public ::testing::Test {
 protected:
  Clock::time_point now{milliseconds(1000)};
  ToneQueue tones{[this] { return now; }};
  std::vector<long> started;

  long at() const {
    return static_cast<long>(
        std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count() - 1000);
  }
  void beep() {
    if (tones.request()) {
      started.push_back(at());
    }
  }
  // Runs the wait loop until `until` ms, sounding due tones.
  void waitUntil(long until) {
    const Clock::time_point end{milliseconds(1000 + until)};
    while (tones.nextDue() <= end && now <= end) {
      now = std::max(now, tones.nextDue());
      if (tones.takeDue()) {
        started.push_back(at());
      } else {
        now += milliseconds(1);  // not due after all: the loop would sleep a little more
      }
    }
    now = std::max(now, end);
  }
};

// Queued tones follow each other without a gap: two tones take two tone lengths.
TEST_F(ToneQueueTest, QueuedTonesPlayBackToBack) {
  beep();
  now += milliseconds(100);
  beep();
  beep();
  EXPECT_EQ(tones.queued(), 2);
  waitUntil(2000);
  EXPECT_EQ(started, (std::vector<long>{0, 247, 494}));
  // Once the queue is empty, a tone asked for later sounds at once.
  beep();
  EXPECT_EQ(started.back(), 2000);
}

// A burst of bells keeps only a few: the one sounding and a short queue behind it.
TEST_F(ToneQueueTest, BurstIsBounded) {
  for (int i = 0; i < 36; ++i) {
    beep();
  }
  EXPECT_EQ(tones.queued(), ToneQueue::kMaxQueued);
  waitUntil(20000);
  EXPECT_EQ(started, (std::vector<long>{0, 247, 494, 741}));
}

// The end waits for the sounding tone only; queued ones are dropped and never sound.
TEST_F(ToneQueueTest, FinishWaitsOnlyForTheSoundingTone) {
  beep();
  beep();
  beep();
  now += milliseconds(100);
  const auto end = tones.finish();
  EXPECT_EQ(std::chrono::duration_cast<milliseconds>(end - now).count(), 147);
  EXPECT_EQ(tones.queued(), 0);
  EXPECT_EQ(tones.nextDue(), Clock::time_point::max());
  waitUntil(5000);
  EXPECT_EQ(started, (std::vector<long>{0}));
  // Long after the last tone there is nothing left to wait for.
  EXPECT_LE(tones.finish(), now);
}

}  // namespace
}  // namespace terminal
