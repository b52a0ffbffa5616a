// A league with real parts: two member boards in two data directories, each with its own
// binkd on 127.0.0.1 ports of its own; a caller plays a crafted hand on each board through
// the real crtwalls, the mailers poll each other once, and at the next call both boards'
// league standings list both players.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/tournament.h"
#include "league/league.h"
#include "platform/clock.h"
#include "records/records.h"
#include "tests/edit/page_rows.h"
#include "tests/game/board_door.h"
#include "tests/game/caller_binary.h"
#include "tests/league/league_fixture.h"
#include "tests/support/test_door.h"
#include "tests/support/tmux_session.h"
#include "tests/support/tournament_files.h"
#include "vrl_lib/helpers.h"

namespace {

namespace fs = std::filesystem;
using boardtest::Code;
using boardtest::Deck;
using boardtest::Keys;
using callertest::CallerSession;

constexpr const char* kBinkd = "/usr/sbin/binkd";

// A TCP port on 127.0.0.1 that nothing listens on now.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// True once something accepts connections on the port, within `seconds`.
bool Listening(int port, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Starts binkd with these arguments, its output to its own log only.
pid_t StartBinkd(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv = {const_cast<char*>("binkd")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kBinkd, argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for a process we started; false when it did not end within `seconds`.
bool WaitEnd(pid_t pid, double seconds, int* status = nullptr) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      if (status != nullptr) *status = st;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The packets (*.cwl) in a directory.
std::vector<std::string> Packets(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().extension() == ".cwl") out.push_back(e.path().filename().string());
  }
  return out;
}

// One member board: its data directory with configuration, screen library, DOOR.SYS for
// its caller, the league file, the league's decks of this month with hand 1 of today
// crafted, and a binkd configuration of its own.
struct Board {
  Board(const leaguetest::League& l, size_t self, const std::string& caller, int ownPort,
        int otherPort, const std::string& date) {
    const std::vector<std::string> config = {"Board " + std::to_string(self + 1),
                                             "Sy Sop",
                                             "N",
                                             "LOG",
                                             "Wildcat",
                                             "DOOR.SYS",
                                             "",
                                             "",
                                             "Welcome",
                                             "",
                                             "",
                                             "3",
                                             "0",
                                             "31"};
    std::string text;
    for (const std::string& line : config) text += line + "\r\n";
    dir.Write("CRTWALLS.CFG", text);
    fs::copy_file(fs::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB", dir.path() / "CRTWALLS.SLB");
    std::string doorSys;
    for (int n = 1; n <= 36; ++n) {
      std::string line;
      if (n == 1) line = "COM1:";
      if (n == 2) line = "38400";
      if (n == 10) line = caller;
      if (n == 19) line = "60";
      if (n == 20) line = "GR";
      doorSys += line + "\r\n";
    }
    dir.Write("DOOR.SYS", doorSys);
    l.WriteFile(dir, self, "binkd_outbound = bink/outb\nbinkd_zone = 2\n");
    fs::create_directories(dir.path() / "IN");
    fs::create_directories(dir.path() / "bink" / "outb");
    fs::create_directories(dir.path() / "bink" / "tmp");

    // This month's league decks, with today's first hand crafted the same on every board.
    const league::LeagueConfig cfg = l.Config(self);
    const vrl::DateParts d = vrl::ParseDate(date);
    const int days = vrl::MonthLength(d.month, d.year);
    const platform::Bytes hands = league::LeagueHandsFile(cfg, d.year, d.month, days);
    std::string file(hands.begin(), hands.end());
    const std::vector<int> deck =
        Deck({Code(2, 'H'), Code(3, 'H'), Code(4, 'H'), Code(13, 'H'), Code(13, 'D')});
    for (int q = 1; q <= 52; ++q) {
      const size_t at = 1166 * static_cast<size_t>(d.day - 1) + 22 * q + 2 * 1;
      file[at] = static_cast<char>(deck[q - 1] & 0xFF);
      file[at + 1] = static_cast<char>(deck[q - 1] >> 8);
    }
    dir.Write("CRTWALLS.HND", file);
    cwtest::TestDoor helper;
    helper.clock.Set(date, 12 * 3600.0);
    platform::Files files(dir.path());
    vrl::Door door(vrl::DoorSeams{helper.clock, helper.console, helper.local, files});
    door.FileBase = "CRTWALLS";
    tourtest::WriteChampions(dir.path(), game::NewChampionsRecord(door));

    const leaguetest::Board& me = l.members[self];
    const leaguetest::Board& other = l.members[1 - self];
    const std::string root = dir.path().string();
    const std::string conf = "domain fidonet " + root + "/bink/outb 2\n" + "address " + me.address +
                             "@fidonet\n" + "sysname \"" + me.name +
                             "\"\nsysop \"Sy Sop\"\nlocation \"Test\"\n"
                             "nodeinfo 115200,TCP,BINKP\n" +
                             "iport " + std::to_string(ownPort) + "\n" + "inbound " + root +
                             "/IN\n" + "inbound-nonsecure " + root + "/IN\n" + "temp-inbound " +
                             root + "/bink/tmp\n" + "log " + root + "/bink/binkd.log\n" +
                             "loglevel 6\nconlog 0\n" + "node " + other.address +
                             "@fidonet 127.0.0.1:" + std::to_string(otherPort) + " pw\n";
    dir.Write("bink/binkd.conf", conf);
  }

  // A call: the opening screen, the league's main menu.
  static void ToTheMenu(CallerSession& caller) {
    ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitForText(12, "League standings")) << caller.Dump();
  }

  // A call that plays the crafted hand (three number cards and a king, then a king that
  // finds no corner: 800 points) and leaves.
  void PlayTheHand() {
    CallerSession caller(dir.path());
    ASSERT_NO_FATAL_FAILURE(ToTheMenu(caller));
    caller.Type("1");
    ASSERT_TRUE(caller.WaitFor([&] {
      return caller.screen.Row(17).find("end removal") != std::string::npos;
    })) << caller.Dump();
    Keys k;
    caller.Type(k.Space(1).Space(4).Space(13).Space(16).Take());
    ASSERT_TRUE(caller.WaitForText(17, "leave the board")) << caller.Dump();
    caller.Type("q");
    ASSERT_TRUE(caller.WaitForText(15, "See the scores first?")) << caller.Dump();
    caller.Type("n");
    EXPECT_EQ(caller.Finish(), 0);
  }

  // A call that looks at the league standings and gives rows 10 and 11, then quits.
  std::vector<std::string> LeagueStandings() {
    CallerSession caller(dir.path());
    std::vector<std::string> rows;
    ToTheMenu(caller);
    caller.Type("8");
    EXPECT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
    rows = {caller.screen.Row(10), caller.screen.Row(11), caller.screen.Row(12)};
    caller.Type(" ");
    EXPECT_TRUE(caller.WaitForText(12, "League standings")) << caller.Dump();
    caller.Type("7y");
    EXPECT_EQ(caller.Finish(), 0);
    return rows;
  }

  cwtest::TempDir dir;
};

TEST(LeagueMail, TwoBoardsExchangeTheirScoresThroughBinkdAndBothRankBothPlayers) {
  if (!fs::exists(kBinkd)) GTEST_SKIP() << "binkd is not installed (scripts/deps.sh installs it)";
  const std::string date = platform::SystemClock().Date();
  const leaguetest::League l(2);
  const int portA = FreePort();
  const int portB = FreePort();
  Board a(l, 0, "Ann Lee", portA, portB, date);
  Board b(l, 1, "Bob Ray", portB, portA, date);

  ASSERT_NO_FATAL_FAILURE(a.PlayTheHand());
  ASSERT_NO_FATAL_FAILURE(b.PlayTheHand());
  // Each board's packet waits in binkd's outbound for the other member.
  EXPECT_NE(a.dir.Read("bink/outb/139c0066.flo").find("/OUT/B2/B1-"), std::string::npos);
  EXPECT_NE(b.dir.Read("bink/outb/139c0065.flo").find("/OUT/B1/B2-"), std::string::npos);

  // B's mailer answers; A's mailer polls B once; one session carries both packets.
  const pid_t server = StartBinkd({"-s", (b.dir.path() / "bink/binkd.conf").string()});
  ASSERT_TRUE(Listening(portB, 15)) << b.dir.Read("bink/binkd.log");
  const pid_t client =
      StartBinkd({"-p", "-P", "2:5020/102", (a.dir.path() / "bink/binkd.conf").string()});
  int status = -1;
  const bool polled = WaitEnd(client, 60, &status);
  if (!polled) {
    kill(client, SIGKILL);
    waitpid(client, nullptr, 0);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (Packets(b.dir.path() / "IN").empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(server, SIGTERM);
  if (!WaitEnd(server, 10)) {
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
  }
  ASSERT_TRUE(polled) << a.dir.Read("bink/binkd.log");
  EXPECT_EQ(Packets(b.dir.path() / "IN").size(), 1u) << b.dir.Read("bink/binkd.log");
  EXPECT_EQ(Packets(a.dir.path() / "IN").size(), 1u) << a.dir.Read("bink/binkd.log");
  EXPECT_FALSE(fs::exists(a.dir.path() / "OUT" / "B2" / Packets(b.dir.path() / "IN").at(0)))
      << "binkd deletes what it sent";

  // The next call on each board imports the packet; both standings list both players:
  // 800 each, the day tied, so no league bonus; equal totals in board order.
  for (Board* board : {&a, &b}) {
    const std::vector<std::string> rows = board->LeagueStandings();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("1.  ANN LEE           Board 1"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("800        0        800"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("2.  BOB RAY           Board 2"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("800        0        800"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[2], "");
    EXPECT_TRUE(Packets(board->dir.path() / "IN").empty());
    EXPECT_NE(board->dir.Read(league::kLogFile).find("APPLIED"), std::string::npos);
  }

  // The league's web page, as cw_edit writes it on either board, lists both boards' players.
  for (Board* board : {&a, &b}) {
    const cwtest::CommandResult page =
        cwtest::RunCommand({"sh", "-c",
                            "cd '" + board->dir.path().string() + "' && '" + CW_BINARY_DIR +
                                "/edit/cw_edit' export page --league"});
    EXPECT_EQ(page.status, 0) << page.err;
    std::vector<std::string> rows;
    for (const auto& row : pagetest::TableRows(page.out, "standings")) {
      rows.push_back(row.at(0) + " " + row.at(1) + " / " + row.at(2) + " " + row.at(5));
    }
    EXPECT_EQ(rows,
              (std::vector<std::string>{"1. ANN LEE / Board 1 800", "2. BOB RAY / Board 2 800"}));
  }
}

// How many times `text` holds `part`.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(LeagueMail, HostileInboundFilesNeverKeepACallerFromTheMenu) {
  const std::string date = platform::SystemClock().Date();
  const vrl::DateParts today = vrl::ParseDate(date);
  const std::string month = std::to_string(today.year * 100 + today.month);
  const leaguetest::League l(2);
  Board a(l, 0, "Ann Lee", FreePort(), FreePort(), date);
  cwtest::TempDir outside;
  outside.Write("victim.txt", "the sysop's own file");
  const fs::path in = a.dir.path() / "IN";
  // A name with DOS path characters, one naming this board's store, an unreadable file, a
  // link loop, a link into the store, and a link planted where the outbound copy goes.
  const std::string backslash = "x\\y.cwl";
  const std::string intoStore = "..\\CWLEAGUE\\" + month + "-B1.cwl";
  a.dir.Write("IN/" + backslash, "junk");
  a.dir.Write("IN/" + intoStore, "junk");
  a.dir.Write("IN/closed.cwl", "junk");
  chmod((in / "closed.cwl").c_str(), 0);
  fs::create_symlink("loop.cwl", in / "loop.cwl");
  fs::create_symlink(a.dir.path() / "CWLEAGUE" / (month + "-B1.cwl"), in / "store.cwl");
  fs::create_directories(a.dir.path() / "OUT" / "B2");
  const fs::path planted = a.dir.path() / "OUT" / "B2" / ("B1-" + month + ".cwl");
  fs::create_symlink(outside.path() / "victim.txt", planted);

  for (int call = 1; call <= 3; ++call) {
    CallerSession caller(a.dir.path());
    ASSERT_NO_FATAL_FAILURE(Board::ToTheMenu(caller)) << "call " << call;
    caller.Type("7y");
    EXPECT_EQ(caller.Finish(), 0) << "call " << call;
  }
  EXPECT_FALSE(fs::exists(a.dir.path() / "CRTWALLS.ERR")) << a.dir.Read("CRTWALLS.ERR");
  EXPECT_EQ(outside.Read("victim.txt"), "the sysop's own file");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::is_symlink(planted));
  const std::string copy = a.dir.Read(planted.lexically_relative(a.dir.path()).string());
  EXPECT_TRUE(league::SignatureValid(platform::Bytes(copy.begin(), copy.end()),
                                     l.members[0].keys.publicKey));

  // Every entry is logged once over the three calls; the junk is moved aside once.
  const std::string log = a.dir.Read(league::kLogFile);
  for (const std::string& name : {backslash, intoStore, std::string("closed.cwl"),
                                  std::string("loop.cwl"), std::string("store.cwl")}) {
    EXPECT_EQ(Count(log, " " + name + ": "), 1u) << name << "\n" << log;
  }
  EXPECT_EQ(Count(log, "REFUSED"), geteuid() == 0 ? 3u : 2u) << log;
  size_t refused = 0;
  for (const auto& e : fs::directory_iterator(a.dir.path() / league::kRefusedDir)) {
    (void)e;
    ++refused;
  }
  EXPECT_EQ(refused, geteuid() == 0 ? 3u : 2u);
  EXPECT_TRUE(fs::is_symlink(in / "loop.cwl"));
  EXPECT_TRUE(fs::is_symlink(in / "store.cwl"));
}

TEST(LeagueMail, LeagueKeyOnTheCommandLineMakesTheBoardsKeyPairAndNoRun) {
  cwtest::TempDir dir;
  {
    CallerSession sysop(dir.path(), {"leaguekey"});
    EXPECT_EQ(sysop.Finish(), 0);
    EXPECT_NE(sysop.received.find("secret_key_file = CWLEAGUE.KEY"), std::string::npos)
        << sysop.received;
  }
  const std::string key = dir.Read(league::kKeyFile);
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(fs::status(dir.path() / league::kKeyFile).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(dir.path() / "CRTWALLS.LOG"));
  EXPECT_FALSE(fs::exists(dir.path() / "CRTWALLS.ERR"));
  // Run again, it keeps the key it made.
  CallerSession again(dir.path(), {"LEAGUEKEY"});
  EXPECT_NE(again.Finish(), 0) << "a refusal is no success";
  EXPECT_NE(again.received.find("never written over"), std::string::npos) << again.received;
  EXPECT_EQ(dir.Read(league::kKeyFile), key);
}

TEST(LeagueMail, ALeagueFileOthersMayReadEndsTheRunWithTheReasonInTheErrorFile) {
  const std::string date = platform::SystemClock().Date();
  const leaguetest::League l(2);
  Board a(l, 0, "Ann Lee", FreePort(), FreePort(), date);
  fs::permissions(a.dir.path() / league::kLeagueFile, fs::perms::others_read,
                  fs::perm_options::add);
  CallerSession caller(a.dir.path());
  ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
  caller.Type(" ");
  EXPECT_EQ(caller.Finish(), 0);
  EXPECT_EQ(caller.Dump().find("Play the board"), std::string::npos) << "no menu after it";
  const std::string errors = a.dir.Read("CRTWALLS.ERR");
  EXPECT_NE(errors.find("chmod 600 CWLEAGUE.CFG"), std::string::npos) << errors;
  EXPECT_NE(errors.find("LoadLeague"), std::string::npos) << errors;
  EXPECT_EQ(errors.find(league::Hex(l.deckSecret)), std::string::npos);
  EXPECT_TRUE(Packets(a.dir.path() / "OUT" / "B2").empty());
}

}  // namespace
