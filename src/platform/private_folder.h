// A fresh temporary folder holding copies of some files, the current folder while it lives: for
// code that reads and writes its files in the current folder (the record files) and must not
// change the files it was given.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class PrivateFolder {
 public:
  // Makes the folder, writes each file (name, bytes) there and makes it the current folder.
  explicit PrivateFolder(const std::vector<std::pair<std::string, std::string>>& files);
  // Back to the folder that was current, and the private one removed with what it holds.
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Whether the folder was made, every file written and the folder entered.
  bool good() const { return good_; }

 private:
  std::filesystem::path dir_;
  int previous_ = -1;
  bool good_ = false;
};

}  // namespace platform
