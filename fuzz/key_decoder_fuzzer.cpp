// The key decoder alone: what the terminal's input gives, as events, put together into keys. The
// first byte chooses the locale (bit 0 set: not UTF-8); every later byte is a byte event, except
// 0xFD (nothing arrived within the wait), 0xFE k (the curses key 256 + k, KEY_RESIZE among
// them), 0xFC h l (the character h * 256 + l, as a locale other than UTF-8 decodes it) and
// 0xFB b (the byte b itself). The events are handed over one at a time, as the backend reads
// them, and once they run out nothing arrives any more.
//
// Every key is decided, from at least one event and no more than it was handed, and a decision
// is always reached once nothing arrives; a key has one of the shapes a KeyCode may have, and is
// empty only where nothing was typed or a lone resize came; a resize among a key's events is
// reported with it, and never without one; Esc comes only from a lone Esc; a byte below 0x80
// other than Esc is a key of its own; in a UTF-8 locale a character typed whole gives its code
// page 437 code (or a key without one) from exactly its bytes and a broken one a key without a
// code, and elsewhere so does a byte of 0x80 or above that the locale did not decode.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/console.h"
#include "terminal/key_decoder.h"

namespace {

using platform::KeyCode;
using terminal::InputEvent;
using terminal::KeyDecision;

std::vector<InputEvent> eventsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<InputEvent> events;
  for (std::size_t i = 1; i < size; ++i) {
    const int byte = data[i];
    const auto next = [&]() -> int { return i + 1 < size ? data[++i] : 0; };
    if (byte == 0xFD) {
      events.push_back({InputEvent::kNothing, 0});
    } else if (byte == 0xFE) {
      events.push_back({InputEvent::kKey, 256 + next()});
    } else if (byte == 0xFC) {
      const int high = next();
      events.push_back({InputEvent::kCharacter, high * 256 + next()});
    } else if (byte == 0xFB) {
      events.push_back({InputEvent::kByte, next()});
    } else {
      events.push_back({InputEvent::kByte, byte});
    }
  }
  return events;
}

bool isResize(const InputEvent& event) {
  return event.kind == InputEvent::kKey && event.value == terminal::curses_key::kResize;
}

// The first `limit` events of `events` that are not resizes.
std::vector<InputEvent> withoutResizes(std::span<const InputEvent> events,
                                       std::size_t limit = SIZE_MAX) {
  std::vector<InputEvent> out;
  for (const InputEvent& event : events) {
    if (out.size() == limit) {
      break;
    }
    if (!isResize(event)) {
      out.push_back(event);
    }
  }
  return out;
}

// The UTF-8 character that `bytes` begins with, read by the standard's own rule (the shortest
// form, no surrogates, nothing past U+10FFFF): its code point and length, or nothing.
struct Character {
  char32_t codePoint;
  std::size_t length;
};
std::optional<Character> leadingCharacter(std::span<const InputEvent> events) {
  if (events.empty() || events[0].kind != InputEvent::kByte) {
    return std::nullopt;
  }
  const int lead = events[0].value;
  std::size_t length = 0;
  char32_t codePoint = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    codePoint = static_cast<char32_t>(lead & 0x1F);
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    codePoint = static_cast<char32_t>(lead & 0x0F);
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    codePoint = static_cast<char32_t>(lead & 0x07);
  } else {
    return std::nullopt;
  }
  if (events.size() < length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (events[i].kind != InputEvent::kByte || (events[i].value & 0xC0) != 0x80) {
      return std::nullopt;
    }
    codePoint = (codePoint << 6) | static_cast<char32_t>(events[i].value & 0x3F);
  }
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < shortest[length] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
      codePoint > 0x10FFFF) {
    return std::nullopt;
  }
  return Character{codePoint, length};
}

// The properties of one decided key, `taken` being the events it used and `rest` every event from
// its first on.
void checkKey(const KeyDecision& decision, std::span<const InputEvent> taken,
              std::span<const InputEvent> rest, bool utf8) {
  const KeyCode& key = decision.key;
  const std::string shown = "[" + fuzz::printable(key) + "]";
  const bool shaped =
      key.empty() || (key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0');
  FUZZ_EXPECT(shaped, "a key of no KeyCode shape: " + shown);
  const InputEvent& first = taken.front();
  FUZZ_EXPECT(key.empty() == (first.kind == InputEvent::kNothing || isResize(first)),
              "key " + shown + " is empty where a key was typed, or the other way round");
  bool resized = false;
  for (const InputEvent& event : taken) {
    resized = resized || isResize(event);
  }
  FUZZ_EXPECT(decision.resized == resized, "a resize lost, or reported where none came");

  const std::vector<InputEvent> typed = withoutResizes(taken);
  const bool loneEsc = typed.size() == 2 && typed[0] == InputEvent{InputEvent::kByte, 27} &&
                       typed[1].kind == InputEvent::kNothing;
  const bool escCharacter = first == InputEvent{InputEvent::kCharacter, 27};
  FUZZ_EXPECT((key == "\x1b") == (loneEsc || escCharacter),
              "Esc from what is no lone Esc, or a lone Esc taken as " + shown);
  if (first.kind != InputEvent::kByte) {
    return;
  }
  if (first.value < 0x80 && first.value != 27) {
    FUZZ_EXPECT(taken.size() == 1 && key == terminal::decodeCursesKey(first.value),
                "byte " + std::to_string(first.value) + " is not a key of its own: " + shown);
  } else if (first.value >= 0x80 && !utf8) {
    FUZZ_EXPECT(taken.size() == 1 && key == terminal::keyWithoutCode(),
                "byte " + std::to_string(first.value) + " outside UTF-8 gave " + shown);
  } else if (first.value >= 0x80) {
    // Resizes aside, the bytes a character could take.
    const std::vector<InputEvent> ahead = withoutResizes(rest, 4);
    if (const std::optional<Character> character = leadingCharacter(ahead)) {
      FUZZ_EXPECT(typed.size() == character->length &&
                      key == terminal::decodeTypedCharacter(character->codePoint),
                  "a character typed whole gave " + shown + " from " +
                      std::to_string(typed.size()) + " events");
    } else {
      FUZZ_EXPECT(key == terminal::keyWithoutCode(), "a broken character gave " + shown);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const bool utf8 = (data[0] & 1) == 0;
  std::vector<InputEvent> events = eventsOf(data, size);
  const std::size_t given = events.size();
  std::size_t start = 0;
  while (start < given) {
    std::size_t read = 1;
    for (;;) {
      if (start + read > events.size()) {
        events.push_back({InputEvent::kNothing, 0});  // nothing more arrives
      }
      const std::span<const InputEvent> handed = std::span(events).subspan(start, read);
      const KeyDecision decision = terminal::decodeKeySequence(handed, utf8);
      if (decision.complete) {
        FUZZ_EXPECT(
            decision.used >= 1 && decision.used <= read,
            "a key of " + std::to_string(decision.used) + " events out of " + std::to_string(read));
        checkKey(decision, handed.first(decision.used), std::span(events).subspan(start), utf8);
        start += decision.used;
        break;
      }
      FUZZ_EXPECT(handed.back().kind != InputEvent::kNothing,
                  "no key decided although nothing more arrived");
      ++read;
    }
  }
  return 0;
}
