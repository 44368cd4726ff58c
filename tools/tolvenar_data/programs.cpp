#include "tolvenar_data/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace datatool {

namespace {

class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) {
      ends_[0] = ends_[1] = -1;
    }
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool good() const { return ends_[0] >= 0; }
  int read() const { return ends_[0]; }
  int write() const { return ends_[1]; }
  void closeRead() { closeEnd(0); }
  void closeWrite() { closeEnd(1); }

 private:
  void closeEnd(int end) {
    if (ends_[end] >= 0) {
      ::close(ends_[end]);
      ends_[end] = -1;
    }
  }
  int ends_[2] = {-1, -1};
};

// The spawn settings both runs share: the child gets the default action for the signals the
// tool itself may ignore, and none blocked.
class SpawnSettings {
 public:
  SpawnSettings() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGQUIT}) {
      sigaddset(&defaults, signal);
    }
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSettings() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
};

std::vector<char*> argumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) {
    pointers.push_back(const_cast<char*>(arg.c_str()));
  }
  pointers.push_back(nullptr);
  return pointers;
}

void waitFor(pid_t pid, ProgramRun& run) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return;
    }
  }
  if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
}

// Sets a signal's action for as long as it lives, and then puts the old one back.
class SignalAction {
 public:
  SignalAction(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &previous_);
  }
  ~SignalAction() { ::sigaction(signal_, &previous_, nullptr); }
  SignalAction(const SignalAction&) = delete;
  SignalAction& operator=(const SignalAction&) = delete;

 private:
  int signal_;
  struct sigaction previous_ {};
};

}  // namespace

ProgramRun runCollecting(const std::vector<std::string>& argv) {
  ProgramRun run;
  Pipe out;
  Pipe err;
  if (!out.good() || !err.good()) {
    run.startError = errno;
    return run;
  }
  SpawnSettings settings;
  ::posix_spawn_file_actions_addopen(&settings.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&settings.actions, out.write(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&settings.actions, err.write(), STDERR_FILENO);
  ::posix_spawn_file_actions_addchdir_np(&settings.actions, "/");
  std::vector<char*> args = argumentVector(argv);
  pid_t pid = 0;
  run.startError =
      ::posix_spawnp(&pid, args[0], &settings.actions, &settings.attributes, args.data(), environ);
  if (run.startError != 0) {
    return run;
  }
  out.closeWrite();
  err.closeWrite();
  struct pollfd ends[2] = {{out.read(), POLLIN, 0}, {err.read(), POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open = 2;
  char buffer[65536];
  while (open > 0 && !run.overran) {
    if (::poll(ends, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0) {
        continue;
      }
      const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        ends[i].fd = -1;  // poll skips it from now on
        --open;
        continue;
      }
      into[i]->append(buffer, static_cast<std::size_t>(n));
      if (into[i]->size() > kMaxOutput) {
        run.overran = true;
        ::kill(pid, SIGKILL);
        break;
      }
    }
  }
  out.closeRead();
  err.closeRead();
  waitFor(pid, run);
  return run;
}

ProgramRun runPager(const std::string& command, std::string_view text) {
  ProgramRun run;
  Pipe input;
  if (!input.good()) {
    run.startError = errno;
    return run;
  }
  SpawnSettings settings;
  ::posix_spawn_file_actions_adddup2(&settings.actions, input.read(), STDIN_FILENO);
  std::vector<std::string> argv = {"/bin/sh", "-c", command};
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.push_back(*entry);
  }
  std::string less = "LESS=FX";
  if (command.empty()) {
    argv = {"less"};
    if (std::getenv("LESS") == nullptr) {
      environment.push_back(less.data());
    }
  }
  environment.push_back(nullptr);
  std::vector<char*> args = argumentVector(argv);
  // As system() does: while the pager runs, an interrupt is the pager's to take.
  SignalAction interrupt(SIGINT, SIG_IGN);
  SignalAction quit(SIGQUIT, SIG_IGN);
  SignalAction pipe(SIGPIPE, SIG_IGN);
  pid_t pid = 0;
  run.startError = ::posix_spawnp(&pid, args[0], &settings.actions, &settings.attributes,
                                  args.data(), environment.data());
  if (run.startError != 0) {
    return run;
  }
  input.closeRead();
  while (!text.empty()) {
    const ssize_t n = ::write(input.write(), text.data(), text.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;  // the pager has quit (EPIPE) before reading it all
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  input.closeWrite();
  waitFor(pid, run);
  return run;
}

}  // namespace datatool
