#include "platform/cp437.h"

#include <array>
#include <utility>

namespace platform {

namespace {

// Codes 0x00-0x1F: the symbols the PC shows for the control codes (0 is shown blank).
constexpr std::array<char16_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Codes 0x80-0xFF: accented letters, box drawing, Greek and mathematical signs.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Codes 0x80-0xA7 in plain letters, for terminals without Unicode: each letter with a diacritic as
// its base letter, the ligatures spelt out; "" where the code is not a letter.
constexpr std::array<std::string_view, 40> kHighLetters = {
    "C", "u",  "e",  "a", "a", "a", "a", "c",  // 80
    "e", "e",  "e",  "i", "i", "i", "A", "A",  //
    "E", "ae", "AE", "o", "o", "o", "u", "u",  // 90
    "y", "O",  "U",  "",  "",  "",  "",  "f",  //
    "a", "i",  "o",  "u", "n", "N", "a", "o",  // A0
};
// Lies past the last code of kHighLetters (0xA7), so cp437Letters tests for it separately.
constexpr std::uint8_t kSharpS = 0xE1;

}  // namespace

char32_t cp437Glyph(std::uint8_t code) {
  if (code < 0x20) {
    return kLowGlyphs[code];
  }
  // Must come before the ASCII test below, which would pass 0x7F through as a raw control
  // character.
  if (code == 0x7F) {
    return 0x2302;  // DEL is shown as a house
  }
  if (code < 0x80) {
    return code;
  }
  // Only 0x80..0xFF get here, so the index runs 0..127 and fits the table exactly.
  return kHighGlyphs[code - 0x80];
}

std::string cp437Utf8(std::uint8_t code) {
  std::string out;
  appendUtf8(out, cp437Glyph(code));
  return out;
}

// Control codes become glyphs too: 10 comes out as U+25D9, not as a line break, so line ends have
// to be added after the conversion.
std::string cp437TextUtf8(std::string_view cp437Text) {
  std::string out;
  for (const char c : cp437Text) {
    appendUtf8(out, cp437Glyph(static_cast<std::uint8_t>(c)));
  }
  return out;
}

// An empty result means "no letter spelling", which both callers test for. The view points at
// string literals and so stays valid.
std::string_view cp437Letters(std::uint8_t code) {
  if (code >= 0x80 && code < 0x80 + kHighLetters.size()) {
    return kHighLetters[code - 0x80];
  }
  return code == kSharpS ? "ss" : "";
}

// Gives exactly one character for each code, so columns keep their places: 0x91 yields 'a' here,
// where cp437TextAscii writes "ae".
char cp437StandIn(std::uint8_t code) {
  // The frame's line drawing, the legend's arrows and the block.
  constexpr std::pair<std::uint8_t, char> kDrawn[] = {
      {26, '>'},  {27, '<'},  {179, '|'}, {180, '+'}, {191, '+'}, {192, '+'},
      {195, '+'}, {196, '-'}, {215, '+'}, {217, '+'}, {218, '+'}, {219, '#'},
  };
  if (code >= 32 && code <= 126) {
    return static_cast<char>(code);
  }
  if (code == 0 || code == 255) {
    return ' ';
  }
  for (const auto& [drawn, ascii] : kDrawn) {
    if (drawn == code) {
      return ascii;
    }
  }
  const std::string_view letters = cp437Letters(code);
  // The first letter stands for the whole spelling, so 0xE1 ("ss") gives 's'; a code with no
  // spelling gives '?'.
  return letters.empty() ? '?' : letters.front();
}

// The result can be longer than the input, since ligatures and 0xE1 take two characters.
std::string cp437TextAscii(std::string_view cp437Text) {
  std::string out;
  for (const char c : cp437Text) {
    const auto code = static_cast<std::uint8_t>(c);
    const std::string_view letters = cp437Letters(code);
    if (letters.empty()) {
      out += cp437StandIn(code);
    } else {
      out += letters;
    }
  }
  return out;
}

// The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3 A9, and
// U+2302 becomes E2 8C 82. The glyph tables hold 16-bit values, so cp437Glyph never leads to the
// four-byte form.
void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

}  // namespace platform
