// A console backend for tests: keys are fed in, and what the program shows is recorded.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"

namespace platform {

class ScriptedBackend : public ConsoleBackend {
 public:
  explicit ScriptedBackend(bool colorCapable = true) : colorCapable_(colorCapable) {}

  // Keys already waiting in the buffer.
  void typeAhead(const std::vector<KeyCode>& keys);
  // Keys typed one at a time, each when the program next waits for a key.
  void typeWhenWaiting(const std::vector<KeyCode>& keys);
  // A batch typed all at once when the program next waits (a held-down key).
  void typeBatchWhenWaiting(const std::vector<KeyCode>& keys);
  // Keys typed while the next grid is being shown: they arrive during that present.
  void typeWhilePresenting(const std::vector<KeyCode>& keys);
  // Once the script is used up, a further wait ends as a hang-up (signal 1).

  int beeps() const { return beeps_; }
  int presents() const { return static_cast<int>(frames_.size()); }
  // Every grid shown, in order, and the cursor shown with each.
  const std::vector<Grid>& frames() const { return frames_; }
  const std::vector<Position>& cursors() const { return cursors_; }
  const std::vector<std::chrono::microseconds>& pauses() const { return pauses_; }
  // Launch text, one entry per line, as UTF-8 glyphs.
  const std::vector<std::string>& launchLines() const { return launchLines_; }
  const std::vector<std::string>& afterEndLines() const { return afterEnd_; }
  bool screenTaken() const { return screenTaken_; }
  bool restored() const { return restored_; }
  bool toneFinishedBeforeRestore() const { return toneFinishedBeforeRestore_; }
  std::size_t keysWaiting() const { return buffer_.size(); }

  void printLaunchText(std::string_view cp437Text, bool lineEnd) override;
  void takeScreen() override { screenTaken_ = true; }
  void present(const Grid& grid, Position) override;
  KeyCode pollKey() override;
  KeyCode waitKey() override;
  void beep() override { ++beeps_; }
  void pause(std::chrono::microseconds length) override { pauses_.push_back(length); }
  bool colorCapable() override { return colorCapable_; }
  int endSignal() override { return endSignal_; }
  void finishTone() override { toneFinishedBeforeRestore_ = !restored_; }
  void restore() override { restored_ = true; }
  void printAfterEnd(std::string_view cp437Text) override;

 private:
  bool colorCapable_;
  std::deque<KeyCode> buffer_;
  std::deque<std::vector<KeyCode>> script_;
  std::vector<KeyCode> duringPresent_;
  std::vector<std::string> launchLines_;
  bool launchLineOpen_ = false;
  std::vector<std::string> afterEnd_;
  std::vector<std::chrono::microseconds> pauses_;
  int beeps_ = 0;
  std::vector<Grid> frames_;
  std::vector<Position> cursors_;
  int endSignal_ = 0;
  bool screenTaken_ = false;
  bool restored_ = false;
  bool toneFinishedBeforeRestore_ = false;
};

}  // namespace platform
