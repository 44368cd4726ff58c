#include "tolvenar_data/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/file_handles.h"
#include "platform/full_io.h"

extern char** environ;

namespace datatool {

namespace {

// Both ends of a pipe, each closed by its owner.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read_ = platform::UniqueFd(ends[0]);
      write_ = platform::UniqueFd(ends[1]);
    }
  }

  bool good() const { return static_cast<bool>(read_); }
  int read() const { return read_.get(); }
  int write() const { return write_.get(); }
  void closeRead() { read_.close(); }
  void closeWrite() { write_.close(); }

 private:
  platform::UniqueFd read_;
  platform::UniqueFd write_;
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
    for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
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

// Ending signals that come while a program runs are passed on to it (to its process group when
// the target is negative) and kept, so that the tool ends by them once the program has ended.
volatile std::sig_atomic_t gEnding = 0;
volatile std::sig_atomic_t gTarget = 0;
int gLastEnding = 0;  // the latest run's

void passOn(int signal) {
  gEnding = signal;
  if (gTarget != 0) {
    ::kill(static_cast<pid_t>(gTarget), signal);
  }
}

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// For as long as it lives, the ending signals are passed on to the program that is started; a
// signal the tool was started ignoring (as a shell starts a background job) stays ignored.
class EndingSignals {
 public:
  EndingSignals() {
    gLastEnding = 0;
    gEnding = 0;
    gTarget = 0;
    sigemptyset(&blocked_);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = passOn;
      sigemptyset(&action.sa_mask);
      ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) {
        ::sigaction(kEndingSignals[i], &action, nullptr);
      }
      sigaddset(&blocked_, kEndingSignals[i]);
    }
  }
  ~EndingSignals() {
    gTarget = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // Starts the program with the signals held back until it is the target, so that none is
  // lost between its start and then. Gives posix_spawnp's result.
  int spawn(pid_t& pid, const char* file, const SpawnSettings& settings, char* const argv[],
            char* const environment[], bool ownGroup) {
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &blocked_, &previous);
    const int error =
        ::posix_spawnp(&pid, file, &settings.actions, &settings.attributes, argv, environment);
    if (error == 0) {
      gTarget = ownGroup ? -pid : pid;
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return error;
  }

  int ending() const { return gEnding; }

 private:
  struct sigaction previous_[std::size(kEndingSignals)]{};
  sigset_t blocked_{};
};

// Whether the program has ended, without reaping it: its process stays a zombie, so that its
// process group cannot be taken by another one before the group is killed.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

}  // namespace

ProgramRun runCollecting(const std::vector<std::string>& argv, const Waits& waits) {
  using Clock = std::chrono::steady_clock;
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
  // A group of its own, so that what it starts can be stopped with it.
  short flags = 0;
  ::posix_spawnattr_getflags(&settings.attributes, &flags);
  ::posix_spawnattr_setflags(&settings.attributes,
                             static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
  ::posix_spawnattr_setpgroup(&settings.attributes, 0);
  std::vector<char*> args = argumentVector(argv);
  EndingSignals signals;
  pid_t pid = 0;
  run.startError = signals.spawn(pid, args[0], settings, args.data(), environ, true);
  if (run.startError != 0) {
    return run;
  }
  out.closeWrite();
  err.closeWrite();
  struct pollfd ends[2] = {{out.read(), POLLIN, 0}, {err.read(), POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  const Clock::time_point start = Clock::now();
  Clock::time_point lastOutput = start;
  Clock::time_point endingSince{};
  bool ended = false;
  int open = 2;
  char buffer[65536];
  // Often enough to see the program end while a child of its keeps the pipes open.
  constexpr std::chrono::milliseconds kLook{50};
  while (open > 0 && !run.overran) {
    const Clock::time_point now = Clock::now();
    if (signals.ending() != 0 && endingSince == Clock::time_point{}) {
      endingSince = now;
    }
    ended = ended || hasEnded(pid);
    Clock::time_point deadline = std::min(lastOutput + waits.quiet, start + waits.whole);
    if (endingSince != Clock::time_point{}) {
      deadline = std::min(deadline, endingSince + waits.quiet);
    }
    if (!ended && now >= deadline) {
      run.stalled = signals.ending() == 0 && now >= lastOutput + waits.quiet;
      run.overtime = signals.ending() == 0 && !run.stalled;
      break;
    }
    // Once it has ended, what it wrote is all in the pipes: take what is there, no more.
    const auto wait =
        ended ? std::chrono::milliseconds(0)
              : std::min(kLook, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    const int ready = ::poll(ends, 2, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) {
      break;
    }
    if (ready == 0 && ended) {
      break;
    }
    for (int i = 0; ready > 0 && i < 2; ++i) {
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
      lastOutput = Clock::now();
      into[i]->append(buffer, static_cast<std::size_t>(n));
      if (into[i]->size() > kMaxOutput) {
        run.overran = true;
        break;
      }
    }
  }
  // Whatever is left of the group: the program when it was stopped, a child left behind.
  ::kill(-pid, SIGKILL);
  out.closeRead();
  err.closeRead();
  waitFor(pid, run);
  run.ending = gLastEnding = signals.ending();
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
  // The pager shares the terminal and the tool's process group: it takes ^C as it takes it,
  // and an ending signal sent to the tool alone is passed on to it.
  EndingSignals signals;
  const SignalAction pipe(SIGPIPE, SIG_IGN);
  pid_t pid = 0;
  run.startError = signals.spawn(pid, args[0], settings, args.data(), environment.data(), false);
  if (run.startError != 0) {
    return run;
  }
  input.closeRead();
  // A failure here is the pager having quit (EPIPE) before reading it all.
  platform::writeAll(input.write(), text.data(), text.size());
  input.closeWrite();
  waitFor(pid, run);
  const int ending = signals.ending();
  const bool interrupt = ending == SIGINT || ending == SIGQUIT;
  run.ending = gLastEnding = ending != 0 && (!interrupt || run.signal != 0) ? ending : 0;
  return run;
}

std::string secondsText(std::chrono::milliseconds wait) {
  const auto count = wait.count();
  std::string text = std::to_string(count / 1000);
  if (count % 1000 != 0) {
    std::string fraction = std::to_string(1000 + count % 1000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text + (count == 1000 ? " second" : " seconds");
}

std::string stoppedText(const ProgramRun& run, const Waits& waits) {
  return (run.stalled ? std::string(run.out.empty() ? " printed nothing for "
                                                    : " printed nothing more for ") +
                            secondsText(waits.quiet)
                      : " had not finished after " + secondsText(waits.whole)) +
         " and was stopped";
}

std::string endText(const ProgramRun& run) {
  return run.signal != 0   ? " (signal " + std::to_string(run.signal) + ")"
         : run.status != 0 ? " (exit status " + std::to_string(run.status) + ")"
                           : "";
}

int endingSignal() {
  return gLastEnding;
}

void endBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // a signal the tool may not end by
}

bool haveBibleProgram() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string folder(folders.substr(0, colon));
    const std::string program = (folder.empty() ? "." : folder) + "/bible";
    if (::access(program.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) {
      return false;
    }
    folders.remove_prefix(colon + 1);
  }
}

}  // namespace datatool
