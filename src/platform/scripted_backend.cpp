/*
 * Keys reach the program only through buffer_: present adds the keys held for it, and waitKey adds
 * the next script batch once the buffer is empty. Shown grids and printed text are only appended
 * to records.
 */
#include "platform/scripted_backend.h"

#include "platform/cp437.h"

namespace platform {

void ScriptedBackend::typeAhead(const std::vector<KeyCode>& keys) {
  buffer_.insert(buffer_.end(), keys.begin(), keys.end());
}

void ScriptedBackend::typeWhenWaiting(const std::vector<KeyCode>& keys) {
  for (const KeyCode& key : keys) {
    script_.push_back({key});
  }
}

void ScriptedBackend::typeBatchWhenWaiting(const std::vector<KeyCode>& keys) {
  // An empty batch still uses up one wait, which returns a default KeyCode without setting the end
  // signal.
  script_.push_back(keys);
}

void ScriptedBackend::typeWhilePresenting(const std::vector<KeyCode>& keys) {
  duringPresent_.insert(duringPresent_.end(), keys.begin(), keys.end());
}

void ScriptedBackend::present(const Grid& grid, Position cursor) {
  frames_.push_back(grid);
  cursors_.push_back(cursor);
  buffer_.insert(buffer_.end(), duringPresent_.begin(), duringPresent_.end());
  duringPresent_.clear();
}

void ScriptedBackend::printLaunchText(std::string_view cp437Text, bool lineEnd) {
  if (!launchLineOpen_) {
    // "a" without a line end, then "b" with one, give the single entry "ab".
    launchLines_.emplace_back();
  }
  launchLines_.back() += cp437TextUtf8(cp437Text);
  launchLineOpen_ = !lineEnd;
}

KeyCode ScriptedBackend::pollKey() {
  if (buffer_.empty()) {
    return {};
  }
  KeyCode key = buffer_.front();
  buffer_.pop_front();
  return key;
}

KeyCode ScriptedBackend::waitKey() {
  if (buffer_.empty()) {
    if (script_.empty()) {
      // Nothing resets this, so it stays set even when more keys are scripted later.
      endSignal_ = 1;
      return {};
    }
    buffer_.insert(buffer_.end(), script_.front().begin(), script_.front().end());
    script_.pop_front();
  }
  return pollKey();
}

void ScriptedBackend::printAfterEnd(std::string_view cp437Text) {
  afterEnd_.push_back(cp437TextUtf8(cp437Text));
}

}  // namespace platform
