// Test support for the record files of src/platform: codes and locations of the failures
// raised, children that run unprivileged or on a read-only medium, and a fixture in a fresh
// folder.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "gtest/gtest.h"
#include "platform/file_handles.h"
#include "platform/platform_error.h"
#include "platform/record_file.h"
#include "testing/files.h"

namespace platform {
namespace fs = std::filesystem;

// Runs `call` and gives the code of the PlatformError it raised, or -1 when it raised none.
inline int codeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const PlatformError& error) {
    return error.code;
  }
  return -1;
}

#define EXPECT_CODE(code, call) EXPECT_EQ(codeOf([&] { call; }), (code)) << #call

// Runs `call` and gives the location number of the PlatformError it raised, or 0 for none.
inline unsigned locationOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const PlatformError& error) {
    return error.location;
  }
  return 0;
}

inline const auto writeBytes = testing_support::writeFile;
inline const auto readBytes = testing_support::readFile;

inline std::vector<std::string> entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Exit statuses a child uses for outcomes that are not error codes.
inline constexpr int kChildNoError = 0;
inline constexpr int kChildCannotSetUp = 254;
inline constexpr int kChildUnexpected = 253;

// Runs `body` in a forked child after `setUp` and gives the code the body raised (kChildNoError
// when none). `setUp` returns false when the child cannot be prepared.
inline int runInChild(const std::function<bool()>& setUp, const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int status = kChildUnexpected;
    if (!setUp()) {
      status = kChildCannotSetUp;
    } else {
      try {
        body();
        status = kChildNoError;
      } catch (const PlatformError& error) {
        status = error.code;
      } catch (...) {
      }
    }
    _exit(status);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return kChildUnexpected;
  }
  return WEXITSTATUS(status);
}

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = tempDir_.path().string(); }

  void TearDown() override { closeAllFiles(); }

  // Permission checks do not apply to root, so the child gives up its privileges first.
  int runUnprivileged(const std::function<void()>& body) {
    return runInChild(
        [this] {
          if (geteuid() != 0) {
            return true;
          }
          constexpr uid_t kNobody = 65534;
          return chown(dir_.c_str(), kNobody, kNobody) == 0 && setgroups(0, nullptr) == 0 &&
                 setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() == kNobody;
        },
        body);
  }

  // The two kinds of read-only medium: the test directory bound read-only over itself, and a
  // small file system holding a copy of the directory, mounted read-only. They refuse in
  // different orders: the mounted one answers EROFS before it looks at permissions.
  enum class Medium { kReadOnlyBind, kReadOnlyMount };
  static constexpr Medium kMedia[] = {Medium::kReadOnlyBind, Medium::kReadOnlyMount};

  // The child sees the test directory on a read-only medium in a mount namespace of its own, so
  // nothing outside the child is affected. Unprivileged, it gives up root after mounting.
  int runOnReadOnlyMedium(Medium medium, const std::function<void()>& body,
                          bool unprivileged = false, const std::vector<gid_t>& groups = {}) {
    return runInChild(
        [this, medium, unprivileged, &groups] {
          const bool root = geteuid() == 0;
          if (unprivileged && !root) {
            return false;
          }
          if (unshare(CLONE_NEWNS) != 0) {
            const uid_t uid = geteuid();
            const gid_t gid = getegid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
              return false;
            }
            writeBytes("/proc/self/setgroups", "deny");
            writeBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
            writeBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
          }
          if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return false;
          }
          if (medium == Medium::kReadOnlyBind) {
            if (mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                    0) {
              return false;
            }
          } else if (!mountReadOnlyCopy(root)) {
            return false;
          }
          if (chdir(dir_.c_str()) != 0 || access(".", W_OK) == 0 || errno != EROFS) {
            return false;
          }
          constexpr uid_t kNobody = 65534;
          return !unprivileged ||
                 (setgroups(groups.size(), groups.data()) == 0 && setgid(kNobody) == 0 &&
                  setuid(kNobody) == 0 && geteuid() == kNobody);
        },
        body);
  }

  // Mounts a small file system over the test directory with a copy of its files (contents,
  // modes, owners, links), then makes it read-only.
  bool mountReadOnlyCopy(bool root) {
    struct Entry {
      fs::path name;
      std::string content;
      std::string linkTarget;
      struct stat info;
    };
    std::vector<Entry> copied;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      Entry e{entry.path().filename(), "", "", {}};
      if (lstat(entry.path().c_str(), &e.info) != 0) {
        return false;
      }
      if (S_ISLNK(e.info.st_mode)) {
        e.linkTarget = fs::read_symlink(entry.path()).string();
      } else if (S_ISREG(e.info.st_mode)) {
        e.content = readBytes(entry.path().string());
      } else {
        return false;
      }
      copied.push_back(std::move(e));
    }
    if (mount("tolvenar-test", dir_.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
      return false;
    }
    for (const Entry& e : copied) {
      const std::string path = (fs::path(dir_) / e.name).string();
      if (!e.linkTarget.empty()) {
        if (symlink(e.linkTarget.c_str(), path.c_str()) != 0) {
          return false;
        }
        continue;
      }
      writeBytes(path, e.content);
      if (chmod(path.c_str(), e.info.st_mode & 07777) != 0 ||
          (root && chown(path.c_str(), e.info.st_uid, e.info.st_gid) != 0)) {
        return false;
      }
    }
    return mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  testing_support::TempDir tempDir_;
  std::string dir_;
};

inline int openDescriptorCount() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

inline bool isOpenDescriptor(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

}  // namespace platform
