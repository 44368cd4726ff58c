/*
 * Turns UTF-8 text into characters and characters into code page 437 bytes. decodeUtf8 walks a
 * line by asking decodeUtf8Char for the character at each offset and moving on by the length it
 * gives, stopping at the first failure. toCp437 then works on single characters, and its reverse
 * table, the one piece of lasting state, is not changed once built.
 */
#include "tolvenar_data/cp437.h"

#include <cstdio>
#include <unordered_map>

#include "platform/cp437.h"

namespace datatool {

std::optional<std::uint8_t> toCp437(char32_t ch) {
  if (ch >= 32 && ch < 127) {
    return static_cast<std::uint8_t>(ch);
  }
  // The reverse of the program's own glyph table, built once.
  static const std::unordered_map<char32_t, std::uint8_t> kCodes = [] {
    std::unordered_map<char32_t, std::uint8_t> codes;
    for (int code = 1; code < 256; ++code) {
      if (code < 32 || code >= 127) {
        // emplace keeps the entry already there, so if two codes had the same glyph the lower code
        // would win.
        codes.emplace(platform::cp437Glyph(static_cast<std::uint8_t>(code)),
                      static_cast<std::uint8_t>(code));
      }
    }
    return codes;
  }();
  const auto found = kCodes.find(ch);
  if (found == kCodes.end()) {
    return std::nullopt;
  }
  return found->second;
}

DecodedLine decodeUtf8(std::string_view bytes) {
  DecodedLine line;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto decoded = decodeUtf8Char(bytes.substr(i));
    if (!decoded) {
      // Counts characters, not bytes: after one valid two-byte character, a bad third byte is
      // column 2.
      line.badColumn = static_cast<int>(line.chars.size()) + 1;
      return line;
    }
    line.chars.push_back(decoded->first);
    i += decoded->second;
  }
  return line;
}

std::optional<std::pair<char32_t, std::size_t>> decodeUtf8Char(std::string_view bytes) {
  if (bytes.empty()) {
    return std::nullopt;
  }
  const auto first = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t code = 0;
  if (first < 0x80) {
    return std::pair{char32_t{first}, std::size_t{1}};
  }
  // 0xC0 and 0xC1 could only begin overlong forms and 0x80 to 0xBF only continue a character, so
  // these fall through to the refusal.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code = first & 0x1Fu;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code = first & 0x0Fu;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code = first & 0x07u;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0u) != 0x80u) {
      return std::nullopt;
    }
    // Each continuation byte adds six bits: E2 80 99 goes from 0x2 to 0x80 to 0x2019.
    code = (code << 6) | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair{code, length};
}

std::string codePointName(char32_t ch) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch));
  return buffer;
}

}  // namespace datatool
