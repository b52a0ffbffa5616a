// The real crtwalls program run for a caller the way a Linux BBS runs it: the caller's
// terminal on standard input/output (a pseudo-terminal whose other side this test plays),
// a DOOR.SYS in the door's directory and no node table. One run plays a hand and leaves; a
// second run loses its caller in the middle of a hand.
#include "tests/game/caller_binary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

using boardtest::Keys;
using callertest::CallerBinary;
using callertest::CallerSession;
using callertest::kEsc;
namespace fs = std::filesystem;

TEST_F(CallerBinary, CallerPlaysAHandAndLeaves) {
  CallerSession caller(dir.path());
  ASSERT_TRUE(caller.WaitForText(23, "Press Any Key to continue")) << caller.Dump();
  EXPECT_NE(caller.received.find(kEsc + "[!"), std::string::npos) << "the RIPscrip query";
  caller.Type(" ");
  ASSERT_TRUE(caller.WaitForText(5, "Play the board")) << caller.Dump();
  EXPECT_EQ(caller.screen.Bg(1, 1), 1) << "the menu in colour";

  // An Up arrow at the menu is no menu key: the "A" in it must not switch to monochrome.
  caller.Type(kEsc + "[A" + "1");
  ASSERT_NO_FATAL_FAILURE(WaitForTheDeal(caller));
  EXPECT_NE(caller.screen.Row(3).find("ANN LEE"), std::string::npos) << caller.screen.Row(3);
  EXPECT_EQ(caller.screen.Fg(20, 21), 4) << "hearts still red: the colour mode was kept";

  Keys k;
  k.Space(1).Space(4).Space(13).Space(16);
  caller.Type(k.Take());
  ASSERT_TRUE(caller.WaitForText(4, "BLOCKED!")) << caller.Dump();
  ASSERT_TRUE(caller.WaitForText(17, "leave the board")) << caller.Dump();
  EXPECT_EQ(caller.screen.Text(14, 11, 1), "2") << "two hands left today";
  ASSERT_NO_FATAL_FAILURE(LeaveToTheBbs(caller));

  const game::PlayerRecord saved = Saved();
  EXPECT_EQ(game::FixedText("ANN LEE", 30), saved.Name);
  EXPECT_EQ(saved.DayScore[today], game::Currency::Points(800));
  EXPECT_EQ(saved.HandsPlayed[today], 1);
  const std::string log = dir.Read("CRTWALLS.LOG");
  EXPECT_NE(log.find("IN: ANN LEE "), std::string::npos) << log;
  EXPECT_NE(log.find(" 38400 Color\r\nOUT: "), std::string::npos) << log;
  EXPECT_NE(log.find(" Normal Exit\r\n"), std::string::npos) << log;
}

// A board configured for DOOR32.SYS runs a standard input/output node with
// DROPFILE=DOOR.SYS on its command line: the DOOR32.SYS an earlier socket caller left in
// the node's directory is never read for this caller.
TEST_F(CallerBinary, DropFileWordKeepsAStaleDoor32SysFromAStandardIoCaller) {
  WriteConfig("DOOR32.SYS");
  dir.Write("DOOR32.SYS",
            "2\r\n7\r\n115200\r\nThe Court BBS\r\n7\r\nBob\r\nBob\r\n20\r\n60\r\n1\r\n1\r\n");
  CallerSession caller(dir.path(), {"DROPFILE=DOOR.SYS"});
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
  EXPECT_NE(caller.screen.Row(3).find("ANN LEE"), std::string::npos) << caller.Dump();
  caller.HangUp();
  EXPECT_EQ(caller.Finish(), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "CRTWALLS.ERR"));
}

TEST_F(CallerBinary, HangUpInTheMiddleOfAHandSavesTheRecord) {
  {
    // A first call plays hand 1 to its end and leaves.
    CallerSession caller(dir.path());
    ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
    Keys k;
    caller.Type(k.Space(1).Space(4).Space(13).Space(16).Take());
    ASSERT_TRUE(caller.WaitForText(17, "leave the board")) << caller.Dump();
    caller.Type("qn");
    EXPECT_EQ(caller.Finish(), 0);
  }
  CallerSession caller(dir.path());
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
  Keys k;
  // Two cards placed, then a cursor move: once the cursor stands on cell 8 the second
  // placement is done, points included.
  caller.Type(k.Space(6).Space(7).To(8).Take());
  ASSERT_TRUE(caller.WaitFor([&] {
    return caller.screen.Text(game::CursorRowOf(8), game::CursorColOf(8), 1) == "\xFE" &&
           caller.screen.Text(boardtest::BoardDoor::FaceLineRow(7, 0), boardtest::BoardDoor::Col(7),
                              1) == "6";
  })) << caller.Dump();
  caller.HangUp();
  EXPECT_EQ(caller.Finish(), 0);

  const game::PlayerRecord saved = Saved();
  EXPECT_EQ(saved.DayScore[today], game::Currency::Points(1000)) << "800 and two cards";
  EXPECT_EQ(saved.HandsPlayed[today], 2);
  const std::string log = dir.Read("CRTWALLS.LOG");
  EXPECT_NE(log.find(" Carrier Dropped\r\n"), std::string::npos) << log;
}

TEST_F(CallerBinary, HangUpAtTheDaysLastHandPromptStillMakesTheDaysChampion) {
  // One hand a day: after it the run waits at the last-hand prompt, which "Q" would leave.
  std::string config = dir.Read("CRTWALLS.CFG");
  const size_t hands = config.rfind("3\r\n0\r\n31\r\n");
  ASSERT_NE(hands, std::string::npos);
  config.replace(hands, 1, "1");
  dir.Write("CRTWALLS.CFG", config);

  CallerSession caller(dir.path());
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(caller));
  Keys k;
  caller.Type(k.Space(1).Space(4).Space(13).Space(16).Take());
  ASSERT_TRUE(caller.WaitForText(4, "BLOCKED!")) << caller.Dump();
  ASSERT_TRUE(caller.WaitForText(14, "That was this day's last")) << caller.Dump();
  caller.HangUp();
  EXPECT_EQ(caller.Finish(), 0);

  EXPECT_EQ(Saved().DayScore[today], game::Currency::Points(800));
  const game::ChampionsRecord champions = tourtest::StoredChampions(dir.path());
  EXPECT_EQ(champions.DayChampRecord[today], 1);
  EXPECT_EQ(champions.DayChampName[today], game::FixedText("ANN LEE", 30));
  EXPECT_EQ(champions.DayChampScore[today], game::Currency::Points(800));
  EXPECT_EQ(champions.AllTimeScore, game::Currency::Points(800));
}

// ---- A start that fails, as the sysop and the caller see it ----------------------------

// What a run of crtwalls left: the bytes on its standard output and standard error.
struct Outputs {
  std::string out, err;
};

// Runs crtwalls in `dir` for a caller on standard input/output (input at its end), with
// standard error a file of its own or, with `errOnLine`, the caller's line itself.
Outputs RunDoor(const fs::path& dir, bool errOnLine) {
  const std::string program = (fs::path(CW_BINARY_DIR) / "game" / "crtwalls").string();
  const std::string outPath = (dir / "stdout.txt").string();
  const std::string errPath = (dir / "stderr.txt").string();
  const std::string directory = dir.string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = errOnLine ? out : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(directory.c_str()) != 0) _exit(125);
    execl(program.c_str(), "crtwalls", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Outputs o;
  std::ifstream outFile(outPath, std::ios::binary), errFile(errPath, std::ios::binary);
  o.out.assign(std::istreambuf_iterator<char>(outFile), {});
  o.err.assign(std::istreambuf_iterator<char>(errFile), {});
  return o;
}

TEST_F(CallerBinary, AStartWithoutItsDropFileSaysWhyToTheSysopButNeverOnTheCallersLine) {
  fs::remove(dir.path() / "DOOR.SYS");
  const std::string reason = "drop file not found: " + (dir.path() / "DOOR.SYS").string();

  const Outputs apart = RunDoor(dir.path(), false);
  EXPECT_EQ(apart.err, "crtwalls: " + reason + "\n");
  EXPECT_EQ(apart.out.find(reason), std::string::npos) << "the caller never reads it";
  const std::string errorFile = dir.Read("CRTWALLS.ERR");
  EXPECT_NE(errorFile.find("\r\nLast Precedure Was: ParaInitialize\r\nReason: " + reason + "\r\n"),
            std::string::npos)
      << errorFile;

  fs::remove(dir.path() / "stderr.txt");
  const Outputs together = RunDoor(dir.path(), true);
  EXPECT_EQ(together.out.find(reason), std::string::npos) << together.out;
}

}  // namespace
