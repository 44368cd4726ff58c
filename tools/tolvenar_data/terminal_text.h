// What the tool prints for a terminal: no byte from outside that a terminal would act on.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace datatool {

// The tool's standard error: each line written to `target` with its control bytes escaped, so
// that no argument or file name from outside reaches the terminal raw, whatever message names
// it.
class EscapedLines : public std::streambuf {
 public:
  explicit EscapedLines(std::ostream& target) : target_(target) {}
  ~EscapedLines() override { sync(); }
  EscapedLines(const EscapedLines&) = delete;
  EscapedLines& operator=(const EscapedLines&) = delete;

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  std::ostream& target_;
  std::string line_;
};

// The tool's output outside a UTF-8 locale, written on to `target`: each glyph of code page 437
// as the program shows it there (platform::cp437TextAscii), and every other byte above ASCII
// (of a name from outside) as \xHH, so that no byte 0x80-0x9F, a control code of an 8-bit
// terminal, reaches it.
class AsciiText : public std::streambuf {
 public:
  explicit AsciiText(std::ostream& target) : target_(target) {}
  ~AsciiText() override { sync(); }
  AsciiText(const AsciiText&) = delete;
  AsciiText& operator=(const AsciiText&) = delete;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  void pass(bool all);

  std::ostream& target_;
  std::string pending_;  // a UTF-8 sequence not yet whole
};

}  // namespace datatool
