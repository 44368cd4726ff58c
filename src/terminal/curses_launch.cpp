// The start-up text printed before the screen is taken, and its clean-up at the end.
#include <curses.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "terminal/curses_backend.h"

namespace terminal {

using platform::cp437Utf8;

void TerminalBackend::printMapped(std::string_view cp437Text, bool lineEnd) {
  std::string text;
  for (const char c : cp437Text) {
    const auto code = static_cast<std::uint8_t>(c);
    text += utf8_ ? cp437Utf8(code) : platform::cp437TextAscii(std::string_view(&c, 1));
    // Every code is one glyph; a full row wraps before the next one.
    if (launchWidth_ > 0 && launchColumn_ == launchWidth_) {
      ++launchRows_;
      launchColumn_ = 0;
    }
    ++launchColumn_;
  }
  if (lineEnd) {
    text += '\n';
    ++launchRows_;
    launchColumn_ = 0;
  }
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

// On a terminal with an alternate screen the shell's screen comes back as it was when the screen
// was taken, launch text included; the program clears its screen at the end, so those lines are
// taken away again: up to their first row, then clear to the end. Empty where terminfo cannot
// say it, or where there is no alternate screen (the program's last screen stays there).
std::string TerminalBackend::launchTextEraser() const {
  if (launchRows_ == 0 && launchColumn_ == 0) {
    return {};
  }
  const std::string toEnd = terminfoBytes("ed");
  if (terminfoBytes("smcup").empty() || terminfoBytes("rmcup").empty() || toEnd.empty()) {
    return {};
  }
  std::string up;
  if (launchRows_ > 0) {
    const std::string manyUp = terminfoBytes("cuu");
    const std::string oneUp = terminfoBytes("cuu1");
    if (!manyUp.empty()) {
      up = tiparm(manyUp.c_str(), launchRows_);
    } else if (!oneUp.empty()) {
      for (int i = 0; i < launchRows_; ++i) {
        up += oneUp;
      }
    } else {
      return {};
    }
  }
  return "\r" + up + toEnd;
}

}  // namespace terminal
