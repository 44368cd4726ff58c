#include "terminal_output.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "fuzz_support.h"
#include "platform/cp437.h"

// Last: its capability macros (lines, columns, ...) would clash with ordinary names.
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace fuzz {

namespace {

// An escape sequence with every run of digits replaced by '#'.
std::string shapeOf(std::string_view sequence) {
  std::string shape;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (sequence[i] >= '0' && sequence[i] <= '9') {
      shape += '#';
      while (i + 1 < sequence.size() && sequence[i + 1] >= '0' && sequence[i + 1] <= '9') {
        ++i;
      }
    } else {
      shape += sequence[i];
    }
  }
  return shape;
}

// The length of the escape sequence at `text[at]` (an ESC), by the shape all terminals share:
// CSI parameters and a final byte, a string ended by BEL or ST, or intermediates and a final.
// Gives 0 for an escape that is not complete.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i >= text.size()) {
    return 0;
  }
  const char kind = text[i];
  if (kind == '[') {
    ++i;
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x3F) {
      ++i;
    }
    return i < text.size() && text[i] >= 0x40 && text[i] <= 0x7E ? i + 1 - at : 0;
  }
  if (kind == ']' || kind == 'P') {
    for (++i; i < text.size(); ++i) {
      if (text[i] == '\a') {
        return i + 1 - at;
      }
      if (text[i] == '\033' && i + 1 < text.size() && text[i + 1] == '\\') {
        return i + 2 - at;
      }
    }
    return 0;
  }
  while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) {
    ++i;
  }
  return i < text.size() && text[i] >= 0x30 && text[i] <= 0x7E ? i + 1 - at : 0;
}

void learn(AllowedOutput& allowed, std::string_view sent) {
  std::string text;
  // Padding ("$<5>") is a delay, not bytes; it is sent as pad characters, code 0 by default.
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '$' && i + 1 < sent.size() && sent[i + 1] == '<') {
      const std::size_t end = sent.find('>', i);
      if (end != std::string_view::npos) {
        allowed.controls.insert(0);
        i = end;
        continue;
      }
    }
    text += sent[i];
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x1B) {
      const std::size_t length = sequenceLength(text, i);
      if (length > 0) {
        allowed.shapes.insert(shapeOf(std::string_view(text).substr(i, length)));
        i += length - 1;
        continue;
      }
    }
    if (byte < 0x20 || byte == 0x7F) {
      allowed.controls.insert(byte);
    }
  }
}

AllowedOutput allowedFor(const std::string& terminal) {
  AllowedOutput allowed;
  // Text printed before the screen is taken ends its lines as stdio does; the tty adds the CR.
  allowed.controls = {'\r', '\n'};
  int error = 0;
  if (setupterm(terminal.c_str(), -1, &error) != OK) {
    return allowed;
  }
  static const long kValues[] = {0, 1, 2, 7, 8, 9, 15, 16, 23, 24, 79, 80, 99, 100, 255, 256};
  for (int i = 0; strnames[i] != nullptr; ++i) {
    char* cap = tigetstr(strnames[i]);
    if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) {
      continue;
    }
    const std::string text(cap);
    if (text.find('%') == std::string::npos) {
      learn(allowed, text);
      continue;
    }
    if (text.find("%s") != std::string::npos || text.find("%l") != std::string::npos) {
      continue;  // string parameters: function-key labels, never sent by the backend
    }
    for (const long a : kValues) {
      for (const long b : {0L, 1L, 7L, 24L, 79L}) {
        learn(allowed, tiparm(cap, a, b, a, b, a, b, a, b, a));
      }
    }
    if (std::string_view(strnames[i]) == "sgr") {
      for (int bits = 0; bits < 512; ++bits) {
        long p[9];
        for (int k = 0; k < 9; ++k) {
          p[k] = (bits >> k) & 1;
        }
        learn(allowed, tiparm(cap, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]));
      }
    }
  }
  // Line drawing on some terminals (a PC console's "ansi") is sent as the character set's own
  // bytes: acsc pairs a VT100 letter with the byte to send for it.
  char* acsc = tigetstr("acsc");
  if (acsc != nullptr && acsc != reinterpret_cast<char*>(-1)) {
    for (std::size_t i = 1; acsc[i - 1] != '\0' && acsc[i] != '\0'; i += 2) {
      if (static_cast<unsigned char>(acsc[i]) >= 0x80) {
        allowed.alternate.insert(static_cast<unsigned char>(acsc[i]));
      }
    }
  }
  del_curterm(cur_term);
  // The Linux console's bell pitch and length, which terminfo has no name for, the backend sets
  // itself while it has the screen.
  if (terminal.starts_with("linux")) {
    for (const char* sequence : {"\033[10;800]", "\033[11;247]", "\033[10]", "\033[11]"}) {
      learn(allowed, sequence);
    }
  }
  return allowed;
}

std::set<char32_t> glyphSet() {
  std::set<char32_t> glyphs;
  for (int code = 0; code < 256; ++code) {
    glyphs.insert(platform::cp437Glyph(static_cast<std::uint8_t>(code)));
  }
  return glyphs;
}

}  // namespace

const AllowedOutput& allowedOutput(const std::string& terminal) {
  static std::map<std::string, AllowedOutput> cache;
  auto found = cache.find(terminal);
  if (found == cache.end()) {
    found = cache.emplace(terminal, allowedFor(terminal)).first;
  }
  return found->second;
}

void scanOutput(const std::string& out, const AllowedOutput& allowed, bool utf8,
                const std::string& terminal) {
  // For a closer look at a finding: what the terminal was sent, whole.
  if (const char* dump = std::getenv("FUZZ_TERMINAL_OUTPUT")) {
    if (std::FILE* file = std::fopen(dump, "wb")) {
      std::fwrite(out.data(), 1, out.size(), file);
      std::fclose(file);
    }
  }
  static const std::set<char32_t> glyphs = glyphSet();
  auto where = [&](std::size_t i) {
    return " at byte " + std::to_string(i) + " for " + terminal + (utf8 ? " (UTF-8)" : "") +
           ": ..." + printable(out.substr(i < 24 ? 0 : i - 24, 48)) + "...";
  };
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte == 0x1B) {
      const std::size_t length = sequenceLength(out, i);
      FUZZ_EXPECT(length > 0, "an unfinished escape sequence" + where(i));
      const std::string shape = shapeOf(std::string_view(out).substr(i, length));
      FUZZ_EXPECT(allowed.shapes.contains(shape),
                  "an escape sequence terminfo never sends: " + printable(shape) + where(i));
      i += length - 1;
    } else if (byte < 0x20 || byte == 0x7F) {
      FUZZ_EXPECT(allowed.controls.contains(byte),
                  "a raw control byte " + std::to_string(byte) + where(i));
    } else if (byte >= 0x80) {
      if (!utf8) {
        FUZZ_EXPECT(allowed.alternate.contains(byte),
                    "a byte above 127 without UTF-8 that is no line-drawing byte" + where(i));
        continue;
      }
      int more = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
      FUZZ_EXPECT(more > 0 && i + static_cast<std::size_t>(more) < out.size(),
                  "broken UTF-8" + where(i));
      char32_t ch = byte & (0x3F >> more);
      for (int k = 1; k <= more; ++k) {
        const auto next = static_cast<unsigned char>(out[i + static_cast<std::size_t>(k)]);
        FUZZ_EXPECT((next & 0xC0) == 0x80, "broken UTF-8" + where(i));
        ch = (ch << 6) | (next & 0x3F);
      }
      FUZZ_EXPECT(glyphs.contains(ch), "a character that is no code page 437 glyph" + where(i));
      i += static_cast<std::size_t>(more);
    }
  }
}

}  // namespace fuzz
