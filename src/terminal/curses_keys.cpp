// Keys and waits: sleeping in the kernel until input, a due tone or a signal, and each key
// read whole.
#include <curses.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cwchar>
#include <vector>

#include "terminal/curses_backend.h"

namespace terminal {

// Sleeps in the kernel until input is readable (when `wantInput`), `deadline` passes or a signal
// ends the run; sounds due beeps and handles resizes meanwhile. Returns true for input.
bool TerminalBackend::waitFor(bool wantInput, Clock::time_point deadline) {
  for (;;) {
    handleFlags();
    serviceBeeps();
    if (terminal::endSignal() != 0) {
      return false;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      return false;
    }
    auto until = deadline;
    until = std::min(until, tones_.nextDue());
    timespec ts{};
    timespec* limit = nullptr;
    if (until != Clock::time_point::max()) {
      const auto ns = std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count());
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      limit = &ts;
    }
    pollfd input{inFd_, POLLIN, 0};
    const int n = ppoll(wantInput ? &input : nullptr, wantInput ? 1 : 0, limit, signalWaitMask());
    if (n < 0) {
      if (errno != EINTR) {
        hangUp();  // the input cannot be waited on: nothing more will come
      }
      continue;
    }
    if (n > 0) {
      if ((input.revents & (POLLERR | POLLNVAL)) != 0 ||
          (input.revents & (POLLHUP | POLLIN)) == POLLHUP) {
        hangUp();
        continue;
      }
      return true;
    }
  }
}

// One event from curses: a key it decoded, a byte it did not, or nothing within the wait (the
// escape delay when `wait`, else none). Events a key left over come first.
InputEvent TerminalBackend::readInput(bool wait) {
  if (!pending_.empty()) {
    const InputEvent event = pending_.front();
    pending_.pop_front();
    return event;
  }
  if (wait) {
    timeout(kEscapeDelayMs);
  }
  const int value = getch();
  if (wait) {
    timeout(0);
  }
  if (value == ERR) {
    return {InputEvent::kNothing, 0};
  }
  if (value > 255) {
    return {InputEvent::kKey, value};
  }
  // UTF-8 is put together by the decoder; in other locales each byte is a character or none.
  if (!utf8_ && value >= 0x80) {
    if (const wint_t character = btowc(value); character != WEOF) {
      return {InputEvent::kCharacter, static_cast<int>(character)};
    }
  }
  return {InputEvent::kByte, value};
}

// Takes what curses has until a key that counts. Returns "" when nothing more is waiting.
KeyCode TerminalBackend::takeKey() {
  const bool reported = inputReported_;
  inputReported_ = false;
  for (bool first = true;; first = false) {
    std::vector<InputEvent> events{readInput(false)};
    if (events.front().kind == InputEvent::kNothing) {
      // Input was reported but nothing can be read: end of file or EIO, the terminal is gone.
      if (first && reported && ++failedReads_ >= kHangUpReads) {
        hangUp();
      }
      return {};
    }
    failedReads_ = 0;
    KeyDecision decision = decodeKeySequence(events, utf8_);
    while (!decision.complete) {
      events.push_back(readInput(decision.waitForMore));
      decision = decodeKeySequence(events, utf8_);
    }
    pending_.insert(pending_.begin(), events.begin() + static_cast<std::ptrdiff_t>(decision.used),
                    events.end());
    if (decision.resized) {
      wantRedraw();
      handleFlags();
    }
    // While the window is too small to show the grid, a key would act unseen (Ins would mark a
    // reading nobody saw): such keys are dropped. Esc is the notice's way out.
    if (!decision.key.empty() && (fits_ || decision.key == "\x1b")) {
      return decision.key;
    }
  }
}

KeyCode TerminalBackend::pollKey() {
  const Held held;
  if (!screenOn_) {
    return {};
  }
  // Let held-back signals in, so an interrupt is seen even by a program that only polls.
  letSignalsIn();
  handleFlags();
  serviceBeeps();
  if (terminal::endSignal() != 0) {
    return {};
  }
  return takeKey();
}

KeyCode TerminalBackend::waitKey() {
  const Held held;
  if (!screenOn_) {
    return {};
  }
  for (;;) {
    if (terminal::endSignal() != 0) {
      return {};
    }
    KeyCode key = takeKey();
    if (!key.empty()) {
      return key;
    }
    inputReported_ = waitFor(true, Clock::time_point::max());
  }
}

}  // namespace terminal
