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
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    char32_t ch = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1;
      ch = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      ch = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      ch = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      ch = lead & 0x07;
      minimum = 0x10000;
    } else {
      line.badColumn = static_cast<int>(line.chars.size()) + 1;
      return line;
    }
    if (bytes.size() - i < length) {
      line.badColumn = static_cast<int>(line.chars.size()) + 1;
      return line;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) {
        line.badColumn = static_cast<int>(line.chars.size()) + 1;
        return line;
      }
      ch = (ch << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
      line.badColumn = static_cast<int>(line.chars.size()) + 1;
      return line;
    }
    line.chars.push_back(ch);
    i += length;
  }
  return line;
}

std::string codePointName(char32_t ch) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch));
  return buffer;
}

}  // namespace datatool
