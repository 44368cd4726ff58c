// Code page 437 glyphs: how every cell code is shown, so that no data byte reaches a terminal raw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of the glyph of `code` (code 0 is shown as a blank).
char32_t cp437Glyph(std::uint8_t code);

// The glyph of `code` encoded as UTF-8.
std::string cp437Utf8(std::uint8_t code);

// A letter with a diacritic in plain ASCII letters, for terminals that cannot show Unicode: é is
// "e", Ç "C", æ "ae", ß "ss". Empty for every code that is not such a letter.
std::string_view cp437Letters(std::uint8_t code);

// The one ASCII character that shows `code` where the terminal cannot show Unicode, a cell each:
// ASCII itself, a blank for 0 and 255, the frame's lines as '|', '-' and '+', the arrows as '<'
// and '>', the full block as '#', a letter's base letter (a ligature's first), '?' for the rest.
char cp437StandIn(std::uint8_t code);

// Code page 437 text in plain ASCII where it stands outside the grid: a letter with its
// cp437Letters whole ("ae"), every other code its stand-in.
std::string cp437TextAscii(std::string_view cp437Text);

// Code page 437 text as the UTF-8 of its glyphs, byte by byte.
std::string cp437TextUtf8(std::string_view cp437Text);

// Appends the code point `ch` encoded as UTF-8.
void appendUtf8(std::string& out, char32_t ch);

}  // namespace platform
