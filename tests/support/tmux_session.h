// Real programs on a real terminal for the tests: a command run without a shell, and a
// private tmux server with one 80 x 25 session, driven with send-keys and read with
// capture-pane.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_door.h"

extern char** environ;

namespace cwtest {

// What a finished command printed and how it ended.
struct CommandResult {
  int status = -1;
  std::string out;
};

// Runs `argv` without a shell, waits for it and collects its standard output.
inline CommandResult RunCommand(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  CommandResult result;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) result.out.append(buf, n);
  close(fds[0]);
  if (err != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// True when a program of that name can be found on the PATH.
inline bool OnPath(const std::string& name) {
  return RunCommand({"sh", "-c", "command -v " + name}).status == 0;
}

// A tmux server of its own (its socket in a directory of its own), with one 80 x 25 session
// running one program; killed at the end.
class TmuxSession {
 public:
  TmuxSession(const std::filesystem::path& workDir, const std::string& program)
      : socket_((socketDir_.path() / "tmux").string()) {
    started_ = Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "program", "-x", "80", "-y",
                     "25", "-c", workDir.string(), program, ";", "set-option", "-t", "program",
                     "remain-on-exit", "on"})
                   .status == 0;
  }
  ~TmuxSession() { Tmux({"kill-server"}); }

  bool started() const { return started_; }
  // The screen as text.
  std::string Screen() const { return Tmux({"capture-pane", "-p", "-t", "program"}).out; }
  // Types text literally.
  void Type(const std::string& text) const { Tmux({"send-keys", "-t", "program", "-l", text}); }
  // Presses keys by tmux's names (Enter, Escape, Up, M-c ...).
  void Press(const std::string& key, int times = 1) const {
    for (int i = 0; i < times; ++i) Tmux({"send-keys", "-t", "program", key});
  }
  // Polls the screen until it shows `text`; false after a generous bound.
  bool WaitFor(const std::string& text) const {
    return Poll([&] { return Screen().find(text) != std::string::npos; });
  }
  // Polls until `text` is shown on a red background (the node list's highlight).
  bool WaitForHighlight(const std::string& text) const {
    return Poll([&] {
      return Tmux({"capture-pane", "-e", "-p", "-t", "program"}).out.find("41m" + text) !=
             std::string::npos;
    });
  }
  // Polls until the program has ended.
  bool WaitForExit() const {
    return Poll([&] {
      return Tmux({"display-message", "-p", "-t", "program", "#{pane_dead}"}).out == "1\n";
    });
  }

 private:
  // Runs tmux on this test's own server.
  CommandResult Tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-S", socket_});
    return RunCommand(args);
  }
  // Asks `done` every 50 milliseconds for up to 20 seconds.
  template <typename Done>
  static bool Poll(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      const timespec pause{0, 50'000'000};
      nanosleep(&pause, nullptr);
    }
    return done();
  }

  cwtest::TempDir socketDir_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace cwtest
