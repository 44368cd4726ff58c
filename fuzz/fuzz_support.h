// Shared pieces of the fuzz harnesses: splitting one input into several, a working directory,
// keys from bytes, and the oracle for a drawn day screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace fuzz {

// Parts of one input are separated by this line, so seeds stay readable and a mutation that
// changes one part leaves the others in place.
inline constexpr std::string_view kSeparator = "\n====\n";

// The first `count` parts of the input; a part that is not there is nothing (an absent file).
inline std::vector<std::optional<std::string>> splitParts(const std::uint8_t* data,
                                                          std::size_t size, std::size_t count) {
  std::vector<std::optional<std::string>> parts(count);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = rest.find(kSeparator);
    parts[i] = std::string(rest.substr(0, end));
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + kSeparator.size());
  }
  return parts;
}

// Reports a broken property and aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "\nfuzz oracle failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Checks a property; the message is only put together when the property fails.
#define FUZZ_EXPECT(condition, ...) \
  do {                              \
    if (!(condition)) {             \
      ::fuzz::fail(__VA_ARGS__);    \
    }                               \
  } while (false)

// A byte string shown with escapes, for oracle messages.
inline std::string printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code < 127 && code != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
      out += escaped;
    }
  }
  return out;
}

// Key presses from bytes: a code 0 and the byte after it are one extended key (code 0, scan code),
// every other byte an ordinary key.
inline std::vector<platform::KeyCode> keysFrom(std::string_view bytes) {
  std::vector<platform::KeyCode> keys;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0' && i + 1 < bytes.size()) {
      keys.push_back(platform::extendedKey(static_cast<std::uint8_t>(bytes[i + 1])));
      ++i;
    } else {
      keys.push_back(platform::KeyCode(1, bytes[i]));
    }
  }
  return keys;
}

inline void writeFile(const std::string& name, std::string_view bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) {
    fail("cannot write " + name);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The bytes of a file, or nothing when it cannot be opened.
inline std::optional<std::string> readFile(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, n);
  }
  std::fclose(file);
  return bytes;
}

// Writes `bytes` as `name`, or removes `name` when there are none.
inline void placeFile(const std::string& name, const std::optional<std::string>& bytes) {
  if (bytes) {
    writeFile(name, *bytes);
  } else {
    std::remove(name.c_str());
  }
}

// Makes a fresh directory the current one for the rest of the process.
void enterScratchDirectory();

// ---- The day screen ---------------------------------------------------------------------------

// What one day screen should show of its records.
struct ShownRecords {
  std::string dayRecord;                     // 200 bytes, as the program reads them
  std::optional<std::string> readingRecord;  // 20 bytes; nothing when not known
  int dayOfYear = 0;
};

// True when every cell of the frame's outline holds its frame code.
bool frameWhole(const platform::Grid& grid);

// True when the grid is a day screen (its frame corner and "DAY #" line are there).
bool looksLikeDayScreen(const platform::Grid& grid);

// The day of the year a day screen names on its "DAY #" line, 0 when none.
int shownDayNumber(const platform::Grid& grid);

// Checks a day screen against records that the data tool's check found nothing wrong with: the
// frame is whole, every word of the heading, the text and the reading is shown, in order, inside
// the card, and nothing else is written there.
void expectFaithfulDayScreen(const platform::Grid& grid, const ShownRecords& shown);

// No cell holds a code that the console performs instead of showing; colours are in range.
void expectDrawableGrid(const platform::Grid& grid);

// The console's cursor is on the screen.
inline void expectCursorOnScreen(const platform::Console& console) {
  const platform::Position cursor = console.cursor();
  FUZZ_EXPECT(cursor.row >= 1 && cursor.row <= platform::kRows && cursor.column >= 1 &&
                  cursor.column <= platform::kColumns,
              "cursor off the screen at " + std::to_string(cursor.row) + "," +
                  std::to_string(cursor.column));
}

// The missing-data report's first line is on the screen.
bool showsMissingDataReport(const platform::Grid& grid);

}  // namespace fuzz
