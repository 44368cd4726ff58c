// Small rules for fixed-width text fields.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// An ASCII capital as its small letter, every other byte as it is: file and module names are
// compared so, whatever the locale.
constexpr char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether two names are the same but for the letter case of ASCII letters.
constexpr bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// The text without its trailing blanks (code 32 only).
constexpr std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

// The number the whole of `text` spells, when it has at most `maxLength` characters.
inline std::optional<int> wholeNumber(std::string_view text, std::size_t maxLength) {
  int value = 0;
  if (text.empty() || text.size() > maxLength) {
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace platform
