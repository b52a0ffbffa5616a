/*
 * Runs external commands with their output captured and drives a private tmux server through them.
 * RunCommand spawns a program and drains both output pipes as they fill. Every TmuxSession call
 * goes through Tmux, which adds the session's own socket, and the Wait calls re-ask tmux through
 * Poll for about 20 seconds.
 */
#include "tests/support/tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern char** environ;

namespace cwtest {

namespace {

constexpr const char* kSession = "cw";

// Asks `done` every 50 milliseconds for up to 20 seconds.
template <typename Done>
bool Poll(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    const timespec pause{0, 50'000'000};
    nanosleep(&pause, nullptr);
  }
  // One last check after the deadline, so a condition met during the final pause still counts.
  return done();
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
  int out[2], err[2];
  // A failed pipe gives the default result, which is status -1 and no output. The second failure
  // first closes the first pair.
  if (pipe(out) != 0) return {};
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads standard input sees end of file at once.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText(env);
  for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawnError = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or read would never see end of file and the loop below
  // would block.
  close(out[1]);
  close(err[1]);
  CommandResult result;
  // Both pipes are read as they fill, so a talkative command never blocks on either.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // When the spawn failed there is no child to wait for, and status stays -1.
  if (spawnError != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool OnPath(const std::string& name) {
  // command -v is a shell builtin, hence sh; name goes into the script unquoted.
  return RunCommand({"sh", "-c", "command -v " + name}).status == 0;
}

TmuxSession::TmuxSession(const std::filesystem::path& workDir,
                         const std::vector<std::string>& command)
    : socket_((socketDir_.path() / "tmux").string()) {
  std::vector<std::string> args = {"-f", "/dev/null", "new-session", "-d", "-s", kSession,
                                   "-x", "80",        "-y",          "25", "-c", workDir.string()};
  args.insert(args.end(), command.begin(), command.end());
  // The ";" chains a second tmux command. remain-on-exit keeps the dead pane, so Screen and
  // WaitForExit still work after the program ends.
  args.insert(args.end(), {";", "set-option", "-t", kSession, "remain-on-exit", "on"});
  started_ = Tmux(args).status == 0;
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
}

std::string TmuxSession::Screen() const {
  return Tmux({"capture-pane", "-p", "-t", kSession}).out;
}

void TmuxSession::Type(const std::string& text) const {
  Tmux({"send-keys", "-t", kSession, "-l", text});
}

void TmuxSession::Press(const std::string& key, int times) const {
  for (int i = 0; i < times; ++i) Tmux({"send-keys", "-t", kSession, key});
}

bool TmuxSession::WaitFor(const std::string& text) const {
  return Poll([&] { return Screen().find(text) != std::string::npos; });
}

bool TmuxSession::WaitForHighlight(const std::string& text) const {
  return Poll([&] {
    // -e keeps colour escapes in the capture; SGR 41 sets a red background, and the text must
    // follow it directly.
    return Tmux({"capture-pane", "-e", "-p", "-t", kSession}).out.find("41m" + text) !=
           std::string::npos;
  });
}

bool TmuxSession::WaitForExit() const {
  return Poll([&] {
    return Tmux({"display-message", "-p", "-t", kSession, "#{pane_dead}"}).out == "1\n";
  });
}

int TmuxSession::ProgramPid() const {
  const std::string out = Tmux({"display-message", "-p", "-t", kSession, "#{pane_pid}"}).out;
  // Empty or non-numeric output, as when the session is gone, gives -1 instead of reaching stoi.
  return out.empty() || out[0] < '0' || out[0] > '9' ? -1 : std::stoi(out);
}

void TmuxSession::CloseTerminal() const {
  Tmux({"kill-session", "-t", kSession});
}

CommandResult TmuxSession::Tmux(std::vector<std::string> args) const {
  args.insert(args.begin(), {"tmux", "-S", socket_});
  return RunCommand(args);
}

}  // namespace cwtest
