// Test support: records of the data files, and whole data files of numbered records. The
// layouts are written out here, not taken from the program, so tests check them.
#pragma once

#include <string>
#include <string_view>

#include "testing/files.h"

namespace testing_support {

inline std::string padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

// One 200-byte record of "splift.pas".
inline std::string dayRecord(std::string_view text, std::string_view heading) {
  return padded(text, 160) + padded(heading, 40);
}

// One 20-byte record of "readings".
inline std::string readingRecord(std::string_view reference) {
  return padded(reference, 20);
}

// A "splift.pas" of `count` records and a "readings" of `count` records, each naming its number.
inline void writeNumberedDataFiles(int count = 366) {
  std::string days;
  std::string readings;
  for (int n = 1; n <= count; ++n) {
    days += dayRecord("Text of day " + std::to_string(n) + ".", "Heading " + std::to_string(n));
    readings += readingRecord("Reading " + std::to_string(n));
  }
  writeFile("splift.pas", days);
  writeFile("readings", readings);
}

}  // namespace testing_support
