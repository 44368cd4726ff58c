/*
 * Turns failures into thrown PlatformError values. An errno value is mapped to one of the
 * program's codes, and the raise site is packed into one number holding a file digit and a line.
 */
#include "platform/platform_error.h"

#include <cerrno>
#include <iterator>
#include <string_view>

namespace platform {

unsigned locationNumber(const RaiseSite& where) {
  // Files that raise failures; a line number alone would be the same in two of them.
  static constexpr std::string_view kRaisingFiles[] = {"record_file.cpp", "console.cpp",
                                                       "system_date.cpp", "platform_error.cpp"};
  std::string_view file = where.file == nullptr ? "" : where.file;
  // Only the name after the last slash is compared, so the folder in the path makes no difference.
  if (std::size_t slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  unsigned fileNumber = 9;  // any other file
  // The position in the list gives the digit, so reordering the names would change reported
  // locations.
  for (std::size_t i = 0; i < std::size(kRaisingFiles); ++i) {
    if (file == kRaisingFiles[i]) {
      fileNumber = static_cast<unsigned>(i + 1);
    }
  }
  return fileNumber * 10000 + where.line % 10000;
}

int errorCodeForErrno(int error) {
  switch (error) {
    case EROFS:
      return kWriteProtected;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOMEM:
      return kFileSystemOutOfMemory;
    case EIO:
      return kMediaError;
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return kMediaError;
#endif
    case ENXIO:
    case ENODEV:
      return kDeviceFailure;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return kDriveNotReady;
#endif
    default:
      return kFileSystemFailure;
  }
}

void raisePlatformError(int code, RaiseSite where) {
  throw PlatformError{code, 0, locationNumber(where)};
}

}  // namespace platform
