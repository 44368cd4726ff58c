#include "terminal/key_decoder.h"

#include <cstdint>
#include <utility>

#include "platform/cp437.h"

namespace terminal {

using platform::cp437Glyph;
using platform::extendedKey;
using platform::KeyCode;

KeyCode decodeCursesKey(int cursesKey) {
  using namespace curses_key;
  switch (cursesKey) {
    case kLeft:
      return extendedKey(platform::kScanLeft);
    case kRight:
      return extendedKey(platform::kScanRight);
    case kUp:
      return extendedKey(platform::kScanUp);
    case kDown:
      return extendedKey(platform::kScanDown);
    case kPageUp:
    case kUpperRight:
      return extendedKey(platform::kScanPgUp);
    case kPageDown:
    case kLowerRight:
      return extendedKey(platform::kScanPgDn);
    case kHome:
    case kUpperLeft:
      return extendedKey(platform::kScanHome);
    case kEnd:
    case kLowerLeft:
      return extendedKey(platform::kScanEnd);
    case kInsert:
      return extendedKey(platform::kScanIns);
    case kDelete:
      return extendedKey(platform::kScanDel);
    case kBackTab:
      return extendedKey(platform::kScanBackTab);
    case kCentre:
      return extendedKey(platform::kScanKeypad5);
    case kF0 + 11:
      return extendedKey(platform::kScanF11);
    case kF0 + 12:
      return extendedKey(platform::kScanF12);
    case '\n':
    case '\r':
    case kEnter:
      return "\r";
    case 8:
    case 127:
    case kBackspace:
      return "\b";
    default:
      break;
  }
  if (cursesKey >= kF0 + 1 && cursesKey <= kF0 + 10) {
    return extendedKey(platform::kScanF1 + cursesKey - (kF0 + 1));
  }
  // NUL (Ctrl-@, Ctrl-Space): the PC reports it as an extended key, scan code 3.
  if (cursesKey == 0) {
    return extendedKey(platform::kScanNul);
  }
  if (cursesKey >= 1 && cursesKey <= 255) {
    return KeyCode(1, static_cast<char>(cursesKey));
  }
  // Any other key press still is one (it ends a report) but matches no command.
  if (cursesKey > 255 && cursesKey != kResize) {
    return keyWithoutCode();
  }
  return {};
}

KeyCode decodeTypedCharacter(char32_t character) {
  if (character < 0x80) {
    return decodeCursesKey(static_cast<int>(character));
  }
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (cp437Glyph(static_cast<std::uint8_t>(code)) == character) {
      return KeyCode(1, static_cast<char>(code));
    }
  }
  return keyWithoutCode();
}

namespace {

// A sequence's parameter bytes taken before it counts as ended, so a stream of them cannot hold
// the keys up for long.
constexpr int kMaxSequenceBytes = 32;

bool isByte(const InputEvent& event, int low, int high) {
  return event.kind == InputEvent::kByte && event.value >= low && event.value <= high;
}

// The events of one key, read in order; resizes among them are taken and remembered.
class KeyScan {
 public:
  explicit KeyScan(std::span<const InputEvent> events) : events_(events) {}

  // The next event, or nullptr when it has not been read yet.
  const InputEvent* peek() {
    while (at_ < events_.size() && events_[at_].kind == InputEvent::kKey &&
           events_[at_].value == curses_key::kResize) {
      resized_ = true;
      ++at_;
    }
    return at_ < events_.size() ? &events_[at_] : nullptr;
  }
  void take() { ++at_; }

  KeyDecision done(KeyCode key) const { return {true, false, std::move(key), at_, resized_}; }
  static KeyDecision more(bool wait) { return {false, wait, {}, 0, false}; }

 private:
  std::span<const InputEvent> events_;
  std::size_t at_ = 0;
  bool resized_ = false;
};

// What the continuation bytes of a UTF-8 lead byte must be: how many, and the range of the first
// (which rules out overlong forms, surrogates and code points past U+10FFFF). None for a byte
// that cannot lead.
struct Utf8Lead {
  int continuations = 0;
  int low = 0x80;
  int high = 0xBF;
};

Utf8Lead utf8Lead(int byte) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    return {1};
  }
  if (byte == 0xE0) {
    return {2, 0xA0};
  }
  if (byte == 0xED) {
    return {2, 0x80, 0x9F};
  }
  if (byte >= 0xE1 && byte <= 0xEF) {
    return {2};
  }
  if (byte == 0xF0) {
    return {3, 0x90};
  }
  if (byte >= 0xF1 && byte <= 0xF3) {
    return {3};
  }
  if (byte == 0xF4) {
    return {3, 0x80, 0x8F};
  }
  return {};
}

constexpr long kBrokenCharacter = -1;
constexpr long kCharacterUnfinished = -2;

// The rest of a UTF-8 character whose lead byte has been taken: its code point, or
// kBrokenCharacter (the byte that broke it is left for the next key), or kCharacterUnfinished.
long takeUtf8Rest(KeyScan& scan, int lead) {
  const Utf8Lead expected = utf8Lead(lead);
  if (expected.continuations == 0) {
    return kBrokenCharacter;
  }
  long codePoint = lead & (0x3F >> expected.continuations);
  for (int i = 0; i < expected.continuations; ++i) {
    const InputEvent* next = scan.peek();
    if (next == nullptr) {
      return kCharacterUnfinished;
    }
    if (next->kind == InputEvent::kNothing) {
      scan.take();
      return kBrokenCharacter;
    }
    if (!isByte(*next, i == 0 ? expected.low : 0x80, i == 0 ? expected.high : 0xBF)) {
      return kBrokenCharacter;
    }
    scan.take();
    codePoint = (codePoint << 6) | (next->value & 0x3F);
  }
  return codePoint;
}

// After an Esc that curses did not decode: whatever already follows it makes it an Alt
// combination or an unknown sequence, swallowed whole.
KeyDecision afterEscape(KeyScan& scan, bool utf8) {
  const InputEvent* next = scan.peek();
  if (next == nullptr) {
    return KeyScan::more(false);  // curses has already waited the escape delay
  }
  if (next->kind == InputEvent::kNothing) {
    scan.take();
    return scan.done("\x1b");
  }
  // Alt on a key that itself starts with Esc: what follows the inner Esc is that key.
  while (isByte(*next, 27, 27)) {
    scan.take();
    next = scan.peek();
    if (next == nullptr) {
      return KeyScan::more(false);
    }
  }
  scan.take();
  if (next->kind != InputEvent::kByte) {
    return scan.done(keyWithoutCode());
  }
  const int first = next->value;
  if (first == '[' || first == 'O') {
    // Parameters may trail by a moment on a slow link, so they are allowed the escape delay. A
    // CSI sequence ends with a byte in 0x40..0x7E after parameter and intermediate bytes, an SS3
    // one with its one byte; anything else begins the next key.
    for (int i = 0; i < kMaxSequenceBytes; ++i) {
      const InputEvent* part = scan.peek();
      if (part == nullptr) {
        return KeyScan::more(true);
      }
      if (part->kind == InputEvent::kNothing || isByte(*part, 0x40, 0x7E)) {
        scan.take();
        break;
      }
      if (first == 'O' || !isByte(*part, 0x20, 0x3F)) {
        break;
      }
      scan.take();
    }
  } else if (utf8 && first >= 0x80 && takeUtf8Rest(scan, first) == kCharacterUnfinished) {
    return KeyScan::more(true);
  }
  return scan.done(keyWithoutCode());
}

}  // namespace

KeyDecision decodeKeySequence(std::span<const InputEvent> events, bool utf8) {
  if (events.empty()) {
    return KeyScan::more(false);
  }
  const InputEvent& first = events.front();
  switch (first.kind) {
    case InputEvent::kNothing:
      return {true, false, {}, 1, false};
    case InputEvent::kKey:
      // A resize before any key stands alone: there is nothing to act on but the redraw.
      return {true, false, decodeCursesKey(first.value), 1, first.value == curses_key::kResize};
    case InputEvent::kCharacter:
      return {true, false, decodeTypedCharacter(static_cast<char32_t>(first.value)), 1, false};
    case InputEvent::kByte:
      break;
  }
  KeyScan scan(events);
  scan.take();
  if (first.value == 27) {
    return afterEscape(scan, utf8);
  }
  if (first.value < 0x80) {
    return scan.done(decodeCursesKey(first.value));
  }
  if (!utf8) {
    return scan.done(keyWithoutCode());  // the locale could not read it as a character
  }
  const long codePoint = takeUtf8Rest(scan, first.value);
  if (codePoint == kCharacterUnfinished) {
    return KeyScan::more(true);
  }
  return scan.done(codePoint == kBrokenCharacter
                       ? keyWithoutCode()
                       : decodeTypedCharacter(static_cast<char32_t>(codePoint)));
}

}  // namespace terminal
