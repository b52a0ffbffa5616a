// The curses terminal on a pseudo-terminal: what reaches the sysop's terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/local_terminal.h"

namespace {

// A pseudo-terminal whose far side the test reads.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(slave_, 0);
  }
  ~PseudoTerminal() {
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  // A descriptor of the terminal for the program's side.
  int TakeSlave() const { return fcntl(slave_, F_DUPFD_CLOEXEC, 0); }
  // Everything written to the terminal so far.
  std::string Drain() {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1, slave_ = -1;
};

TEST(CursesTerminal, EveryBellInTheCallersStreamRingsTheLocalBellOnce) {
  PseudoTerminal pty;
  std::unique_ptr<platform::LocalTerminal> terminal =
      platform::OpenCursesTerminalOn(pty.TakeSlave(), "vt100");
  ASSERT_NE(terminal, nullptr);
  platform::Console console;
  console.Print("Time left", false);
  terminal->Present(console);
  const std::string first = pty.Drain();
  EXPECT_NE(first.find("Time left"), std::string::npos);
  EXPECT_EQ(std::count(first.begin(), first.end(), '\a'), 0);

  // One bell, then the time warning's three bells in one screen update.
  for (const auto& [bytes, bells] : {std::pair<std::string, long>{"\a", 1}, {"\a\a\a", 3}}) {
    console.Print(bytes, false);
    terminal->Present(console);
    const std::string sent = pty.Drain();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), bells) << bytes.size();
    terminal->Present(console);  // nothing new: no bell
    const std::string again = pty.Drain();
    EXPECT_EQ(std::count(again.begin(), again.end(), '\a'), 0);
  }
  terminal.reset();
}

TEST(CursesTerminal, ATerminalThatTakesNothingNeverHoldsTheDoorAndGetsItsSettingsBack) {
  PseudoTerminal pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  std::unique_ptr<platform::LocalTerminal> terminal =
      platform::OpenCursesTerminalOn(pty.TakeSlave(), "vt100");
  ASSERT_NE(terminal, nullptr);

  // The sysop's terminal takes nothing (nobody reads it) while the console changes far more
  // than it can hold: no update waits for it.
  platform::Console console;
  char last = 'A';
  for (int i = 0; i < 300; ++i) {
    last = static_cast<char>('A' + i % 26);
    console.Locate(1, 1);
    for (int r = 0; r < 23; ++r) console.Print(std::string(80, last), false);
    terminal->Present(console);
    terminal->Serve();
  }

  // Once it takes bytes again, the console's latest picture reaches it.
  std::string got;
  for (int i = 0; i < 400 && got.find(std::string(40, last)) == std::string::npos; ++i) {
    got += pty.Drain();
    terminal->Present(console);
    terminal->Serve();
  }
  EXPECT_NE(got.find(std::string(40, last)), std::string::npos);

  // The end stops the terminal again first: the last bytes are given up after a moment and
  // the settings are exactly those of the start.
  console.Print("the end", false);
  terminal->Present(console);
  terminal.reset();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_TRUE(std::equal(std::begin(after.c_cc), std::end(after.c_cc), std::begin(before.c_cc)));
}

}  // namespace
