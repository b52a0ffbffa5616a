// A caller at a terminal on the other side of the real crtwalls program: the program runs
// with a pseudo-terminal as its controlling terminal and its standard input/output, and the
// test plays the caller on the other side, reading the screen through the terminal model.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_door.h"

namespace cwtest {

// Longest wait for the program to show what the caller expects next.
constexpr double kPatience = 15;

// A caller at a terminal on the other side of crtwalls' standard input/output.
class CallerSession {
 public:
  // Starts crtwalls in `dir` with a pseudo-terminal as its controlling terminal and its
  // standard input and output; `env` adds environment variables ("NAME=value"), and a
  // `launcher` (a program and its arguments, such as a tracer) runs crtwalls when given.
  explicit CallerSession(const std::filesystem::path& dir, const std::vector<std::string>& env = {},
                         const std::vector<std::string>& launcher = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    // The caller's terminal passes bytes as they are, both ways, from the first byte on. The
    // test keeps its own hold on the terminal, so the line stays up until the caller hangs up.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);

    const std::string program =
        (std::filesystem::path(CW_BINARY_DIR) / "game" / "crtwalls").string();
    if (!std::filesystem::exists(program)) throw std::runtime_error(program + " is not built");
    std::vector<std::string> environment = env;  // copied before the fork: no allocation after
    std::vector<std::string> command = launcher;
    command.push_back(program);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string directory = dir.string();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int tty = open(name, O_RDWR);  // the session's controlling terminal
      if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(126);
      const int null = open("/dev/null", O_WRONLY);
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(null, 2);
      if (chdir(directory.c_str()) != 0) _exit(125);
      for (std::string& setting : environment) putenv(setting.data());
      if (command.size() > 1) {
        execvp(argv[0], argv.data());
      } else {
        execl(program.c_str(), "crtwalls", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
  }
  ~CallerSession() {
    HangUp();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
  }
  CallerSession(const CallerSession&) = delete;
  CallerSession& operator=(const CallerSession&) = delete;

  // The caller types bytes.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads what the program sends until `shown` holds on the caller's screen; false when it
  // did not come within the patience or the program ended first.
  bool WaitFor(const std::function<bool()>& shown, double seconds = kPatience) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!shown()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || master_ < 0) return shown();
      // Short slices, so a condition that needs no output (the program ended) is seen soon.
      ReadSome(static_cast<int>(std::min<long>(left.count(), 50)));
    }
    return true;
  }
  // Waits until the program's screen shows `text` on `row`.
  bool WaitForText(int row, const std::string& text) {
    return WaitFor([&] { return screen.Row(row).find(text) != std::string::npos; });
  }
  // The caller's screen as text, for the messages of failed checks.
  std::string Dump() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += screen.Row(row) + "\n";
    return text;
  }
  // The caller hangs up: the terminal's other side goes away.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // Reads whatever the program has sent so far, without waiting; true when anything came.
  bool ReadWaiting() {
    bool any = false;
    while (ReadSome(0)) any = true;
    return any;
  }
  // The caller's side of the terminal, for waiting on several callers at once.
  int master() const { return master_; }
  // True once the program has ended (its status in `status`); never waits.
  bool Ended(int& status) {
    if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    status = status_;
    return exited_;
  }
  // Reads until the program ends and gives its exit status (-1 when it did not end in time).
  int Finish() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (exited_ || waitpid(pid_, &status, WNOHANG) == pid_) {
        if (exited_) status = status_;
        exited_ = true;
        while (ReadSome(0)) {
        }
        return status;
      }
      if (!ReadSome(10)) poll(nullptr, 0, 10);
    }
    return -1;
  }

  cwtest::CallerScreen screen;
  std::string received;  // every byte the program sent

 private:
  // Waits up to `ms` for bytes and feeds them to the screen; false at the end of output.
  bool ReadSome(int ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) {
      poll(nullptr, 0, ms);  // a terminal in error: wait the slice out rather than spin
      return false;
    }
    received.append(buf, static_cast<size_t>(n));
    screen.Feed(std::string(buf, static_cast<size_t>(n)));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

}  // namespace cwtest
