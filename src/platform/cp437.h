// Code page 437 glyphs: how every cell code is shown, so that no data byte reaches a terminal raw.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The Unicode code point of the glyph of `code` (code 0 is shown as a blank).
char32_t cp437Glyph(std::uint8_t code);

// The glyph of `code` encoded as UTF-8.
std::string cp437Utf8(std::uint8_t code);

}  // namespace platform
