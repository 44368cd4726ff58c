/*
 * Keeps a table of open files by number, in which an entry owns a descriptor and a buffer of one
 * record. openRecordFile adds the entry and defineFields lays slices over its buffer. readRecord
 * and writeRecord then move the whole buffer from or to the record's place in the file, so callers
 * see and change data through their fields. Changing a field alters memory only, until writeRecord
 * stores it. The table is shared by the whole process.
 */
#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <new>
#include <optional>

#include "platform/file_handles.h"
#include "platform/full_io.h"
#include "platform/platform_error.h"
#include "platform/record_opening.h"
#include "platform/system_calls.h"
#include "platform/text.h"

namespace platform {

namespace {

// Record lengths are 16-bit signed integers in the program.
constexpr int kMaxRecordLength = 32767;
// The byte offset of a record must fit a signed 32-bit file position.
constexpr std::int64_t kMaxRecordOffset = 0x7FFFFFFF;

struct OpenFile {
  UniqueFd fd;
  int recordLength = 0;
  // Shared with the fields laid over it, so it lasts until the last of them is gone.
  std::shared_ptr<std::string> buffer;
  // Nonzero when every write to the file is refused, with this code: the medium is
  // write-protected, or the name is a symbolic link or one of several names of the file.
  int writeRefusal = 0;
  FileIdentity identity;
};

std::map<int, OpenFile>& openFiles() {
  static std::map<int, OpenFile> files;
  return files;
}

// The default `where` is filled in at the call, so a failure names the operation that asked and
// not this helper. The reference holds until the entry is erased.
OpenFile& openFileOrRaise(int fileNumber, RaiseSite where = {}) {
  auto found = openFiles().find(fileNumber);
  if (found == openFiles().end()) {
    raisePlatformError(kFileNotOpen, where);
  }
  return found->second;
}

// Raises the code for an errno value at the caller's place.
[[noreturn]] void raiseErrno(int error, RaiseSite where = {}) {
  raisePlatformError(errorCodeForErrno(error), where);
}

std::string lowerCase(std::string_view name) {
  std::string result(name);
  std::transform(result.begin(), result.end(), result.begin(), lowerAscii);
  return result;
}

// Closes through the replaceable call; gives the errno of a failed close, 0 when it closed.
int closeDescriptor(UniqueFd& fd) {
  if (!fd) {
    return 0;
  }
  // On Linux the descriptor is released even when close is interrupted.
  if (systemCalls().close(fd.release()) != 0 && errno != EINTR) {
    return errno;
  }
  return 0;
}

// Records count from 1: with length 200, record 3 starts at byte 400. Dividing the limit, instead
// of multiplying first, avoids overflow for huge numbers. With length 32767 the quotient is 65538,
// so record 65539 is the last accepted.
std::int64_t recordOffset(const OpenFile& file, long recordNumber, RaiseSite where = {}) {
  if (recordNumber < 1 ||
      static_cast<std::int64_t>(recordNumber - 1) > kMaxRecordOffset / file.recordLength) {
    raisePlatformError(kBadRecordNumber, where);
  }
  return static_cast<std::int64_t>(recordNumber - 1) * file.recordLength;
}

// Negative values are ruled out before the casts, which would turn them into huge sizes. A default
// Field has no buffer and is refused too.
void checkField(const Field& field, RaiseSite where = {}) {
  if (!field.buffer || field.offset < 0 || field.width < 0 ||
      static_cast<std::size_t>(field.offset) + static_cast<std::size_t>(field.width) >
          field.buffer->size()) {
    raisePlatformError(kBadArgument, where);
  }
}

}  // namespace

void openRecordFile(int fileNumber, std::string_view name, int recordLength) {
  if (name.empty()) {
    raisePlatformError(kBadFileName);
  }
  if (recordLength < 1 || recordLength > kMaxRecordLength || fileNumber < 1) {
    raisePlatformError(kBadArgument);
  }
  if (openFiles().contains(fileNumber)) {
    raisePlatformError(kFileAlreadyOpen);
  }
  if (!isPlainName(name)) {
    raisePlatformError(kPathNotFound);
  }

  OpenFile file;
  file.recordLength = recordLength;
  // Allocated before the file is opened or created, so running out of memory here leaves no new
  // file behind.
  try {
    file.buffer = std::make_shared<std::string>(static_cast<std::size_t>(recordLength), '\0');
  } catch (const std::bad_alloc&) {
    raisePlatformError(kOutOfMemory);
  }

  std::string spelling(name);
  if (std::optional<std::string> found = findEntry(AT_FDCWD, spelling)) {
    spelling = *found;
  }
  Opening opening = openExisting(AT_FDCWD, spelling);
  // Only a missing entry leads to creation; any other error is raised below.
  if (!opening.fd && opening.error == ENOENT) {
    opening = createEmpty(AT_FDCWD, lowerCase(name));
  }
  if (!opening.fd) {
    raiseErrno(opening.error);
  }
  file.fd = std::move(opening.fd);
  // Kept rather than raised, because the file can still be read; writeRecord raises it.
  file.writeRefusal = opening.writeRefusal;
  const struct stat& info = opening.info;
  file.identity = identityOf(info);

  try {
    openFiles().emplace(fileNumber, std::move(file));
  } catch (const std::bad_alloc&) {
    // The descriptor closes with `file`.
    raisePlatformError(kOutOfMemory);
  }
}

std::vector<Field> defineFields(int fileNumber, const std::vector<int>& widths) {
  const OpenFile& file = openFileOrRaise(fileNumber);
  std::vector<Field> fields;
  fields.reserve(widths.size());
  int offset = 0;
  for (int width : widths) {
    if (width < 0) {
      raisePlatformError(kBadArgument);
    }
    // Comparing with the space left avoids overflow: for widths 100 and INT_MAX in a 200-byte
    // record, the second exceeds the remaining 100. A width of 0 fits even when the record is
    // full.
    if (width > file.recordLength - offset) {
      raisePlatformError(kFieldsTooWide);
    }
    fields.push_back(Field{file.buffer, offset, width});
    offset += width;
  }
  return fields;
}

void readRecord(int fileNumber, long recordNumber) {
  OpenFile& file = openFileOrRaise(fileNumber);
  const std::int64_t start = recordOffset(file, recordNumber);
  std::string& buffer = *file.buffer;
  // The file may end inside or before the record. A 4-byte file read with length 200 gives 4
  // bytes, and the other 196 are cleared, so nothing of the previous record remains.
  const ssize_t got =
      readFullyAt(file.fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(start));
  if (got < 0) {
    raiseErrno(errno);
  }
  const std::size_t done = static_cast<std::size_t>(got);
  // Absent records are recognised by these zero bytes.
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(done), buffer.end(), '\0');
}

void writeRecord(int fileNumber, long recordNumber) {
  OpenFile& file = openFileOrRaise(fileNumber);
  const std::int64_t start = recordOffset(file, recordNumber);
  // Tested after the record number, so a bad number gives 63 even on a file that refuses writes.
  if (file.writeRefusal != 0) {
    raisePlatformError(file.writeRefusal);
  }
  // The whole buffer is stored, including bytes no field covers. Writing record 3 of length 4 to a
  // 4-byte file grows it to 12, and the skipped record reads as zeros.
  const std::string& buffer = *file.buffer;
  // A record stored in part is still a failure.
  if (const int error =
          writeFullyAt(file.fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(start))) {
    raiseErrno(error);
  }
}

std::string fieldText(const Field& field) {
  checkField(field);
  return field.buffer->substr(static_cast<std::size_t>(field.offset),
                              static_cast<std::size_t>(field.width));
}

void setField(const Field& field, std::string_view text) {
  checkField(field);
  const std::size_t width = static_cast<std::size_t>(field.width);
  // With width 4, " 5" copies two bytes and adds two blanks, while "abcdef" keeps "abcd" and adds
  // none.
  const std::size_t kept = std::min(width, text.size());
  std::string& buffer = *field.buffer;
  const auto begin = buffer.begin() + field.offset;
  std::copy_n(text.begin(), kept, begin);
  std::fill(begin + static_cast<std::ptrdiff_t>(kept), begin + static_cast<std::ptrdiff_t>(width),
            ' ');
}

std::int64_t fileLength(int fileNumber) {
  const OpenFile& file = openFileOrRaise(fileNumber);
  struct stat info {};
  // Asked of the system at each call, so growth through writeRecord is included.
  if (fstat(file.fd.get(), &info) != 0) {
    raiseErrno(errno);
  }
  return static_cast<std::int64_t>(info.st_size);
}

void closeFile(int fileNumber) {
  auto found = openFiles().find(fileNumber);
  if (found == openFiles().end()) {
    return;
  }
  // The number is free again whatever close reports; fields keep the buffer alive.
  UniqueFd fd = std::move(found->second.fd);
  openFiles().erase(found);
  if (int error = closeDescriptor(fd)) {
    raiseErrno(error);
  }
}

// Goes on closing after a failure and raises only the first error, once the table is empty and all
// numbers are free.
void closeAllFiles() {
  int firstError = 0;
  for (auto& [number, file] : openFiles()) {
    if (int error = closeDescriptor(file.fd); error != 0 && firstError == 0) {
      firstError = error;
    }
  }
  openFiles().clear();
  if (firstError != 0) {
    raiseErrno(firstError);
  }
}

// Gives the identity recorded at opening. Take it before closeFile, since afterwards the number
// raises 54.
FileIdentity fileIdentity(int fileNumber) {
  return openFileOrRaise(fileNumber).identity;
}

void deleteFile(std::string_view name) {
  const Deletion deletion = entryToDelete(name);
  if (deletion.code != 0) {
    raisePlatformError(deletion.code);
  }
  // Errors here are mapped by deletionCode, not by errorCodeForErrno as for the other operations.
  if (unlink(deletion.entry.c_str()) != 0) {
    raisePlatformError(deletionCode(errno));
  }
}

// A false result is not a failure; only a nonzero code raises.
bool deleteEmptyFile(std::string_view name, const FileIdentity& opened) {
  const EmptyRemoval removal = removeEmptyEntry(name, opened);
  if (removal.code != 0) {
    raisePlatformError(removal.code);
  }
  return removal.removed;
}

}  // namespace platform
