// The console's text writing, control codes and all: a run of operations, each an operation byte
// and its operands. Whatever is written, the cursor stays on the screen, no cell holds a code that
// is performed instead of shown, every bell code beeps once, and a text without control codes that
// fits the line lands on the screen exactly where the cursor was.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/platform_error.h"
#include "platform/scripted_backend.h"

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  int byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A text of up to 255 bytes, its length first.
  std::string text() {
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(byte()), size_ - pos_);
    std::string out(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool hasControlCode(std::string_view text) {
  for (const char c : text) {
    if (platform::isControlCode(static_cast<std::uint8_t>(c))) {
      return true;
    }
  }
  return false;
}

int bells(std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\a'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::Console& console = platform::console();
  console.reset();
  platform::ScriptedBackend backend;
  console.attach(backend);
  Reader in(data, size);
  int beeps = 0;
  while (!in.done()) {
    const int op = in.byte() % 8;
    try {
      switch (op) {
        case 0:
        case 1: {
          const std::string text = in.text();
          const bool taken = console.screenTaken();
          const platform::Position at = console.cursor();
          const int fg = console.foreground();
          const int bg = console.background();
          if (op == 0) {
            console.writeText(text);
          } else {
            console.writeLine(text);
          }
          if (!taken) {
            break;  // before the screen is taken the text goes to the terminal as it stands
          }
          beeps += bells(text);
          const int end = at.column - 1 + static_cast<int>(text.size());
          if (!text.empty() && !hasControlCode(text) && end <= platform::kColumns) {
            // A text that fits stays on its line; the line ends after it (a full line, then
            // writeLine's own) may scroll the window, which rows 1..24 make up.
            int row = at.row;
            int cursorRow = at.row;
            const int lineEnds = (end == platform::kColumns ? 1 : 0) + (op == 1 ? 1 : 0);
            for (int i = 0; i < lineEnds; ++i) {
              if (cursorRow >= platform::kTextWindowLastRow) {
                row -= row <= platform::kTextWindowLastRow ? 1 : 0;
                cursorRow = platform::kTextWindowLastRow;
              } else {
                ++cursorRow;
              }
            }
            for (std::size_t i = 0; row >= 1 && i < text.size(); ++i) {
              const platform::Cell& cell = console.cell(row, at.column + static_cast<int>(i));
              FUZZ_EXPECT(cell.code == static_cast<std::uint8_t>(text[i]) &&
                              cell.foreground == fg && cell.background == bg,
                          "a fitting text was not written where the cursor was");
            }
          }
          break;
        }
        case 2: {
          const int row = in.byte() - 64;
          const int column = in.byte() - 64;
          console.setCursor(row, column);
          FUZZ_EXPECT(row >= 1 && row <= platform::kRows && column >= 1 &&
                          column <= platform::kColumns &&
                          (console.cursor() == platform::Position{row, column}),
                      "setCursor accepted a place off the screen or went elsewhere");
          break;
        }
        case 3: {
          const int fg = in.byte() - 16;
          const int bg = in.byte() - 16;
          console.setColor(fg, bg);
          FUZZ_EXPECT(fg >= 0 && fg <= 31 && bg >= 0 && bg <= 15, "setColor accepted a bad colour");
          break;
        }
        case 4:
          console.clearScreen();
          FUZZ_EXPECT(console.cursor() == platform::Position{}, "clearing left the cursor");
          break;
        case 5: {
          const int value = static_cast<int>(static_cast<std::uint32_t>(in.byte()) << 24 |
                                             static_cast<std::uint32_t>(in.byte()) << 16 |
                                             static_cast<std::uint32_t>(in.byte()) << 8 |
                                             static_cast<std::uint32_t>(in.byte()));
          console.writeNumber(value);
          break;
        }
        case 6:
          console.setTextMode();
          break;
        default: {
          const int code = in.byte();
          const int count = in.byte();
          const std::string text = platform::repeatChar(code, count);
          beeps += console.screenTaken() ? bells(text) : 0;
          console.writeText(text);
          break;
        }
      }
    } catch (const platform::PlatformError& error) {
      FUZZ_EXPECT(error.code == 5 && (op == 2 || op == 3),
                  "operation " + std::to_string(op) + " raised " + std::to_string(error.code));
    }
    fuzz::expectCursorOnScreen(console);
  }
  FUZZ_EXPECT(backend.beeps() == beeps, "beeps " + std::to_string(backend.beeps()) +
                                            ", bell codes written " + std::to_string(beeps));
  fuzz::expectDrawableGrid(console.grid());
  return 0;
}
