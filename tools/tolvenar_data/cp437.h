// Conversion between UTF-8 source text and code page 437 record bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace datatool {

// The code page 437 byte whose glyph (as the program shows it) is `ch`, if there is one. Only
// the printable ASCII characters map to 32..126; the glyphs of codes 1..31 and 127 map to those
// codes. Code 0 is never given: the program shows it as a blank, which is code 32.
std::optional<std::uint8_t> toCp437(char32_t ch);

// Appends `ch` as UTF-8.
using platform::appendUtf8;

// A line decoded from UTF-8. When the bytes are not valid UTF-8, `badColumn` is the
// 1-based character column of the first invalid sequence and `chars` holds what came before.
struct DecodedLine {
  std::vector<char32_t> chars;
  int badColumn = 0;
};
DecodedLine decodeUtf8(std::string_view bytes);

// The character at the start of `bytes` and its length in bytes; nothing when the bytes there
// are no UTF-8 (overlong, a surrogate, beyond U+10FFFF, cut short, or none at all).
std::optional<std::pair<char32_t, std::size_t>> decodeUtf8Char(std::string_view bytes);

// "U+2019" style name of a character, for messages.
std::string codePointName(char32_t ch);

}  // namespace datatool
