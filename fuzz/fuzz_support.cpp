/*
 * Sets up a throwaway working folder and checks what the day screen left in the console's grid.
 * The screen checks read cells back as character codes by row and column counted from 1, and
 * compare them with one shared description of the card's frame or with the words of the records
 * drawn. A day screen is first recognised by its frame corner and day number; the full check then
 * goes through the frame, heading, margins, text and reading line. Functions with expect in their
 * names report a mismatch as a failure, while the others return an answer for the caller to judge.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "platform/cp437.h"
#include "testing/screen_text.h"
#include "tolvenar_data/records.h"

namespace fuzz {

namespace {

// Rows and columns count from 1, as in every check here; codeAt takes one off for the grid's own
// indices.
constexpr int kFrameTop = 3;
constexpr int kFrameDivider = 8;
constexpr int kFrameBottom = 18;
constexpr int kFrameLeft = 13;
constexpr int kFrameRight = 68;

std::uint8_t codeAt(const platform::Grid& grid, int row, int column) {
  return platform::cellAt(grid, row - 1, column - 1).code;
}

using testing_support::rowCodes;

// Runs of anything but blanks (code 32), as the text split sees words.
std::vector<std::string> words(std::string_view bytes) {
  // Only code 32 separates words, so a tab or a code 0 stays part of its word. Blank or empty
  // input gives an empty list.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && bytes[i] == ' ') {
      ++i;
    }
    const std::size_t start = i;
    while (i < bytes.size() && bytes[i] != ' ') {
      ++i;
    }
    if (i > start) {
      out.emplace_back(bytes.substr(start, i - start));
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& word : list) {
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

// Comparing lists of words ignores how many blanks stand between them, so centring and wrapping
// don't matter. An empty `wanted` demands that the area is blank.
void expectWords(const std::vector<std::string>& shown, const std::vector<std::string>& wanted,
                 const std::string& what) {
  FUZZ_EXPECT(shown == wanted, what + ": shown \"" + printable(joined(shown)) +
                                   "\", record holds \"" + printable(joined(wanted)) + "\"");
}

// The frame's code at a cell of its outline, 0 inside or outside the frame.
std::uint8_t frameCode(int row, int column) {
  const bool edgeRow = row == kFrameTop || row == kFrameDivider || row == kFrameBottom;
  if (row < kFrameTop || row > kFrameBottom || column < kFrameLeft || column > kFrameRight) {
    return 0;
  }
  // The side columns come first because corners and junctions differ from the plain edge. Row 3,
  // column 13 gives 218, row 5, column 13 gives 179, row 8, column 30 gives 196, and row 5, column
  // 30 gives 0.
  if (column == kFrameLeft || column == kFrameRight) {
    const bool left = column == kFrameLeft;
    if (row == kFrameTop) {
      return left ? 218 : 191;
    }
    if (row == kFrameDivider) {
      return left ? 195 : 180;
    }
    if (row == kFrameBottom) {
      return left ? 192 : 217;
    }
    return 179;
  }
  if (!edgeRow) {
    return 0;
  }
  return row == kFrameTop && (column == 23 || column == 57) ? 215 : 196;
}

void expectFrame(const platform::Grid& grid) {
  for (int row = kFrameTop; row <= kFrameBottom; ++row) {
    for (int column = kFrameLeft; column <= kFrameRight; ++column) {
      const std::uint8_t code = frameCode(row, column);
      FUZZ_EXPECT(
          code == 0 || codeAt(grid, row, column) == code,
          "frame broken on row " + std::to_string(row) + ", column " + std::to_string(column));
    }
  }
}

}  // namespace

void enterScratchDirectory() {
  std::error_code ignored;
  // Memory-backed when there is one: every input writes its files again.
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base, ignored) || access(base.c_str(), W_OK) != 0) {
    base = std::filesystem::temp_directory_path();
  }
  // Static because the exit handler, a plain function pointer, can capture nothing. mkdtemp writes
  // the final name over the X's in this same string, so the handler removes the folder really
  // made.
  static std::string scratch;
  scratch = (base / "tolvenar-fuzz-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr || chdir(scratch.c_str()) != 0) {
    fail("cannot make a scratch directory");
  }
  // Gone with a run that ends normally; one that ends in a crash keeps it for a look.
  std::atexit([] {
    std::error_code ignoredError;
    std::filesystem::remove_all(scratch, ignoredError);
  });
}

// The same comparison as expectFrame, but as an answer, for callers that expect the frame to be
// broken.
bool frameWhole(const platform::Grid& grid) {
  for (int row = kFrameTop; row <= kFrameBottom; ++row) {
    for (int column = kFrameLeft; column <= kFrameRight; ++column) {
      const std::uint8_t code = frameCode(row, column);
      if (code != 0 && codeAt(grid, row, column) != code) {
        return false;
      }
    }
  }
  return true;
}

bool looksLikeDayScreen(const platform::Grid& grid) {
  return codeAt(grid, kFrameTop, kFrameLeft) == 218 && shownDayNumber(grid) != 0;
}

// Returns 0 when the label is missing or no digit follows it. Nine columns less the five of the
// label leave at most four digits, so the sum can't overflow: "DAY #123" builds 1, 12, 123.
int shownDayNumber(const platform::Grid& grid) {
  const std::string line = rowCodes(grid, 7, 36, 44);
  if (!line.starts_with("DAY #")) {
    return 0;
  }
  int number = 0;
  for (std::size_t i = 5; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    number = number * 10 + (line[i] - '0');
  }
  return number;
}

bool showsMissingDataReport(const platform::Grid& grid) {
  return rowCodes(grid, 1, 1, 40).starts_with("Sorry, I can't seem to find one of the");
}

// Whether the glyph of each code, as a backend sends it, is free of control characters.
const std::array<bool, 256>& glyphsClean() {
  // Built once, on the first call, since the grid check looks up every cell of every screen.
  static const std::array<bool, 256> clean = [] {
    std::array<bool, 256> result{};
    for (int code = 0; code < 256; ++code) {
      const std::string text = platform::cp437Utf8(static_cast<std::uint8_t>(code));
      bool good = !text.empty();
      for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
        const bool c1 =
            byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // An empty glyph counts as bad too. C2 85 fails as a C1 control, while C2 A0 passes.
        good = good && byte >= 0x20 && byte != 0x7F && !c1;
      }
      result[static_cast<std::size_t>(code)] = good;
    }
    return result;
  }();
  return clean;
}

void expectDrawableGrid(const platform::Grid& grid) {
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int column = 1; column <= platform::kColumns; ++column) {
      const platform::Cell& cell = platform::cellAt(grid, row - 1, column - 1);
      FUZZ_EXPECT(!platform::isControlCode(cell.code),
                  "control code " + std::to_string(cell.code) + " stored in a cell at row " +
                      std::to_string(row) + ", column " + std::to_string(column));
      FUZZ_EXPECT(cell.foreground <= 15 && cell.background <= 7, "colour out of range in a cell");
      // What a backend sends for the cell: a glyph, never a control character.
      FUZZ_EXPECT(glyphsClean()[cell.code],
                  "the glyph of code " + std::to_string(cell.code) + " is a control character");
    }
  }
}

// The day record must be at least kTextWidth long, or taking the heading out of it throws.
void expectFaithfulDayScreen(const platform::Grid& grid, const ShownRecords& shown) {
  FUZZ_EXPECT(looksLikeDayScreen(grid), "no day screen drawn for a record the check found sound");
  FUZZ_EXPECT(shownDayNumber(grid) == shown.dayOfYear,
              "the screen names day " + std::to_string(shownDayNumber(grid)) + ", not " +
                  std::to_string(shown.dayOfYear));
  expectFrame(grid);

  const std::string_view record(shown.dayRecord);
  const std::string_view text = record.substr(0, datatool::kTextWidth);
  std::string_view heading = record.substr(datatool::kTextWidth, datatool::kHeadingWidth);
  // The mark's position counts from 1, and the heading ends just before it: a mark at 5 keeps the
  // first four characters.
  if (const std::optional<int> mark = datatool::highlightMarkPosition(heading)) {
    heading = heading.substr(0, static_cast<std::size_t>(*mark - 1));
  }
  const int inside = kFrameLeft + 1;
  const int insideEnd = kFrameRight - 1;
  for (int row : {9, 11, 16}) {
    expectWords(words(rowCodes(grid, row, inside, insideEnd)), {},
                "row " + std::to_string(row) + " of the card");
  }
  expectWords(words(rowCodes(grid, 10, inside, insideEnd)), words(heading), "heading");
  // The text has 50 columns, 16..65; the two columns on each side stay blank.
  std::string lines;
  for (int row = 12; row <= 15; ++row) {
    expectWords(words(rowCodes(grid, row, inside, 15) + rowCodes(grid, row, 66, insideEnd)), {},
                "margin of text row " + std::to_string(row));
    // The added blank keeps a word that ends in column 65 from merging with the first word of the
    // next row. A word broken across two rows still counts as two and fails.
    lines += rowCodes(grid, row, 16, 65) + " ";
  }
  expectWords(words(lines), words(text), "text");
  // Without a reading record row 17 goes unchecked; with a blank one it must show the label alone.
  if (shown.readingRecord) {
    std::vector<std::string> reading{"BIBLE", "READING:"};
    for (std::string& word : words(*shown.readingRecord)) {
      reading.push_back(std::move(word));
    }
    expectWords(words(rowCodes(grid, 17, inside, insideEnd)), reading, "reading line");
  }
}

}  // namespace fuzz
