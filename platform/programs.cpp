#include "platform/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/signals.h"

extern char** environ;

namespace platform {

namespace {

// How long a child that was handed a hang-up may take to end before it is killed.
constexpr int kHandOnGraceMs = 5000;

// A descriptor that becomes readable when process `pid` ends, or -1 (an old kernel).
int ProcessFd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Waits for child `pid` to end while watching `signals`: a hang-up or termination request
// is handed on to the child once, and a child that outlives the grace after it is killed.
// Returns the child's wait status; fills run.passedOn.
int WaitWatching(pid_t pid, SignalWatch& signals, ProgramRun& run) {
  const int pidFd = ProcessFd(pid);
  int killAfterMs = -1;  // the grace left once a request was handed on
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) break;
    if (run.passedOn == 0 && signals.HangUp()) {
      run.passedOn = signals.signal();
      kill(pid, run.passedOn);
      killAfterMs = kHandOnGraceMs;
      continue;
    }
    pollfd fds[2] = {{pidFd, POLLIN, 0}, {signals.fd(), POLLIN, 0}};
    // Without a process descriptor the child's end is looked for every 200 ms.
    int waitMs = pidFd >= 0 ? -1 : 200;
    if (killAfterMs >= 0) waitMs = waitMs < 0 ? killAfterMs : std::min(waitMs, killAfterMs);
    const int nfds = run.passedOn == 0 ? 2 : 1;
    const int ready = poll(fds, nfds, waitMs);
    if (ready == 0 && killAfterMs >= 0) {
      killAfterMs -= waitMs;
      if (killAfterMs <= 0) {
        kill(pid, SIGKILL);
        killAfterMs = -1;
      }
    }
  }
  if (pidFd >= 0) close(pidFd);
  return status;
}

// True when `p` is a regular file the door may execute.
bool IsExecutableFile(const std::filesystem::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path();
}

std::filesystem::path InstalledDataDir(const std::filesystem::path& exeDir,
                                       const std::string& package) {
  if (exeDir.empty()) return {};
  return (exeDir / ".." / "share" / package).lexically_normal();
}

std::optional<std::filesystem::path> FindProgram(const std::string& name,
                                                 const std::filesystem::path& workDir,
                                                 const std::filesystem::path& exeDir,
                                                 const std::string& searchPath) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const std::filesystem::path here =
      (workDir.empty() ? std::filesystem::path(".") : workDir) / name;
  if (IsExecutableFile(here)) return here;
  if (!exeDir.empty() && IsExecutableFile(exeDir / name)) return exeDir / name;
  // An empty PATH entry means the working directory, which was looked at first.
  for (size_t start = 0; start <= searchPath.size();) {
    size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string dir = searchPath.substr(start, end - start);
    start = end + 1;
    if (!dir.empty() && IsExecutableFile(std::filesystem::path(dir) / name)) {
      return std::filesystem::path(dir) / name;
    }
  }
  return std::nullopt;
}

ProgramRun RunProgram(const std::filesystem::path& program, const std::filesystem::path& workDir,
                      SignalWatch* signals) {
  ProgramRun run;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGHUP);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // An absolute path, so the child's own working directory does not change what runs.
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(program, ec);
  const std::string path = (ec ? program : whole).string();
  std::string arg0 = program.filename().string();
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = -1;
  const int err = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    run.error = err;
    return run;
  }
  run.started = true;
  int status = 0;
  if (signals != nullptr && signals->fd() >= 0) {
    status = WaitWatching(pid, *signals, run);
  } else {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return run;
    }
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  const std::string dir = workDir.string();
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return err == 0;
}

void BecomeBackgroundWorker() {
  const int last = static_cast<int>(sysconf(_SC_OPEN_MAX));
  for (int fd = 3; fd < (last > 0 ? last : 1024); ++fd) close(fd);
  setpriority(PRIO_PROCESS, 0, 19);
}

}  // namespace platform
