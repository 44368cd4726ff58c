// A failure of a platform operation, how it is raised, and how the program ends.
#pragma once

namespace platform {

// A failure of a platform operation. `line` is the line reference of the error report (always 0);
// `location` identifies the place in the program where it was raised.
struct PlatformError {
  int code = 0;
  int line = 0;
  unsigned location = 0;
};

// The error codes a platform failure carries, and the condition behind each.
inline constexpr int kBadArgument = 5;            // an argument outside its range, a refused date
inline constexpr int kFileSystemOutOfMemory = 7;  // the file system has not enough memory
inline constexpr int kOutOfMemory = 14;           // no memory for a record buffer or a text
inline constexpr int kFieldsTooWide = 50;         // the fields laid out exceed the record length
inline constexpr int kFileSystemFailure = 51;     // any failure not named by another code
inline constexpr int kFileNotFound = 53;          // no file of that name
inline constexpr int kFileNotOpen = 54;           // the file number is not open
inline constexpr int kFileAlreadyOpen = 55;       // the file number is already open
inline constexpr int kDeviceFailure = 57;         // an unknown unit or a general drive failure
inline constexpr int kBadRecordNumber = 63;       // a record number below 1 or too large
inline constexpr int kBadFileName = 64;           // an empty file name
inline constexpr int kTooManyFiles = 67;          // too many open files
inline constexpr int kWriteProtected = 70;        // the medium refused a write: write-protected
inline constexpr int kDriveNotReady = 71;         // no medium in the drive
inline constexpr int kMediaError = 72;            // unreadable data, a read or write fault
inline constexpr int kAccessDenied = 75;          // access to the file or path is refused
inline constexpr int kPathNotFound = 76;          // the path does not exist

// Thrown by endProgram and caught by main(), so every way out unwinds the stack and can be tested.
struct ProgramEnd {
  int status = 0;
};

// The place a failure is raised from. As a defaulted last parameter it takes the caller's file
// and line; a helper that raises for its callers takes one too and passes it on.
struct RaiseSite {
  const char* file;
  unsigned line;
  constexpr RaiseSite(const char* fileName = __builtin_FILE(),
                      unsigned lineNumber = __builtin_LINE())
      : file(fileName), line(lineNumber) {}
};

// The location number of a raise site: the line, plus a multiple of 10000 that names the file.
unsigned locationNumber(const RaiseSite& where);

// Maps an errno value of a file operation onto the program's error codes.
int errorCodeForErrno(int error);

// Raises a failure: it never returns to the caller.
[[noreturn]] void raisePlatformError(int code, RaiseSite where = {});

}  // namespace platform
