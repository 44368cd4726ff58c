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

// Code page 437 text as the UTF-8 of its glyphs, byte by byte.
std::string cp437TextUtf8(std::string_view cp437Text);

// Appends the code point `ch` encoded as UTF-8.
void appendUtf8(std::string& out, char32_t ch);

}  // namespace platform
