// How the terminal's input becomes the program's keys, as pure functions: a curses key or a
// typed character as a KeyCode, and the events read one by one put together into whole keys.
// Nothing here touches a terminal or names a curses type, so tests check all of it directly.
#pragma once

#include <cstddef>
#include <span>

#include "platform/console.h"

namespace terminal {

// Curses key numbers as ncurses defines them; the backend checks them against <curses.h>.
namespace curses_key {
constexpr int kDown = 0402;
constexpr int kUp = 0403;
constexpr int kLeft = 0404;
constexpr int kRight = 0405;
constexpr int kHome = 0406;
constexpr int kBackspace = 0407;
constexpr int kF0 = 0410;  // F(n) is kF0 + n
constexpr int kDelete = 0512;
constexpr int kInsert = 0513;
constexpr int kPageDown = 0522;
constexpr int kPageUp = 0523;
constexpr int kEnter = 0527;
constexpr int kUpperLeft = 0534;   // keypad 7
constexpr int kUpperRight = 0535;  // keypad 9
constexpr int kCentre = 0536;      // keypad 5
constexpr int kLowerLeft = 0537;   // keypad 1
constexpr int kLowerRight = 0540;  // keypad 3
constexpr int kBackTab = 0541;
constexpr int kEnd = 0550;
constexpr int kResize = 0632;
}  // namespace curses_key

// The KeyCode of one key as curses reports it (a key code, or a character below 128). Returns ""
// for what is not a key press: KEY_RESIZE and ERR. NUL (Ctrl-@) gives code 0 and scan code 3, as on
// the PC. A key without a PC scan code gives code 0 followed by 0, which matches no command but
// still ends a report. Code 27 is a lone Esc; decodeKeySequence has already told it from a key
// sequence.
platform::KeyCode decodeCursesKey(int cursesKey);

// The KeyCode of a character typed beyond ASCII (or of any character, below 128 as
// decodeCursesKey): its code page 437 code where it has one, as a PC keyboard gives it, else a
// key press without a code.
platform::KeyCode decodeTypedCharacter(char32_t character);

// A key press with no PC code of its own: it ends a report but matches no command.
inline platform::KeyCode keyWithoutCode() {
  return platform::extendedKey(0);
}

// One thing the terminal's input gave when it was read.
struct InputEvent {
  enum Kind {
    kNothing,    // nothing arrived within the wait
    kKey,        // a key curses decoded from its sequence (a KEY_ number)
    kByte,       // a byte curses did not decode, 0..255
    kCharacter,  // a character the locale has already decoded (locales other than UTF-8)
  };
  Kind kind = kNothing;
  int value = 0;
  bool operator==(const InputEvent&) const = default;
};

// What decodeKeySequence makes of the events read so far.
struct KeyDecision {
  // False: the events so far begin a key but do not end it; read one more, waiting for it up to
  // the escape delay when `waitForMore` (else taking only what has already arrived).
  bool complete = false;
  bool waitForMore = false;
  // When complete: the key ("" when there was none: nothing waiting, or only a resize), and the
  // number of events it took; the events after those begin the next key.
  platform::KeyCode key;
  std::size_t used = 0;
  // A resize came among the events taken: the screen must be drawn again.
  bool resized = false;
};

// Decides the first key of `events`, what the terminal gave in order. A lone Esc (27, then
// nothing) is Esc. An Esc with more behind it is one key press without a code, taken whole: Alt+x
// (ESC x), Alt on a key that itself begins with Esc (ESC ESC [ D, or ESC and the key curses
// decoded), a sequence no terminfo names (ESC [ parameters and final byte, or ESC O and one
// byte). In a UTF-8 locale bytes of 0x80 and above are put together as UTF-8; a byte that cannot
// begin or continue a character is a key press of its own, and a byte that ends such a broken
// character early (an Esc, say) is left to begin the next key. A resize within a key is taken
// with it and reported, so that it neither splits the key nor is lost.
KeyDecision decodeKeySequence(std::span<const InputEvent> events, bool utf8);

}  // namespace terminal
