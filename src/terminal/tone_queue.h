// When tones sound: one at a time, queued ones straight after each other, a short queue, and
// an end that waits only for the tone that is sounding. The clock is passed in, so the timing
// can be checked without waiting.
#pragma once

#include <chrono>
#include <functional>
#include <utility>

namespace terminal {

class ToneQueue {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kToneLength = std::chrono::milliseconds(247);
  // Tones waiting behind the sounding one; a further request is dropped, so a text full of
  // bells cannot keep the program sounding (or its end waiting) for long.
  static constexpr int kMaxQueued = 3;

  explicit ToneQueue(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

  // A tone is asked for. True when it is to sound now; otherwise it waits in the queue (or is
  // dropped when the queue is full).
  bool request();
  // True when a queued tone is due now; it then counts as sounding.
  bool takeDue();
  // When the next queued tone is due; Clock::time_point::max() when none is queued.
  Clock::time_point nextDue() const;
  // The end: queued tones are dropped. Returns when the sounding tone is over (possibly
  // already past).
  Clock::time_point finish();
  int queued() const { return queued_; }

 private:
  void start();

  std::function<Clock::time_point()> now_;
  int queued_ = 0;
  Clock::time_point toneEnd_{};  // end of the tone sounded last
};

}  // namespace terminal
