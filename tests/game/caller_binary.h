// The real crtwalls program run for a caller the way a Linux BBS runs it, and the caller's
// side of it: a terminal whose bytes feed a model of the caller's screen, a door directory
// for a caller named Ann Lee with the month's files in place.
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
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/board.h"
#include "platform/clock.h"
#include "records/records.h"
#include "tests/game/board_door.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"
#include "vrl_lib/door.h"
#include "vrl_lib/helpers.h"

namespace callertest {

namespace fs = std::filesystem;

inline const std::string kEsc = "\x1b";
// Longest wait for the program to show what the caller expects next.
constexpr double kPatience = 15;

// The DOOR.SYS a BBS writes for Ann Lee on COM1 at 38400 with an hour left and ANSI colour.
inline std::string AnnLeesDoorSys() {
  std::string doorSys;
  for (int n = 1; n <= 36; ++n) {
    std::string line;
    if (n == 1) line = "COM1:";
    if (n == 2) line = "38400";
    if (n == 10) line = "Ann Lee";
    if (n == 19) line = "60";
    if (n == 20) line = "GR";
    doorSys += line + "\r\n";
  }
  return doorSys;
}

// A caller at a terminal on the other side of crtwalls' standard input/output.
class CallerSession {
 public:
  // Starts crtwalls in `dir` with a pseudo-terminal as its controlling terminal and its
  // standard input and output and `args` on its command line; `env` adds environment
  // variables ("NAME=value"), and a `launcher` (a program and its arguments, such as a
  // tracer) runs crtwalls when given.
  explicit CallerSession(const fs::path& dir, const std::vector<std::string>& args = {},
                         const std::vector<std::string>& env = {},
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

    const std::string program = Program();
    // Everything the child needs is made before the fork: no allocation after it.
    std::vector<std::string> environment = env;
    // The launcher runs the program by its path; alone it runs under its own name.
    std::vector<std::string> command = launcher;
    command.push_back(launcher.empty() ? std::string("crtwalls") : program);
    command.insert(command.end(), args.begin(), args.end());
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
      if (launcher.empty()) {
        execv(program.c_str(), argv.data());
      } else {
        execvp(argv[0], argv.data());
      }
      _exit(127);
    }
  }
  virtual ~CallerSession() {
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
  // Reads until the program ends and gives its exit status (-1 when it did not end in time).
  int Finish(double seconds = kPatience) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (Ended(status)) {
        while (ReadSome(0)) {
        }
        return status;
      }
      if (!ReadSome(10)) poll(nullptr, 0, 10);
    }
    return -1;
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
  // Waits for the program to end without reading a byte (a caller who stopped reading);
  // its exit status, or -1 when it did not end within `seconds`.
  int WaitForExit(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (Ended(status)) return status;
      poll(nullptr, 0, 20);
    }
    return -1;
  }
  pid_t pid() const { return pid_; }

  cwtest::CallerScreen screen;
  std::string received;  // every byte the program sent

  // The built crtwalls program.
  static std::string Program() {
    const std::string program = (fs::path(CW_BINARY_DIR) / "game" / "crtwalls").string();
    if (!fs::exists(program)) throw std::runtime_error(program + " is not built");
    return program;
  }

 protected:
  // For callers on another kind of line: the subclass connects `master_` and starts `pid_`.
  CallerSession() = default;
  // What the caller's terminal does with bytes from the line: shows them.
  virtual void Arrived(const std::string& bytes) {
    received += bytes;
    screen.Feed(bytes);
  }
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
    Arrived(std::string(buf, static_cast<size_t>(n)));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// A door directory for a caller named Ann Lee: configuration, screen library, DOOR.SYS, the
// tournament files of the current month with the first two hands of today chosen.
class CallerBinary : public ::testing::Test {
 protected:
  CallerBinary() {
    platform::SystemClock clock;
    date = clock.Date();
    today = vrl::ParseDate(date).day;

    WriteConfig("DOOR.SYS");
    fs::copy_file(fs::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB", dir.path() / "CRTWALLS.SLB");

    dir.Write("DOOR.SYS", AnnLeesDoorSys());

    // The current month's files, so the run finds nothing to maintain.
    cwtest::TestDoor helper;
    helper.clock.Set(date, 12 * 3600.0);
    platform::Files files(dir.path());
    vrl::Door d(vrl::DoorSeams{helper.clock, helper.console, helper.local, files});
    d.FileBase = "CRTWALLS";
    const int days = vrl::MonthLength(vrl::ParseDate(date).month, vrl::ParseDate(date).year);
    tourtest::WriteHands(dir.path(), days);
    tourtest::WriteChampions(dir.path(), game::NewChampionsRecord(d));
    // Hand 1: three number cards and a king in the corners, then a king that finds none free.
    using boardtest::Code;
    using boardtest::Deck;
    SetHand(1, Deck({Code(2, 'H'), Code(3, 'H'), Code(4, 'H'), Code(13, 'H'), Code(13, 'D')}));
    SetHand(2, Deck({Code(5, 'S'), Code(6, 'S'), Code(7, 'S')}));
  }

  // The door's configuration, with this drop file.
  void WriteConfig(const std::string& dropFile) {
    const std::vector<std::string> config = {
        "The Court BBS", "Sy Sop", "N", "LOG", "Wildcat", dropFile, "", "",
        "Welcome",       "",       "",  "3",   "0",       "31"};
    std::string text;
    for (const std::string& line : config) text += line + "\r\n";
    dir.Write("CRTWALLS.CFG", text);
  }
  // Puts `deck` in today's hand `h` of the hands file.
  void SetHand(int h, const std::vector<int>& deck) {
    std::string file = dir.Read("CRTWALLS.HND");
    for (int q = 1; q <= 52; ++q) {
      const size_t at = 1166 * static_cast<size_t>(today - 1) + 22 * q + 2 * h;
      file[at] = static_cast<char>(deck[q - 1] & 0xFF);
      file[at + 1] = static_cast<char>(deck[q - 1] >> 8);
    }
    dir.Write("CRTWALLS.HND", file);
  }
  // The caller's record as stored.
  game::PlayerRecord Saved() const {
    const std::string file = dir.Read("CRTWALLS.DAT");
    EXPECT_GE(file.size(), game::PlayerRecord::kSize);
    return game::DecodePlayer(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(file.data()), game::PlayerRecord::kSize));
  }
  // Waits until a hand is dealt and the board waits for keys: the cursor on cell 1 and the
  // keys of the placing phase shown.
  static void WaitForTheDeal(CallerSession& caller) {
    ASSERT_TRUE(caller.WaitFor([&] {
      return caller.screen.Text(game::CursorRowOf(1), game::CursorColOf(1), 1) == "\xFE" &&
             caller.screen.Row(17).find("end removal") != std::string::npos;
    })) << caller.Dump();
  }
  // From the prompt after a hand: leaves the board without the scores and sees the door
  // close and the program end.
  static void LeaveToTheBbs(CallerSession& caller) {
    caller.Type("q");
    ASSERT_TRUE(caller.WaitForText(15, "See the scores first?")) << caller.Dump();
    caller.Type("n");
    ASSERT_TRUE(caller.WaitForText(3, "Closing the Wildcat Door and Returning to The Court BBS..."))
        << caller.Dump();
    EXPECT_EQ(caller.Finish(), 0);
  }
  // Places the first two number cards of hand 1 in the corners (200 points in the record)
  // and sees the cursor come back to cell 5: the door answered both keys.
  static void PlaceTwoCards(CallerSession& caller) {
    boardtest::Keys k;
    caller.Type(k.Space(1).Space(4).To(5).Take());
    ASSERT_TRUE(caller.WaitFor([&] {
      return caller.screen.Text(game::CursorRowOf(5), game::CursorColOf(5), 1) == "\xFE";
    })) << caller.Dump();
  }
  // Plays from the opening screen to a freshly dealt board.
  void ToTheBoard(CallerSession& caller) {
    ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitForText(5, "Play the board")) << caller.Dump();
    caller.Type("1");
    ASSERT_NO_FATAL_FAILURE(WaitForTheDeal(caller));
  }

  cwtest::TempDir dir;
  std::string date;
  int today = 0;
};

}  // namespace callertest
