// Small rules for fixed-width text fields.
#pragma once

#include <string_view>

namespace platform {

// The text without its trailing blanks (code 32 only).
constexpr std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace platform
