/*
 * Keeps time with one end time and a count: request() starts or queues a tone, and polling
 * takeDue() starts the queued ones.
 */
#include "terminal/tone_queue.h"

namespace terminal {

void ToneQueue::start() {
  toneEnd_ = now_() + kToneLength;
}

bool ToneQueue::request() {
  // An overdue queued tone still goes first.
  if (queued_ == 0 && now_() >= toneEnd_) {
    start();
    return true;
  }
  if (queued_ < kMaxQueued) {
    ++queued_;
  }
  return false;
}

bool ToneQueue::takeDue() {
  if (queued_ == 0 || now_() < toneEnd_) {
    return false;
  }
  --queued_;
  // Timed from now: taken 3 ms late at 250, it ends at 497, not 494.
  start();
  return true;
}

ToneQueue::Clock::time_point ToneQueue::nextDue() const {
  return queued_ == 0 ? Clock::time_point::max() : toneEnd_;
}

ToneQueue::Clock::time_point ToneQueue::finish() {
  queued_ = 0;
  return toneEnd_;
}

}  // namespace terminal
