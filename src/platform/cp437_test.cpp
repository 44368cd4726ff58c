#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <cwchar>
#include <cwctype>
#include <set>

namespace platform {
namespace {

// Switches this thread to a UTF-8 character type for the duration of a test.
class Utf8Locale {
 public:
  Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    if (locale_ != nullptr) {
      previous_ = uselocale(locale_);
    }
  }
  ~Utf8Locale() {
    if (locale_ != nullptr) {
      uselocale(previous_);
      freelocale(locale_);
    }
  }
  bool ok() const { return locale_ != nullptr; }

 private:
  locale_t locale_;
  locale_t previous_ = nullptr;
};

// The codes the day screen draws, and a few from each block of the table.
TEST(Cp437, AnchorCodes) {
  const struct {
    int code;
    char32_t glyph;
  } cases[] = {
      {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {13, U'\u266A'},  {26, U'\u2192'},
      {27, U'\u2190'},  {31, U'\u25BC'},  {32, U' '},       {65, U'A'},       {126, U'~'},
      {127, U'\u2302'}, {128, U'\u00C7'}, {155, U'\u00A2'}, {179, U'\u2502'}, {180, U'\u2524'},
      {191, U'\u2510'}, {192, U'\u2514'}, {195, U'\u251C'}, {196, U'\u2500'}, {215, U'\u256B'},
      {217, U'\u2518'}, {218, U'\u250C'}, {219, U'\u2588'}, {224, U'\u03B1'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437Glyph(static_cast<std::uint8_t>(c.code)), c.glyph) << "code " << c.code;
  }
}

// No code may reach the terminal as a control code, and each shows as one distinct cell.
TEST(Cp437, EveryCodeIsOnePrintableCellOfItsOwn) {
  Utf8Locale utf8;
  ASSERT_TRUE(utf8.ok());
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t g = cp437Glyph(static_cast<std::uint8_t>(code));
    EXPECT_GE(g, 0x20u) << "C0 for code " << code;
    EXPECT_NE(g, 0x7Fu) << "DEL for code " << code;
    EXPECT_FALSE(g >= 0x80 && g <= 0x9F) << "C1 for code " << code;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << "code " << code;
    seen.insert(g);
  }
  // Codes 0 and 32 both show a blank; all others differ.
  EXPECT_EQ(seen.size(), 255u);
}

// The UTF-8 form decodes back to the glyph, and ASCII stays one byte.
TEST(Cp437, Utf8MatchesGlyph) {
  Utf8Locale utf8;
  ASSERT_TRUE(utf8.ok());
  for (int code = 0; code < 256; ++code) {
    const std::string text = cp437Utf8(static_cast<std::uint8_t>(code));
    std::mbstate_t state{};
    wchar_t decoded = 0;
    const std::size_t used = std::mbrtowc(&decoded, text.data(), text.size(), &state);
    EXPECT_EQ(used, text.size()) << "code " << code;
    EXPECT_EQ(static_cast<char32_t>(decoded), cp437Glyph(static_cast<std::uint8_t>(code)))
        << "code " << code;
  }
  EXPECT_EQ(cp437Utf8('A'), "A");
  EXPECT_EQ(cp437Utf8(0), " ");
  EXPECT_EQ(cp437Utf8(196), "\xE2\x94\x80");
  EXPECT_EQ(cp437Utf8(130), "\xC3\xA9");
}

// The C library's own transliteration of a glyph, as a second opinion on the table.
std::string libraryTransliteration(std::uint8_t code) {
  iconv_t toAscii = iconv_open("ASCII//TRANSLIT", "UTF-8");
  if (toAscii == reinterpret_cast<iconv_t>(-1)) {
    return "(no iconv)";
  }
  std::string in = cp437Utf8(code);
  char out[16] = {};
  char* inPtr = in.data();
  char* outPtr = out;
  std::size_t inLeft = in.size();
  std::size_t outLeft = sizeof out - 1;
  iconv(toAscii, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(toAscii);
  return out;
}

// Every Latin letter of the table (the accented ones, the ligatures, the ordinal letters) has
// its plain form, agreeing with the C library's; nothing else has one, so the line-drawing
// stand-ins and the Greek letters stay as they are.
TEST(Cp437, LettersWithoutDiacritics) {
  Utf8Locale utf8;
  ASSERT_TRUE(utf8.ok());
  int letters = 0;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const char32_t g = cp437Glyph(c);
    const bool latin = (g >= 0xC0 && g <= 0x24F) || g == 0xAA || g == 0xBA;
    if (latin && std::iswalpha(static_cast<wint_t>(g))) {
      ++letters;
      EXPECT_EQ(cp437Letters(c), libraryTransliteration(c)) << "code " << code;
    } else {
      EXPECT_EQ(cp437Letters(c), "") << "code " << code;
    }
  }
  EXPECT_EQ(letters, 37);
  const struct {
    int code;
    const char* letters;
  } examples[] = {{0x82, "e"}, {0x81, "u"}, {0x80, "C"}, {0xA4, "n"}, {0x91, "ae"}, {0xE1, "ss"}};
  for (const auto& e : examples) {
    EXPECT_EQ(cp437Letters(static_cast<std::uint8_t>(e.code)), e.letters) << "code " << e.code;
  }
}

// Where the terminal cannot show Unicode every code is one printable ASCII character in a cell:
// the frame and arrows drawn with lines and signs, letters by their base letter; outside the
// grid a letter is spelt whole.
TEST(Cp437, AsciiStandIns) {
  for (int code = 0; code < 256; ++code) {
    const char a = cp437StandIn(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(a >= 32 && a <= 126) << "code " << code;
  }
  EXPECT_EQ(cp437TextAscii("\xDA\xC4\xBF\xB3\xC0\xD9\xC3\xB4\xD7\x1A\x1B\xDB"), "+-+|+++++><#");
  EXPECT_EQ(cp437TextAscii(std::string("caf\x82 \x91sop \xE1\0\xFF\xE0\xB0", 15)),
            "cafe aesop ss  ??");
  EXPECT_EQ(cp437StandIn(0x91), 'a');  // a ligature keeps only its first letter in a cell
}

// A text is the glyphs of its bytes in order; the encoder also takes code points beyond the
// table's plane (the data tool encodes whatever a source holds).
TEST(Cp437, TextAndEncoder) {
  EXPECT_EQ(cp437TextUtf8(std::string("A\0\xC4z", 4)), "A \xE2\x94\x80z");
  EXPECT_EQ(cp437TextUtf8(""), "");
  const struct {
    char32_t ch;
    const char* utf8;
  } cases[] = {
      {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\uFFFD', "\xEF\xBF\xBD"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.ch);
    EXPECT_EQ(out, std::string("x") + c.utf8) << static_cast<unsigned>(c.ch);
  }
}

}  // namespace
}  // namespace platform
