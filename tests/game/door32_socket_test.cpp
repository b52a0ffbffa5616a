// The real crtwalls program handed a TCP connection through DOOR32.SYS, as Linux BBS
// software runs doors: a caller speaking TELNET who negotiates in the middle of play, a
// caller who stops reading, a termination request while output is stuck, and a caller whose
// terminal speaks UTF-8.
// clang-format off
// libtelnet.h uses size_t and va_list without including their headers.
#include <cstdarg>
#include <cstddef>
#include <libtelnet.h>
// clang-format on

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/game/caller_binary.h"
#include "tests/game/socket_caller.h"

namespace {

namespace fs = std::filesystem;
using boardtest::Keys;
using callertest::CallerBinary;
using callertest::CallerLink;
using callertest::CallerSession;
using callertest::SocketCaller;

const std::string kIac = "\xFF";
const std::string kWill = "\xFB", kDo = "\xFD", kSb = "\xFA", kSe = "\xF0";

class Door32Binary : public CallerBinary {
 protected:
  Door32Binary() { WriteConfig("DOOR32.SYS"); }
};

TEST_F(Door32Binary, TelnetCallerNegotiatesMidPlayPlaysAHandAndLeaves) {
  SocketCaller caller(dir.path(), CallerLink{});
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
  EXPECT_EQ(caller.negotiations, (std::vector<std::string>{"WILL 1", "WILL 3", "WILL 0", "DO 0"}));
  EXPECT_NE(caller.screen.Row(3).find("ANN LEE"), std::string::npos) << caller.Dump();

  // In the middle of the hand the caller's program reports its window (80 columns is "P")
  // and terminal type ("ANSI"), and offers two options whose codes are "2" and "6": every
  // one of those bytes would be a command key if it leaked.
  caller.Type(kIac + kWill + "\x1F" + kIac + kSb + "\x1F" + std::string("\x00\x50\x00\x19", 4) +
              kIac + kSe + kIac + kSb + "\x18" + std::string("\x00", 1) + "ANSI" + kIac + kSe +
              kIac + kWill + "2" + kIac + kDo + "6");
  Keys k;
  caller.Type(k.Space(1).Space(4).Take());
  caller.Type(kIac + kWill + "\x1F" + k.Space(13).Space(16).Take());
  ASSERT_TRUE(caller.WaitForText(4, "BLOCKED!")) << caller.Dump();
  ASSERT_TRUE(caller.WaitForText(17, "leave the board")) << caller.Dump();
  ASSERT_NO_FATAL_FAILURE(LeaveToTheBbs(caller));

  const game::PlayerRecord saved = Saved();
  EXPECT_EQ(game::FixedText("ANN LEE", 30), saved.Name);
  EXPECT_EQ(saved.DayScore[today], game::Currency::Points(800)) << "no leaked key moved a card";
  const std::string log = dir.Read("CRTWALLS.LOG");
  EXPECT_NE(log.find(" 115200 Color\r\nOUT: "), std::string::npos) << log;
  EXPECT_NE(log.find(" Normal Exit\r\n"), std::string::npos) << log;
}

TEST_F(Door32Binary, Utf8CallerGetsValidUtf8WithTheBoardsBoxCharacters) {
  SocketCaller caller(dir.path(), CallerLink{.telnet = true, .utf8 = true});
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
  ASSERT_NO_FATAL_FAILURE(PlaceTwoCards(caller));
  caller.HangUp();
  EXPECT_EQ(caller.Finish(), 0);
  EXPECT_TRUE(platform::Utf8ToCp437(caller.wire).has_value()) << "the whole stream is UTF-8";
  for (const char* box : {"\u2554", "\u2550", "\u2551", "\u255D"}) {
    EXPECT_NE(caller.wire.find(box), std::string::npos) << "box character " << box;
  }
  EXPECT_NE(caller.wire.find("\u2665"), std::string::npos) << "the hearts of the deal";
  EXPECT_EQ(Saved().DayScore[today], game::Currency::Points(200));
}

// A board whose configuration names DOOR.SYS (its standard I/O nodes) runs a socket node
// with DROPFILE=DOOR32.SYS on that node's command line: one data directory for both kinds.
TEST_F(Door32Binary, DropFileWordLetsASocketNodeShareAStandardIoBoardsData) {
  WriteConfig("DOOR.SYS");
  SocketCaller caller(
      dir.path(),
      CallerLink{.onStandardIo = true, .stderrOnLine = true, .words = {"DROPFILE=DOOR32.SYS"}});
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
  EXPECT_NE(caller.screen.Row(3).find("ANN LEE"), std::string::npos) << caller.Dump();
  caller.HangUp();
  EXPECT_EQ(caller.Finish(), 0);
}

// The reason a start failed is the sysop's: never on a caller's line, where a socket
// handed over on standard input/output/error would show it; a Unix socket (such as the
// system journal) gets it.
TEST_F(Door32Binary, TheReasonForAFailedStartNeverReachesTheCaller) {
  // DOOR32.SYS names a handle the BBS did not hand over: the start fails (error 57).
  const std::string reason = "crtwalls: Comm Port I/O Error: handle 200 is not an open socket";
  {
    SocketCaller caller(dir.path(),
                        CallerLink{.onStandardIo = true, .stderrOnLine = true, .handle = "200"});
    EXPECT_EQ(caller.Finish(), 0);
    EXPECT_EQ(caller.received.find("crtwalls"), std::string::npos) << caller.received;
    EXPECT_NE(dir.Read("CRTWALLS.ERR").find("handle 200 is not an open socket"), std::string::npos);
  }
  int journal[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, journal), 0);
  {
    SocketCaller caller(dir.path(),
                        CallerLink{.onStandardIo = true, .stderrFd = journal[1], .handle = "200"});
    EXPECT_EQ(caller.Finish(), 0);
    EXPECT_EQ(caller.received.find("crtwalls"), std::string::npos) << caller.received;
  }
  close(journal[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(journal[0], buf, sizeof buf)) > 0;) said.append(buf, n);
  close(journal[0]);
  EXPECT_EQ(said.rfind(reason, 0), 0u) << said;
}

// A caller whose program stops reading in the middle of a hand while the keys it sent
// earlier still make the door draw: the door's output gets stuck.
class StalledCaller : public Door32Binary {
 protected:
  // Plays to the board, places two cards, then stops reading and sends cursor keys.
  void Stall(SocketCaller& caller) {
    ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
    ASSERT_NO_FATAL_FAILURE(PlaceTwoCards(caller));
    std::string moves;
    for (int i = 0; i < 3000; ++i) moves += "26";
    caller.Type(moves);
    // The door is still there, its output stuck.
    EXPECT_EQ(caller.WaitForExit(2), -1);
  }
  // The record and the log say the caller was lost with two cards placed.
  void RecordSaved() {
    EXPECT_EQ(Saved().DayScore[today], game::Currency::Points(200));
    const std::string log = dir.Read("CRTWALLS.LOG");
    EXPECT_NE(log.find(" Carrier Dropped\r\n"), std::string::npos) << log;
  }
  const CallerLink kSmall{.telnet = false, .utf8 = false, .smallBuffers = 4096};
};

TEST_F(StalledCaller, TheDoorEndsWithinTheStallLimitWithTheRecordSaved) {
  SocketCaller caller(dir.path(), kSmall);
  ASSERT_NO_FATAL_FAILURE(Stall(caller));
  EXPECT_EQ(caller.WaitForExit(serial::kStallSeconds + 10), 0) << "a minute without progress";
  RecordSaved();
}

TEST_F(StalledCaller, ATerminationRequestDuringTheStallEndsTheDoorWithinFiveSeconds) {
  SocketCaller caller(dir.path(), kSmall);
  ASSERT_NO_FATAL_FAILURE(Stall(caller));
  const auto asked = std::chrono::steady_clock::now();
  kill(caller.pid(), SIGTERM);
  EXPECT_EQ(caller.WaitForExit(5), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  RecordSaved();
}

}  // namespace

namespace {

// The Debian telnet client in a terminal of its own, the test playing that terminal.
class TelnetClientCaller : public CallerSession {
 public:
  // The client calling the test BBS, which hands the connection to crtwalls through
  // DOOR32.SYS.
  static std::unique_ptr<TelnetClientCaller> ThroughTestBbs(const fs::path& dir) {
    const std::string bbs = (fs::path(CW_BINARY_DIR) / "tests" / "cw_test_bbs").string();
    const std::string program = Program();
    const std::string directory = dir.string();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    const pid_t server = fork();
    if (server == 0) {
      dup2(out[1], 1);
      execl(bbs.c_str(), "cw_test_bbs", directory.c_str(), program.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string said;
    pollfd p{out[0], POLLIN, 0};
    char buf[64];
    while (said.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0) {
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    if (said.rfind("PORT ", 0) != 0) throw std::runtime_error("the test BBS did not start");
    return std::unique_ptr<TelnetClientCaller>(
        new TelnetClientCaller(server, said.substr(5, said.find('\n') - 5)));
  }

  // The client calling telnetd (inetutils), started for the connection as inetd starts it,
  // which runs crtwalls in `dir` on a pseudo-terminal as the caller's standard input/output.
  static std::unique_ptr<TelnetClientCaller> ThroughTelnetd(const fs::path& dir) {
    const fs::path script = dir / "run-door";
    {
      std::ofstream s(script);
      // telnetd hands its program a bare environment: the test's own setting is said again.
      s << "#!/bin/sh\ncd '" << dir.string() << "' && CRTWALLS_PAR=off exec '" << Program()
        << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    sockaddr_in addr{};
    const int listener = cwtest::ListenOnLoopback(addr);
    const std::string login = script.string();
    const std::string telnetd = Telnetd();
    const pid_t server = fork();
    if (server == 0) {
      const int conn = accept(listener, nullptr, nullptr);
      if (conn < 0) _exit(126);
      dup2(conn, 0);
      dup2(conn, 1);
      dup2(conn, 2);
      execl(telnetd.c_str(), "telnetd", "-h", "-E", login.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(listener);
    return std::unique_ptr<TelnetClientCaller>(
        new TelnetClientCaller(server, std::to_string(ntohs(addr.sin_port))));
  }

  ~TelnetClientCaller() override {
    HangUp();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
    }
    if (server_ > 0) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
    }
  }

  // Debian's telnetd: installed, or unpacked by the test command's scripts/deps.sh (which
  // installs no inet super-server); "" when neither is there.
  static std::string Telnetd() {
    for (const std::string& path :
         {std::string("/usr/sbin/telnetd"),
          std::string(CW_SOURCE_DIR) + "/build/peers/telnetd/usr/sbin/telnetd"}) {
      if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
  }

 private:
  // Starts the client on a pseudo-terminal, calling 127.0.0.1 at `port` served by `server`.
  TelnetClientCaller(pid_t server, const std::string& port) : server_(server) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int tty = open(name, O_RDWR);
      if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(126);
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(tty, 2);
      execlp("telnet", "telnet", "-8", "-E", "127.0.0.1", port.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // The client's terminal (a Linux one) ignores NUL bytes, as a VT100 does; telnetd sends
  // a run of them at times once its program has ended.
  void Arrived(const std::string& bytes) override {
    received += bytes;
    std::string shown = bytes;
    std::erase(shown, '\0');
    screen.Feed(shown);
  }

  pid_t server_ = -1;
};

// True when the Debian telnet client is installed.
bool HaveTelnet() {
  return access("/usr/bin/telnet", X_OK) == 0;
}

TEST_F(Door32Binary, TheLastScreenReachesARealTelnetClientEveryTime) {
  if (!HaveTelnet()) GTEST_SKIP() << "telnet (inetutils-telnet) is not installed";
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto session = TelnetClientCaller::ThroughTestBbs(dir.path());
    TelnetClientCaller& caller = *session;
    ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitForText(5, "Play the board")) << caller.Dump();
    caller.Type("7");  // quit to the BBS
    ASSERT_TRUE(caller.WaitForText(10, "Leave Court Walls now?")) << caller.Dump();
    caller.Type("y");
    // The door's goodbye, then the BBS's own line once the door has returned.
    ASSERT_TRUE(caller.WaitFor([&] {
      return caller.Dump().find("Back at The Court BBS.") != std::string::npos;
    })) << caller.Dump();
    EXPECT_NE(caller.Dump().find("Closing the Wildcat Door and Returning to The Court BBS..."),
              std::string::npos)
        << caller.Dump();
    EXPECT_EQ(caller.Finish(), 0);
  }
}

TEST_F(CallerBinary, TheLastScreenReachesARealTelnetClientBehindTelnetdEveryTime) {
  if (!HaveTelnet() || TelnetClientCaller::Telnetd().empty()) {
    GTEST_SKIP() << "telnet or telnetd (inetutils) is missing; scripts/deps.sh unpacks telnetd";
  }
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto session = TelnetClientCaller::ThroughTelnetd(dir.path());
    TelnetClientCaller& caller = *session;
    ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitForText(5, "Play the board")) << caller.Dump();
    caller.Type("7");
    ASSERT_TRUE(caller.WaitForText(10, "Leave Court Walls now?")) << caller.Dump();
    caller.Type("y");
    // telnetd hangs up once the door has ended: the goodbye must be there by then.
    EXPECT_EQ(caller.Finish(), 0);
    EXPECT_NE(caller.Dump().find("Closing the Wildcat Door and Returning to The Court BBS..."),
              std::string::npos)
        << caller.Dump();
  }
}

}  // namespace
