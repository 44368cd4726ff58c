// Fixed-length record files in the current directory, read and written through a record buffer
// laid out in fixed-width text fields. Every failure raises a PlatformError.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_handles.h"
#include "platform/platform_error.h"

namespace platform {

// A slice of a file's record buffer. It keeps its last text after the file is closed.
struct Field {
  std::shared_ptr<std::string> buffer;
  int offset = 0;
  int width = 0;
};

// Opens `name` for reading and writing with records of `recordLength` bytes; an absent file is
// created empty (with the name in lower case). Only a regular file is opened, and never with a
// wait: a FIFO, socket, device or folder under the name, or at the end of a symbolic link, is
// refused with code 75. A file under a symbolic link or with more than one name is read, but
// every write to it is refused with code 75.
void openRecordFile(int fileNumber, std::string_view name, int recordLength);
std::vector<Field> defineFields(int fileNumber, const std::vector<int>& widths);
// Fills the buffer with record n; bytes beyond the end of the file read as code 0.
void readRecord(int fileNumber, long recordNumber);
void writeRecord(int fileNumber, long recordNumber);
std::string fieldText(const Field& field);
// Cuts a longer text to the field's width and pads a shorter one with blanks.
void setField(const Field& field, std::string_view text);
std::int64_t fileLength(int fileNumber);
void closeFile(int fileNumber);
void closeAllFiles();
void deleteFile(std::string_view name);

FileIdentity fileIdentity(int fileNumber);

// Removes `name` only while it is still the file `opened` names, a regular file itself (no
// symbolic link) with no other name, and empty; anything else under the name is left alone.
// Gives whether it removed the file. Raises code 53 when no file of the name is there.
bool deleteEmptyFile(std::string_view name, const FileIdentity& opened);

}  // namespace platform
