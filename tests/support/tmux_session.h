// Running real programs from tests: a command's output and status, and a private tmux
// server with one 80 x 25 terminal to drive a full-screen program with send-keys and read
// with capture-pane.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_door.h"

namespace cwtest {

// What a finished command printed and how it ended.
struct CommandResult {
  int status = -1;  // exit status; -1 when it did not start or ended by a signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `argv` (found on the PATH) without a shell, with `env` ("NAME=value") added to the
// environment, and waits for it; standard input is /dev/null.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {});

// True when a program of that name can be found on the PATH.
bool OnPath(const std::string& name);

// A tmux server of its own (its socket in a directory of its own), with one 80 x 25 session
// running `command` (a program and its arguments, run without a shell) in `workDir`; the
// pane stays after the program ends. The server is killed at the end.
class TmuxSession {
 public:
  TmuxSession(const std::filesystem::path& workDir, const std::vector<std::string>& command);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  // The screen as text.
  std::string Screen() const;
  // Types text literally.
  void Type(const std::string& text) const;
  // Presses keys by tmux's names (Enter, Escape, Up, M-c ...).
  void Press(const std::string& key, int times = 1) const;
  // Polls the screen until it shows `text`; false after a generous bound.
  bool WaitFor(const std::string& text) const;
  // Polls until `text` is shown on a red background (a list's highlight).
  bool WaitForHighlight(const std::string& text) const;
  // Polls until the program has ended.
  bool WaitForExit() const;
  // The process id of the program the session started (-1 when unknown).
  int ProgramPid() const;
  // Closes the terminal under the program, as closing the sysop's window does: the session
  // and its pseudo-terminal go away.
  void CloseTerminal() const;

 private:
  // Runs tmux on this session's own server.
  CommandResult Tmux(std::vector<std::string> args) const;

  TempDir socketDir_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace cwtest
