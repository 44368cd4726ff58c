// What both programs print for the person at the terminal: text from outside (arguments, file
// names) shown so that a terminal cannot act on it, and standard output checked at the end.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

namespace platform {

// `text` with every byte a terminal could act on written as an escape: ESC as \e, the other
// control codes (C0, DEL and, encoded as UTF-8, C1) and bytes that are not UTF-8 as \xHH. Other
// text, letters of any script included, is left as it is.
std::string escapeControls(std::string_view text);

// Standard output for a command's text, written straight to its descriptor so that the first
// error is kept with its reason (a terminal gets each line as it is written).
class StandardOutput : public std::streambuf {
 public:
  StandardOutput();
  ~StandardOutput() override { drain(); }
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Writes what is held and closes the descriptor. Gives true when everything written reached
  // it; otherwise says so in one line on standard error, "PROGRAM: write error: REASON", and
  // gives false. A pipe whose reader has gone (as after `| head -1`) gives false without a
  // line: there is nobody to tell.
  bool finish(const char* program);

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  void drain();

  char buffer_[4096];
  bool terminal_ = false;
  int error_ = 0;
};

// Writes `text` to standard output and finishes it as above.
bool printAndFinish(const char* program, std::string_view text);

}  // namespace platform
