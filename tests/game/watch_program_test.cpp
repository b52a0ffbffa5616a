// The sysop watches callers' runs with the real cw_watch in tmux: a caller on a
// pseudo-terminal (DOOR.SYS, standard input/output) and one on a DOOR32.SYS socket. The
// listing names them; attached, the viewer shows the board and the status lines, and its
// F-keys, chat and detach act on the caller's run as the local keyboard's would.
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/watch_protocol.h"
#include "tests/game/caller_binary.h"
#include "tests/game/socket_caller.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using boardtest::Keys;
using callertest::CallerBinary;
using callertest::CallerLink;
using callertest::CallerSession;
using callertest::kPatience;
using callertest::SocketCaller;

// The built viewer.
std::string CwWatch() {
  return (fs::path(CW_BINARY_DIR) / "watch" / "cw_watch").string();
}
// The viewer attached to `node` in a terminal, followed by its exit status; the shell stays,
// so what the viewer said last stays on the screen.
std::vector<std::string> Viewing(const std::string& node) {
  return {"sh", "-c", "\"$0\" \"$1\"; echo \"exit status $?\"; exec sleep 600", CwWatch(), node};
}

// Row `row` (1-based) of a tmux screen's text.
std::string ScreenRow(const std::string& screen, int row) {
  std::istringstream lines(screen);
  std::string line;
  for (int r = 1; std::getline(lines, line); ++r) {
    if (r == row) return line;
  }
  return "";
}

// The minutes on the status line of a viewer's screen (-1 when not shown).
int StatusMinutes(const std::string& screen) {
  const std::string row = ScreenRow(screen, 24);
  const size_t at = row.find("Time:");
  if (at == std::string::npos) return -1;
  try {
    return std::stoi(row.substr(at + 5));
  } catch (const std::exception&) {
    return -1;
  }
}

class WatchBinary : public CallerBinary {
 protected:
  // cw_watch run in the data directory with `args`.
  cwtest::CommandResult Watch(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"env", "-C", dir.path().string(), CwWatch()};
    argv.insert(argv.end(), args.begin(), args.end());
    return cwtest::RunCommand(argv);
  }
  // Waits until the viewer in tmux shows the board of Ann Lee with the status lines.
  static void SeesTheBoard(const cwtest::TmuxSession& viewer, const std::string& node) {
    ASSERT_TRUE(viewer.WaitFor("ANN LEE")) << viewer.Screen();
    ASSERT_TRUE(viewer.WaitFor("[F10]=BBS")) << viewer.Screen();
    ASSERT_TRUE(viewer.WaitFor("User: [ANN LEE")) << viewer.Screen();
    ASSERT_TRUE(viewer.WaitFor("Node " + node)) << viewer.Screen();
    EXPECT_GT(StatusMinutes(viewer.Screen()), 50) << viewer.Screen();
  }
};

TEST_F(WatchBinary, TheSysopWatchesAPseudoTerminalCallerChatsAndForcesTheCallerOff) {
  CallerSession caller(dir.path());
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));

  const cwtest::CommandResult listing = Watch({});
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_NE(listing.out.find("   1  ANN LEE"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("board"), std::string::npos) << listing.out;
  const cwtest::CommandResult json = Watch({"--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("{\"node\": 1, \"caller\": \"ANN LEE\", \"minutesLeft\": "),
            std::string::npos)
      << json.out;

  {
    cwtest::TmuxSession viewer(dir.path(), Viewing("1"));
    ASSERT_TRUE(viewer.started());
    ASSERT_NO_FATAL_FAILURE(SeesTheBoard(viewer, "1"));

    // F1: a minute more on the viewer's status line and on the caller's board.
    const int before = StatusMinutes(viewer.Screen());
    viewer.Press("F1");
    ASSERT_TRUE(viewer.WaitFor("Time: " + std::to_string(before + 1))) << viewer.Screen();
    const std::string shown = std::to_string(before + 1);
    ASSERT_TRUE(caller.WaitFor([&] {
      return caller.screen.Text(18, 30, 4).find(shown) != std::string::npos;
    })) << caller.Dump();

    // F7: the sysop's words reach the caller in the sysop's colour, the caller's the viewer.
    viewer.Press("F7");
    ASSERT_TRUE(caller.WaitFor([&] { return caller.Dump().find("Chat") != std::string::npos; }))
        << caller.Dump();
    viewer.Type("Hello Ann");
    int row = 0, col = 0;
    ASSERT_TRUE(caller.WaitFor([&] {
      for (int r = 1; r <= 23; ++r) {
        const size_t at = caller.screen.Row(r).find("Hello Ann");
        if (at != std::string::npos) {
          row = r;
          col = static_cast<int>(at) + 1;
          return true;
        }
      }
      return false;
    })) << caller.Dump();
    EXPECT_EQ(caller.screen.Fg(row, col), 14) << "the sysop's side is yellow";
    caller.Type("Hi sysop");
    ASSERT_TRUE(viewer.WaitFor("Hi sysop")) << viewer.Screen();
    viewer.Press("Escape");
    ASSERT_TRUE(viewer.WaitFor("ANN LEE")) << viewer.Screen();

    // Detaching leaves the caller playing.
    viewer.Press("C-]");
    ASSERT_TRUE(viewer.WaitFor("exit status 0")) << viewer.Screen();
    EXPECT_NE(viewer.Screen().find("cw_watch: detached from node 1; the caller plays on."),
              std::string::npos)
        << viewer.Screen();
  }
  ASSERT_NO_FATAL_FAILURE(caller.WaitForText(3, "ANN LEE"));
  ASSERT_NO_FATAL_FAILURE(PlaceTwoCards(caller));

  // F10 from a viewer attached again: the caller is forced off and the viewer says so.
  cwtest::TmuxSession viewer(dir.path(), Viewing("1"));
  ASSERT_NO_FATAL_FAILURE(SeesTheBoard(viewer, "1"));
  viewer.Press("F10");
  EXPECT_EQ(caller.Finish(), 0);
  ASSERT_TRUE(viewer.WaitFor("exit status 0")) << viewer.Screen();
  EXPECT_NE(viewer.Screen().find("cw_watch: the run on node 1 has ended."), std::string::npos)
      << viewer.Screen();
  EXPECT_NE(dir.Read("CRTWALLS.LOG").find("Forced Off By Sysop"), std::string::npos)
      << dir.Read("CRTWALLS.LOG");
  EXPECT_FALSE(fs::exists(dir.path() / "CWNODE1.SCK")) << "the socket goes with the run";
  const cwtest::CommandResult after = Watch({"1"});
  EXPECT_EQ(after.status, 1);
  EXPECT_EQ(after.err, "cw_watch: node 1: no live run\n");
}

TEST_F(WatchBinary, ASocketCallersRunIsWatchedAndAKilledRunsSocketIsReplaced) {
  WriteConfig("DOOR32.SYS");
  {
    // A run killed outright leaves its socket behind.
    SocketCaller killed(dir.path(), CallerLink{});
    ASSERT_TRUE(killed.WaitForText(23, "Press Any Key to continue")) << killed.Dump();
    ASSERT_TRUE(fs::exists(dir.path() / "CWNODE1.SCK"));
    kill(killed.pid(), SIGKILL);
    EXPECT_NE(killed.WaitForExit(kPatience), -1);
  }
  ASSERT_TRUE(fs::exists(dir.path() / "CWNODE1.SCK"));
  EXPECT_EQ(Watch({}).out, "No live runs.\n") << "a stale socket is not listed";
  const cwtest::CommandResult stale = Watch({"1"});
  EXPECT_EQ(stale.status, 1);
  EXPECT_EQ(stale.err, "cw_watch: node 1: no live run (its socket is stale)\n");

  SocketCaller caller(dir.path(), CallerLink{});
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
  const cwtest::CommandResult listing = Watch({});
  EXPECT_NE(listing.out.find("   1  ANN LEE"), std::string::npos) << listing.out;
  struct stat st {};
  ASSERT_EQ(lstat((dir.path() / "CWNODE1.SCK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    cwtest::TmuxSession viewer(dir.path(), Viewing("1"));
    ASSERT_NO_FATAL_FAILURE(SeesTheBoard(viewer, "1"));
    viewer.Press("C-]");
    ASSERT_TRUE(viewer.WaitFor("exit status 0")) << viewer.Screen();
  }
  ASSERT_NO_FATAL_FAILURE(PlaceTwoCards(caller));
  caller.HangUp();
  EXPECT_EQ(caller.WaitForExit(kPatience), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "CWNODE1.SCK"));

  // Errors name the node and the reason in one line.
  for (const auto& [arg, err] : std::vector<std::pair<std::string, std::string>>{
           {"0", "cw_watch: node 0: no such node (a node is a number from 1 to 9999)\n"},
           {"x7", "cw_watch: node x7: no such node (a node is a number from 1 to 9999)\n"},
           {"3", "cw_watch: node 3: no live run\n"}}) {
    const cwtest::CommandResult r = Watch({arg});
    EXPECT_EQ(r.status, 1) << arg;
    EXPECT_EQ(r.err, err);
  }
}

TEST_F(WatchBinary, ViewersThatNeverReadOrSendNoiseNeverHoldTheCallersRun) {
  namespace watch = platform::watch;
  CallerSession caller(dir.path());
  ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
  // One viewer attaches and never reads a byte; another sends random bytes all along.
  const int stuck = watch::Connect(dir.path().string(), "CWNODE1.SCK");
  ASSERT_GE(stuck, 0);
  ASSERT_EQ(send(stuck, watch::kViewHello.data(), watch::kViewHello.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(watch::kViewHello.size()));
  std::mt19937 random(24);
  int noisy = -1;
  auto noise = [&] {
    if (noisy < 0) noisy = watch::Connect(dir.path().string(), "CWNODE1.SCK");
    std::string bytes(256, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    if (noisy >= 0 && send(noisy, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
        errno != EAGAIN) {
      close(noisy);  // refused as garbage: it comes back
      noisy = -1;
    }
  };

  caller.Type(" ");
  ASSERT_TRUE(caller.WaitForText(5, "Play the board")) << caller.Dump();
  // Several MiB of console changes: the menu toggled between colour and monochrome, each
  // toggle answered before the next key.
  for (int i = 0; i < 2000; ++i) {
    noise();
    const int before = caller.screen.Bg(1, 1);
    caller.Type("A");
    ASSERT_TRUE(caller.WaitFor([&] {
      return caller.screen.Bg(1, 1) != before &&
             caller.screen.Row(5).find("Play the board") != std::string::npos;
    })) << i
        << "\n"
        << caller.Dump();
  }
  ASSERT_EQ(caller.screen.Bg(1, 1), 1) << "back in colour";
  caller.Type("1");
  ASSERT_NO_FATAL_FAILURE(WaitForTheDeal(caller));
  Keys k;
  k.Space(1).Space(4).Space(13).Space(16);
  caller.Type(k.Take());
  noise();
  ASSERT_TRUE(caller.WaitForText(4, "BLOCKED!")) << caller.Dump();
  ASSERT_TRUE(caller.WaitForText(17, "leave the board")) << caller.Dump();
  ASSERT_NO_FATAL_FAILURE(LeaveToTheBbs(caller));
  close(stuck);
  if (noisy >= 0) close(noisy);

  const game::PlayerRecord saved = Saved();
  EXPECT_EQ(saved.DayScore[today], game::Currency::Points(800));
  EXPECT_EQ(saved.HandsPlayed[today], 1);
  const std::string log = dir.Read("CRTWALLS.LOG");
  // Whether the stuck viewer falls a whole MiB behind depends on how the door's updates
  // coalesce under load; the cut-off itself is shown where the amount is controlled (the
  // watch socket's own tests). Here what counts is that the caller's run never waited.
  EXPECT_NE(log.find("garbage bytes from viewers"), std::string::npos) << log;
  EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 20)
      << "a flood of noise is not a flood of lines";
  EXPECT_NE(log.find(" Normal Exit\r\n"), std::string::npos) << log;
}

}  // namespace
