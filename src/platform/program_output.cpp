#include "platform/program_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/full_io.h"

namespace platform {

namespace {

// The length of the UTF-8 sequence at the start of `text`, 0 when it is not one (overlong
// forms and surrogates included).
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
  if (byte == 0x1B) {
    out += "\\e";
    return;
  }
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
  out += escaped;
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = byte < 0x80 ? 0 : utf8Length(text);
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    if (length == 0 || c1) {
      for (std::size_t i = 0; i < (c1 ? 2u : 1u); ++i) {
        appendEscaped(out, static_cast<unsigned char>(text[i]));
      }
      text.remove_prefix(c1 ? 2 : 1);
      continue;
    }
    out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

StandardOutput::StandardOutput() : terminal_(::isatty(STDOUT_FILENO) == 1) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

void StandardOutput::drain() {
  const std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  // After an error nothing more is written: the output is already incomplete.
  if (left > 0 && error_ == 0) {
    error_ = writeAll(STDOUT_FILENO, pbase(), left);
  }
  setp(buffer_, buffer_ + sizeof buffer_);
}

StandardOutput::int_type StandardOutput::overflow(int_type ch) {
  drain();
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    if (terminal_ && ch == '\n') {
      drain();
    }
  }
  return traits_type::not_eof(ch);
}

std::streamsize StandardOutput::xsputn(const char* data, std::streamsize size) {
  for (std::streamsize i = 0; i < size; ++i) {
    if (pptr() == epptr()) {
      drain();
    }
    *pptr() = data[i];
    pbump(1);
    if (terminal_ && data[i] == '\n') {
      drain();
    }
  }
  return size;
}

int StandardOutput::sync() {
  drain();
  return error_ == 0 ? 0 : -1;
}

bool StandardOutput::finish(const char* program) {
  drain();
  // Closing reports what some file systems only report then (NFS, a full quota). Closed
  // already when the program started, it had nothing written to it.
  if (error_ == 0 && ::close(STDOUT_FILENO) != 0 && errno != EBADF) {
    error_ = errno;
  }
  if (error_ == 0) {
    return true;
  }
  if (error_ != EPIPE) {
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error_));
  }
  return false;
}

bool printAndFinish(const char* program, std::string_view text) {
  StandardOutput output;
  output.sputn(text.data(), static_cast<std::streamsize>(text.size()));
  return output.finish(program);
}

}  // namespace platform
