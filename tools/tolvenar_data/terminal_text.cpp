/*
 * Two stream buffers that stand in front of a real stream and rewrite what a terminal could act
 * on. Neither has a buffer area of its own, so characters arrive through overflow or xsputn, and
 * text is held back only until it can be judged: a line in one, an unfinished UTF-8 sequence in
 * the other. A flush or the destructor passes on the rest, so `target` must outlive both.
 */
#include "tolvenar_data/terminal_text.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/program_output.h"
#include "tolvenar_data/cp437.h"

namespace datatool {

EscapedLines::int_type EscapedLines::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) {
    return traits_type::not_eof(ch);
  }
  if (traits_type::to_char_type(ch) == '\n') {
    // The line break is written apart from the escaped text, or it would be escaped too.
    target_ << platform::escapeControls(line_) << '\n';
    line_.clear();
  } else {
    line_ += traits_type::to_char_type(ch);
  }
  return ch;
}

int EscapedLines::sync() {
  if (!line_.empty()) {
    target_ << platform::escapeControls(line_);
    line_.clear();
  }
  target_.flush();
  return 0;
}

AsciiText::int_type AsciiText::overflow(int_type ch) {
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    pending_ += traits_type::to_char_type(ch);
    pass(false);
  }
  return traits_type::not_eof(ch);
}

std::streamsize AsciiText::xsputn(const char* data, std::streamsize size) {
  // Bytes join any held tail first, so a glyph split over two writes is still recognised.
  pending_.append(data, static_cast<std::size_t>(size));
  pass(false);
  return size;
}

int AsciiText::sync() {
  pass(true);
  target_.flush();
  return 0;
}

// Writes what is pending, up to a sequence that may still be made whole unless `all`.
void AsciiText::pass(bool all) {
  std::string out;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const auto lead = static_cast<unsigned char>(pending_[at]);
    if (lead < 0x80) {
      out += pending_[at++];
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // With E2 80 pending, a third byte is awaited; on a flush both are escaped instead.
    if (at + length > pending_.size() && !all) {
      break;
    }
    const std::string_view sequence = std::string_view(pending_).substr(at, length);
    const auto decoded = decodeUtf8Char(sequence);
    const std::optional<std::uint8_t> code =
        decoded && decoded->second == sequence.size() ? toCp437(decoded->first) : std::nullopt;
    if (code) {
      out += platform::cp437TextAscii(std::string(1, static_cast<char>(*code)));
      at += length;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", lead);
    out += escaped;
    ++at;  // byte by byte: what follows may be a sequence of its own
  }
  pending_.erase(0, at);
  target_ << out;
}

}  // namespace datatool
