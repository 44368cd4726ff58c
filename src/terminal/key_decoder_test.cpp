#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace terminal {
namespace {

using platform::KeyCode;

KeyCode extended(int scanCode) {
  return KeyCode{'\0', static_cast<char>(scanCode)};
}

// Each row: a key as curses reports it, and what the program receives ("" = not a key press).
TEST(DecodeCursesKey, Table) {
  using namespace curses_key;
  const struct {
    const char* name;
    int key;
    KeyCode expected;
  } cases[] = {
      // The keys the program acts on.
      {"Esc", 27, "\x1b"},
      {"Left", kLeft, extended(75)},
      {"Right", kRight, extended(77)},
      {"PgUp", kPageUp, extended(73)},
      {"Ins", kInsert, extended(82)},
      // Other extended keys keep their PC scan codes.
      {"Up", kUp, extended(72)},
      {"Down", kDown, extended(80)},
      {"PgDn", kPageDown, extended(81)},
      {"Home", kHome, extended(71)},
      {"End", kEnd, extended(79)},
      {"Del", kDelete, extended(83)},
      {"Shift-Tab", kBackTab, extended(15)},
      {"F1", kF0 + 1, extended(59)},
      {"F10", kF0 + 10, extended(68)},
      {"F11", kF0 + 11, extended(133)},
      {"F12", kF0 + 12, extended(134)},
      {"keypad 9", kUpperRight, extended(73)},
      {"keypad 7", kUpperLeft, extended(71)},
      // Ordinary keys, Enter and Backspace in their PC form.
      {"a", 'a', "a"},
      {"digit", '1', "1"},
      {"blank", ' ', " "},
      {"tilde", '~', "~"},
      {"Ctrl-A", 1, "\x01"},
      {"NUL (Ctrl-@)", 0, extended(3)},
      {"Enter as LF", '\n', "\r"},
      {"Enter as CR", '\r', "\r"},
      {"keypad Enter", kEnter, "\r"},
      {"Backspace as BS", 8, "\b"},
      {"Backspace as DEL", 127, "\b"},
      {"KEY_BACKSPACE", kBackspace, "\b"},
      // Not keys for the program.
      {"resize", kResize, ""},
      {"UTF-8 lead byte", 0xC3, "\xc3"},
      {"byte 255", 255, "\xff"},
      {"keypad 5", kCentre, std::string("\0\x4c", 2)},
      {"F13", kF0 + 13, std::string("\0\0", 2)},
      {"unknown code", 0777, std::string("\0\0", 2)},
      {"ERR", -1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeCursesKey(c.key), c.expected) << c.name;
  }
}

// Characters typed beyond ASCII arrive whole; they take their code page 437 code where they have
// one, as on a PC keyboard, and are a key press without a code otherwise.
TEST(DecodeTypedCharacter, CodePageCodeOrNone) {
  const struct {
    const char* name;
    char32_t character;
    KeyCode expected;
  } cases[] = {
      {"a", U'a', "a"},
      {"Esc", 27, "\x1b"},
      {"DEL as Backspace", 127, "\b"},
      {"NUL", 0, extended(3)},
      {"e acute", U'\u00e9', "\x82"},
      {"sharp s", U'\u00df', "\xe1"},
      {"pound sign", U'\u00a3', "\x9c"},
      {"no-break space", U'\u00a0', "\xff"},
      {"euro sign", U'\u20ac', extended(0)},
      {"smiley, a glyph of a control code", U'\u263a', extended(0)},
      {"CJK", U'\u4e2d', extended(0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeTypedCharacter(c.character), c.expected) << c.name;
  }
}

// Events as the backend reads them: a byte curses left undecoded, a key it decoded, a character
// the locale decoded, and nothing arriving within the wait.
InputEvent b(int byte) {
  return {InputEvent::kByte, byte};
}
InputEvent k(int cursesKey) {
  return {InputEvent::kKey, cursesKey};
}
InputEvent ch(char32_t character) {
  return {InputEvent::kCharacter, static_cast<int>(character)};
}
const InputEvent kNone{InputEvent::kNothing, 0};

// What the backend makes of `events`: it hands them over one at a time, as it reads them, until
// a key is complete, and goes on with the events that key left. Counts the redraws asked for.
struct Decoded {
  std::vector<KeyCode> keys;
  int redraws = 0;
};
Decoded decodeAll(const std::vector<InputEvent>& events, bool utf8) {
  Decoded out;
  std::size_t start = 0;
  while (start < events.size()) {
    std::size_t read = 1;
    KeyDecision decision = decodeKeySequence(std::span(events).subspan(start, read), utf8);
    while (!decision.complete && start + read < events.size()) {
      ++read;
      decision = decodeKeySequence(std::span(events).subspan(start, read), utf8);
    }
    if (!decision.complete || decision.used == 0 || decision.used > read) {
      ADD_FAILURE() << "no key after event " << start << " (complete " << decision.complete
                    << ", used " << decision.used << " of " << read << ")";
      break;
    }
    out.keys.push_back(decision.key);
    out.redraws += decision.resized ? 1 : 0;
    start += decision.used;
  }
  return out;
}

// Each row: the events one write of the terminal gives, and the keys the program receives. Only
// a lone 27 is Esc; whatever follows an Esc at once makes one key press without a code of it.
TEST(DecodeKeySequence, EventsToKeys) {
  using namespace curses_key;
  const KeyCode none = keyWithoutCode();
  const KeyCode esc = "\x1b";
  const KeyCode left = extended(75);
  const struct {
    const char* name;
    std::vector<InputEvent> events;
    std::vector<KeyCode> keys;
    int redraws = 0;
    bool utf8 = true;
  } cases[] = {
      {"lone Esc", {b(27), kNone}, {esc}},
      {"Alt+x", {b(27), b('x')}, {none}},
      {"Alt+x, then Left", {b(27), b('x'), k(kLeft)}, {none, left}},
      {"Alt+Left as bytes", {b(27), b(27), b('['), b('D')}, {none}},
      {"Alt+Left, the Left decoded", {b(27), k(kLeft)}, {none}},
      {"Alt+Esc", {b(27), b(27), kNone}, {none}},
      {"CSI with parameters, then a",
       {b(27), b('['), b('1'), b(';'), b('5'), b('D'), b('a')},
       {none, "a"}},
      {"CSI with an intermediate byte", {b(27), b('['), b('2'), b(' '), b('q')}, {none}},
      {"Alt+[ (nothing after)", {b(27), b('['), kNone}, {none}},
      {"CSI cut by a new Esc", {b(27), b('['), b('1'), b(27), kNone}, {none, esc}},
      {"CSI cut by a decoded key", {b(27), b('['), k(kLeft)}, {none, left}},
      {"SS3 and its byte", {b(27), b('O'), b('P'), b('z')}, {none, "z"}},
      {"resize in mid-sequence", {b(27), b('['), k(kResize), b('2'), b('~')}, {none}, 1},
      {"resize after a lone Esc", {b(27), k(kResize), kNone}, {esc}, 1},
      {"resize alone, then a", {k(kResize), b('a')}, {"", "a"}, 1},
      {"invalid byte e9, then Esc", {b(0xE9), b(27), kNone}, {none, esc}},
      {"cut-off character, then Esc", {b(0xE2), b(0x82), b(27), kNone}, {none, esc}},
      {"invalid byte, then Left", {b(0xFF), k(kLeft)}, {none, left}},
      {"e acute", {b(0xC3), b(0xA9)}, {"\x82"}},
      {"e acute split by a resize", {b(0xC3), k(kResize), b(0xA9)}, {"\x82"}, 1},
      {"euro sign", {b(0xE2), b(0x82), b(0xAC)}, {none}},
      {"Alt+e acute", {b(27), b(0xC3), b(0xA9), b('a')}, {none, "a"}},
      {"stray continuation byte", {b(0xA9), b('a')}, {none, "a"}},
      {"overlong NUL", {b(0xC0), b(0x80)}, {none, none}},
      {"surrogate", {b(0xED), b(0xA0), b(0x80)}, {none, none, none}},
      {"plain keys",
       {b('a'), b('\n'), b(127), k(kInsert), kNone},
       {"a", "\r", "\b", extended(82), ""}},
      {"nothing waiting", {kNone}, {""}},
      // Outside UTF-8 the locale has decoded what it can; a byte it could not is a key press.
      {"Latin-1 e acute", {ch(U'\u00e9')}, {"\x82"}, 0, false},
      {"unreadable byte", {b(0xC3), b(0xA9)}, {none, none}, 0, false},
      {"Alt+x outside UTF-8", {b(27), b('x')}, {none}, 0, false},
      {"lone Esc outside UTF-8", {b(27), kNone}, {esc}, 0, false},
  };
  for (const auto& c : cases) {
    const Decoded decoded = decodeAll(c.events, c.utf8);
    EXPECT_EQ(decoded.keys, c.keys) << c.name;
    EXPECT_EQ(decoded.redraws, c.redraws) << c.name;
  }
}

// A key not yet complete asks for one more event: at once after an Esc (curses has waited the
// escape delay already), within the escape delay inside a sequence or a character.
TEST(DecodeKeySequence, WhenToWaitForMore) {
  using namespace curses_key;
  const struct {
    const char* name;
    std::vector<InputEvent> events;
    bool wait;
  } cases[] = {
      {"Esc", {b(27)}, false},
      {"Esc Esc", {b(27), b(27)}, false},
      {"Esc and a resize", {b(27), k(kResize)}, false},
      {"CSI", {b(27), b('[')}, true},
      {"CSI parameters", {b(27), b('['), b('1'), b(';')}, true},
      {"SS3", {b(27), b('O')}, true},
      {"UTF-8 lead byte", {b(0xE2)}, true},
      {"UTF-8 lead and continuation", {b(0xE2), b(0x82)}, true},
      {"Alt and a UTF-8 lead byte", {b(27), b(0xC3)}, true},
  };
  for (const auto& c : cases) {
    const KeyDecision decision = decodeKeySequence(c.events, true);
    EXPECT_FALSE(decision.complete) << c.name;
    EXPECT_EQ(decision.waitForMore, c.wait) << c.name;
  }
}

}  // namespace
}  // namespace terminal
