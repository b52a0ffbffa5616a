// A caller whose line is the door's own terminal: a DOOR32.SYS naming descriptor 0 while
// standard input is that terminal. The sysop's console is never drawn on the caller's screen,
// and the terminal's settings at the end are those it had at the start, however the run ends.
#include <sys/socket.h>
#include <termios.h>

#include <cstring>
#include <string>

#include "platform/watch_protocol.h"
#include "tests/game/caller_binary.h"

namespace {

using callertest::CallerBinary;
using callertest::CallerSession;
using callertest::kEsc;

// The caller's session, with the door's side of its terminal in reach.
class OwnTerminalCaller : public CallerSession {
 public:
  using CallerSession::CallerSession;
  int slave() const { return slave_; }
};

// The settings a fresh pseudo-terminal has once made raw, as the caller's session makes it.
termios RawTerminalSettings() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  termios tio{};
  tcgetattr(slave, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave, TCSANOW, &tio);
  tcgetattr(slave, &tio);
  close(slave);
  close(master);
  return tio;
}

// The settings as text, for a readable difference.
std::string Describe(const termios& t) {
  std::string text = "iflag " + std::to_string(t.c_iflag) + " oflag " + std::to_string(t.c_oflag) +
                     " cflag " + std::to_string(t.c_cflag) + " lflag " + std::to_string(t.c_lflag) +
                     " cc";
  for (const cc_t c : t.c_cc) text += " " + std::to_string(c);
  return text + " speed " + std::to_string(cfgetospeed(&t));
}

// How the run ends (a hang-up leaves no terminal to read the settings of).
enum class End { kQuit, kTerminate, kForcedOff };

class OwnTerminal : public CallerBinary, public testing::WithParamInterface<End> {
 protected:
  OwnTerminal() {
    WriteConfig("DOOR32.SYS");
    // A tty handed down as descriptor 0: the caller's line is the terminal on standard input.
    const std::string lines[] = {"1",  "0", "38400", "The Court BBS", "7", "Ann Lee", "Annie", "20",
                                 "60", "1", "1"};
    std::string door32;
    for (const std::string& l : lines) door32 += l + "\r\n";
    dir.Write("DOOR32.SYS", door32);
  }
};

TEST_P(OwnTerminal, TheConsoleStaysOffTheCallersTerminalAndItsSettingsComeBack) {
  const termios expected = RawTerminalSettings();
  OwnTerminalCaller caller(dir.path());
  ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
  caller.Type(" ");
  ASSERT_TRUE(caller.WaitForText(5, "Play the board")) << caller.Dump();
  // No curses start-up (the alternate screen) and no sysop status line reached the caller.
  EXPECT_EQ(caller.received.find(kEsc + "[?1049h"), std::string::npos);
  EXPECT_EQ(caller.received.find("[F10]=BBS"), std::string::npos);
  EXPECT_EQ(caller.screen.Row(25).find("F1"), std::string::npos) << caller.Dump();

  switch (GetParam()) {
    case End::kQuit:
      caller.Type("7");
      ASSERT_TRUE(caller.WaitFor([&] {
        return caller.Dump().find("Leave Court Walls now?") != std::string::npos;
      })) << caller.Dump();
      caller.Type("y");
      EXPECT_EQ(caller.Finish(), 0);
      break;
    case End::kTerminate:
      kill(caller.pid(), SIGTERM);
      EXPECT_EQ(caller.Finish(), 0);
      break;
    case End::kForcedOff: {
      // The sysop's F10 through the node's watch socket.
      const int viewer = platform::watch::Connect(dir.path().string(), "CWNODE1.SCK");
      ASSERT_GE(viewer, 0);
      const std::string bytes = std::string(platform::watch::kViewHello) + "\x02" + "D";
      ASSERT_EQ(send(viewer, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(bytes.size()));
      EXPECT_EQ(caller.Finish(), 0);
      close(viewer);
      EXPECT_NE(dir.Read("CRTWALLS.LOG").find("Forced Off By Sysop"), std::string::npos);
      break;
    }
  }
  termios after{};
  ASSERT_EQ(tcgetattr(caller.slave(), &after), 0);
  EXPECT_EQ(Describe(after), Describe(expected));
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, OwnTerminal,
                         testing::Values(End::kQuit, End::kTerminate, End::kForcedOff));

}  // namespace
