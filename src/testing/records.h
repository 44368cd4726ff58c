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

// `count` records of "splift.pas", record N "Text of day N." under "Heading N".
inline std::string numberedDays(int count = 366) {
  std::string days;
  for (int n = 1; n <= count; ++n) {
    days += dayRecord("Text of day " + std::to_string(n) + ".", "Heading " + std::to_string(n));
  }
  return days;
}

// `count` records of "readings", record N `prefix` and N ("Reading 1").
inline std::string numberedReadings(int count = 366, std::string_view prefix = "Reading ") {
  std::string readings;
  for (int n = 1; n <= count; ++n) {
    readings += readingRecord(std::string(prefix) + std::to_string(n));
  }
  return readings;
}

// A "splift.pas" of `count` records and a "readings" of `count` records, each naming its number.
inline void writeNumberedDataFiles(int count = 366) {
  writeFile("splift.pas", numberedDays(count));
  writeFile("readings", numberedReadings(count));
}

}  // namespace testing_support
