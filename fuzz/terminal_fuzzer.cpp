// The terminal backend on a pseudo-terminal: any terminal type, locale and window size, keys
// typed as known sequences or as raw bytes, grids of any codes, resizes and pauses. The first
// three bytes choose the terminal, the locale and the window; then come operations.
//
// Everything the backend sends is scanned: every control byte is one that the terminal's terminfo
// entry sends, every escape sequence has the shape of one of its entries, and every character is a
// code page 437 glyph (plain ASCII in a locale without UTF-8). Keys typed as known sequences come
// out as their key codes; a lone Esc only from a lone Esc byte. At the end the tty is as it was.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_backend.h"
#include "terminal_output.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::KeyCode;

constexpr const char* kTerminals[] = {"xterm-256color", "xterm",         "vt100",           "linux",
                                      "screen",         "tmux-256color", "rxvt-unicode",    "ansi",
                                      "vt220",          "dumb",          "no-such-terminal"};

// ---- The pseudo-terminal --------------------------------------------------------------------

class Pty {
 public:
  Pty(int rows, int columns) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      fuzz::fail("no pseudo-terminal");
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    reader_ = std::thread([this] { drain(); });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    close(master_);
    close(slave_);
  }
  int slave() const { return slave_; }

  void type(std::string_view bytes) {
    std::size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (done < bytes.size() && Clock::now() < deadline) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        usleep(200);
      }
    }
  }
  // Waits until the typed bytes can be read on the slave side (the tty delivers them a moment
  // later), or a short while when some were taken by the line discipline.
  void settle(std::size_t typed) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(100);
    int waiting = 0;
    while (Clock::now() < deadline && ioctl(slave_, FIONREAD, &waiting) == 0 &&
           static_cast<std::size_t>(waiting) < typed) {
      usleep(200);
    }
  }
  void resize(int rows, int columns) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    std::raise(SIGWINCH);  // the tty signals only its own foreground group, which is none
  }
  // Everything sent so far, once the sending has gone quiet.
  std::string output() {
    for (std::size_t seen = SIZE_MAX;;) {
      usleep(2000);
      std::lock_guard<std::mutex> lock(mutex_);
      if (out_.size() == seen) {
        return out_;
      }
      seen = out_.size();
    }
  }

 private:
  void drain() {
    char buffer[8192];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 5);
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        out_.append(buffer, static_cast<std::size_t>(n));
      } else if (stop_) {
        return;
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string out_;
};

// ---- Keys as typed and as expected ------------------------------------------------------------

struct Expected {
  KeyCode key;
  bool optional = false;  // an Alt combination may come out as a code-less key or as nothing
};

// True when `got` is `wanted` with its optional keys each there or not.
bool matches(const std::vector<KeyCode>& got, const std::vector<Expected>& wanted) {
  std::vector<std::vector<char>> memo(got.size() + 1, std::vector<char>(wanted.size() + 1, -1));
  auto match = [&](auto&& self, std::size_t g, std::size_t w) -> bool {
    if (w == wanted.size()) {
      return g == got.size();
    }
    char& m = memo[g][w];
    if (m < 0) {
      m = (g < got.size() && got[g] == wanted[w].key && self(self, g + 1, w + 1)) ||
          (wanted[w].optional && self(self, g, w + 1));
    }
    return m != 0;
  };
  return match(match, 0, 0);
}

std::string keysText(const std::vector<KeyCode>& keys) {
  std::string text;
  for (const KeyCode& key : keys) {
    text += "[" + fuzz::printable(key) + "]";
  }
  return text;
}

// One typed token: its bytes and the keys they must give.
void token(int choice, bool utf8, bool flowControl, std::string& bytes, std::vector<Expected>& keys,
           bool& unknown) {
  const KeyCode noCode = platform::extendedKey(0);
  static const std::pair<const char*, int> kSequences[] = {{"\033[D", platform::kScanLeft},
                                                           {"\033OD", platform::kScanLeft},
                                                           {"\033[C", platform::kScanRight},
                                                           {"\033OC", platform::kScanRight},
                                                           {"\033[5~", platform::kScanPgUp},
                                                           {"\033[2~", platform::kScanIns},
                                                           {"\033[99~", 0}};
  const int kind = choice % 8;
  const int value = choice / 8;
  switch (kind) {
    case 0:
    case 1:
    case 2: {  // printable ASCII
      const char c = static_cast<char>(0x20 + value % 95);
      bytes += c;
      keys.push_back({KeyCode(1, c)});
      return;
    }
    case 3: {  // control characters that the line discipline passes on
      static const char kPassed[] = {1, 2, 5, 6, 7, 9, 11, 12, 14, 16, 20, 24, 25, 29, 30, 31};
      char c = kPassed[static_cast<std::size_t>(value) % sizeof kPassed];
      if (!flowControl && value % 5 == 0) {
        c = value % 2 == 0 ? 0x13 : 0x11;  // Ctrl-S and Ctrl-Q, once flow control is off
      }
      if (value % 7 == 0) {
        bytes += '\0';  // Ctrl-@, NUL, the PC's extended key 3
        keys.push_back({platform::extendedKey(3)});
        return;
      }
      bytes += c;
      keys.push_back({KeyCode(1, c)});
      return;
    }
    case 4: {  // Enter and Backspace in their usual forms
      static const std::pair<char, char> kForms[] = {
          {'\r', '\r'}, {'\n', '\r'}, {'\x7f', '\b'}, {'\b', '\b'}};
      const auto& [typed, key] = kForms[value % 4];
      bytes += typed;
      keys.push_back({KeyCode(1, key)});
      return;
    }
    case 5: {
      const auto& [sequence, scan] =
          kSequences[static_cast<std::size_t>(value) % std::size(kSequences)];
      bytes += sequence;
      keys.push_back({platform::extendedKey(scan)});
      return;
    }
    case 6: {  // Alt with a key: ESC and a printable character, or ESC and a key sequence
      if (value % 2 == 0) {
        char c = static_cast<char>(0x20 + value / 2 % 95);
        if (c == '[' || c == 'O') {
          c = 'x';  // these begin key sequences
        }
        bytes += '\033';
        bytes += c;
      } else {
        bytes += '\033';
        bytes += kSequences[value / 2 % 6].first;
      }
      keys.push_back({noCode, true});
      return;
    }
    default: {  // a character beyond ASCII: its code page 437 code, or a key without one
      static const char32_t kWide[] = {0x2500, 0x2502, 0x20AC, 0x2591, 0x263A, 0x3042};
      const char32_t ch =
          value % 2 == 0 ? static_cast<char32_t>(0xA1 + value / 2 % 0x5F) : kWide[value / 2 % 6];
      if (ch < 0x800) {
        bytes += static_cast<char>(0xC0 | (ch >> 6));
      } else {
        bytes += static_cast<char>(0xE0 | (ch >> 12));
        bytes += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      }
      bytes += static_cast<char>(0x80 | (ch & 0x3F));
      if (utf8) {
        keys.push_back({terminal::decodeTypedCharacter(ch)});
      } else {
        unknown = true;  // how curses splits the bytes without UTF-8 is its own affair
      }
      return;
    }
  }
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  int byte() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool sameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Every int a curses key may be gives a KeyCode of the documented shapes.
void checkDecoding(int cursesKey) {
  const KeyCode key = terminal::decodeCursesKey(cursesKey);
  const bool shaped =
      key.empty() || (key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0');
  FUZZ_EXPECT(shaped, "curses key " + std::to_string(cursesKey) + " decodes to [" +
                          fuzz::printable(key) + "]");
  FUZZ_EXPECT(key.empty() == (cursesKey == terminal::curses_key::kResize || cursesKey < 0),
              "curses key " + std::to_string(cursesKey) + " is taken wrongly for no key");
}

}  // namespace

// ncurses keeps the screen it began for a terminal type it then cannot find; the program ends
// right after that, so this one allocation is not a leak worth finding again and again.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:new_prescr\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("LINES");
  unsetenv("COLUMNS");
  unsetenv("NO_COLOR");
  unsetenv("TERMINFO");
  unsetenv("TERMINFO_DIRS");
  // Learnt before the first input, so that reading terminfo counts as no input's allocation.
  for (const char* name : kTerminals) {
    fuzz::allowedOutput(name);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const int setup = in.byte();
  const std::string termName = kTerminals[static_cast<std::size_t>(setup) % std::size(kTerminals)];
  const bool utf8 = (setup & 0x80) == 0;
  // A window that starts at 4x10 or more: ncurses sizes its output buffer from the window it
  // starts in, and in one of a row or two and a column it splits its own escape sequences around
  // others (its fault, not the backend's). Resizes later go down to 1x1.
  int rows = 4 + in.byte() % 57;
  int columns = 10 + in.byte() % 151;
  if ((setup & 0x40) == 0) {  // mostly windows that fit
    rows = 25 + rows % 20;
    columns = 80 + columns % 60;
  }
  setenv("TERM", termName.c_str(), 1);
  setenv("LC_ALL", utf8 ? "C.UTF-8" : "C", 1);
  const fuzz::AllowedOutput& allowed = fuzz::allowedOutput(termName);

  Pty pty(rows, columns);
  termios before{};
  tcgetattr(pty.slave(), &before);
  std::vector<KeyCode> got;
  std::vector<Expected> wanted;
  bool modelled = true;
  {
    std::unique_ptr<platform::ConsoleBackend> backend =
        terminal::makeTerminalBackend(pty.slave(), pty.slave());
    std::string launch;
    for (int n = in.byte() % 8; n > 0; --n) {
      launch += static_cast<char>(in.byte());
    }
    backend->printLaunchText(launch, true);
    try {
      backend->takeScreen();
    } catch (const terminal::TerminalUnusable&) {
      backend.reset();
      termios after{};
      tcgetattr(pty.slave(), &after);
      FUZZ_EXPECT(sameTermios(before, after), "an unusable terminal was not given back");
      fuzz::scanOutput(pty.output(), allowed, utf8, termName);
      return 0;
    }
    termios screen{};
    tcgetattr(pty.slave(), &screen);
    const bool flowControl = (screen.c_iflag & IXON) != 0;
    bool beeped = false;
    auto readKeys = [&] {
      // A 24-row window shows the grid only while its row 25 is blank; that is left unmodelled.
      const bool fits = rows >= platform::kRows && columns >= platform::kColumns;
      const bool tooSmall = rows < platform::kRows - 1 || columns < platform::kColumns;
      std::vector<KeyCode> keys;
      for (int guard = 0; guard < 4096; ++guard) {
        KeyCode key = backend->pollKey();
        if (key.empty()) {
          break;
        }
        keys.push_back(std::move(key));
      }
      if (modelled && tooSmall) {
        // Only Esc, the size notice's way out, is taken; every other key is dropped unseen.
        std::vector<Expected> escapes;
        for (const Expected& key : wanted) {
          if (key.key == KeyCode(1, platform::kEscCode)) {
            escapes.push_back(key);
          }
        }
        FUZZ_EXPECT(matches(keys, escapes),
                    "keys taken while the window is too small: " + keysText(keys));
      } else if (modelled && fits) {
        FUZZ_EXPECT(matches(keys, wanted),
                    "typed keys came out as " + keysText(keys) + ", not as expected");
      }
      wanted.clear();
      modelled = true;
      got.insert(got.end(), keys.begin(), keys.end());
    };
    while (!in.done()) {
      switch (in.byte() % 8) {
        case 0:
        case 1: {  // known keys
          std::string bytes;
          for (int n = 1 + in.byte() % 16; n > 0; --n) {
            const int low = in.byte();
            const int high = in.byte();
            bool unknown = false;
            token(low | high << 8, utf8, flowControl, bytes, wanted, unknown);
            modelled = modelled && !unknown;
          }
          if (in.byte() % 4 == 0) {  // a lone Esc ends the burst
            bytes += '\033';
            wanted.push_back({KeyCode(1, platform::kEscCode)});
          }
          pty.type(bytes);
          pty.settle(bytes.size());
          readKeys();
          break;
        }
        case 2: {  // raw bytes
          std::string bytes;
          for (int n = 1 + in.byte() % 32; n > 0; --n) {
            const char c = static_cast<char>(in.byte());
            // Ctrl-C, Ctrl-\ and Ctrl-Z make the tty discard what it has not yet passed on
            // (here, with no process to signal, that is all they do), and Ctrl-S stops the output
            // while flow control is on: none of that is the program's doing.
            const bool signalKey = c == 0x03 || c == 0x1C || c == 0x1A;
            if (!signalKey && !(flowControl && c == 0x13)) {
              bytes += c;
            }
          }
          pty.type(bytes);
          pty.settle(bytes.size());
          modelled = false;
          readKeys();
          break;
        }
        case 3:
        case 4: {  // a grid of any codes and colours
          platform::Grid grid{};
          const int seed = in.byte();
          const int step = in.byte();
          const int colours = in.byte();
          for (int r = 0; r < platform::kRows; ++r) {
            for (int c = 0; c < platform::kColumns; ++c) {
              const int n = r * platform::kColumns + c;
              platform::Cell& cell = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
              cell.code = static_cast<std::uint8_t>(seed + n * (step | 1));
              cell.foreground = static_cast<std::uint8_t>((colours + n / 7) & 15);
              cell.background = static_cast<std::uint8_t>((colours / 16 + n / 11) & 7);
            }
          }
          backend->present(grid,
                           {1 + in.byte() % platform::kRows, 1 + in.byte() % platform::kColumns});
          break;
        }
        case 5: {  // the window changes size
          rows = 1 + in.byte() % 60;
          columns = 1 + in.byte() % 160;
          pty.resize(rows, columns);
          readKeys();  // the resize is taken in while keys are polled
          break;
        }
        case 6:
          backend->pause(std::chrono::milliseconds(in.byte() % 30));
          break;
        default:
          checkDecoding(static_cast<int>(static_cast<std::uint32_t>(in.byte()) << 8 |
                                         static_cast<std::uint32_t>(in.byte())) -
                        256);
          if (!beeped && in.byte() == 7) {
            backend->beep();
            beeped = true;
          }
          break;
      }
    }
  }
  termios after{};
  tcgetattr(pty.slave(), &after);
  FUZZ_EXPECT(sameTermios(before, after), "the terminal was not given back as it was");
  fuzz::scanOutput(pty.output(), allowed, utf8, termName);
  return 0;
}
