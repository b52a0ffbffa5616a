// The real crtwalls program run for a caller the way a Linux BBS runs it: the caller's
// terminal on standard input/output (a pseudo-terminal whose other side this test plays),
// a DOOR.SYS in the door's directory and no node table. One run plays a hand and leaves; a
// second run loses its caller in the middle of a hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/records.h"
#include "platform/clock.h"
#include "tests/game/board_door.h"
#include "tests/game/caller_session.h"
#include "tests/game/tournament_files.h"
#include "tests/support/test_door.h"
#include "vrl_lib/door.h"
#include "vrl_lib/helpers.h"

namespace {

const std::string kEsc = "\x1b";
namespace fs = std::filesystem;
using boardtest::Code;
using boardtest::Deck;
using boardtest::Keys;
using cwtest::CallerSession;
using cwtest::kPatience;

// A door directory for a caller named Ann Lee: configuration, screen library, DOOR.SYS, the
// tournament files of the current month with the first two hands of today chosen.
class CallerBinary : public ::testing::Test {
 protected:
  CallerBinary() {
    platform::SystemClock clock;
    date = clock.Date();
    today = vrl::ParseDate(date).day;

    const std::vector<std::string> config = {
        "The Court BBS", "Sy Sop", "N", "LOG", "Wildcat", "DOOR.SYS", "", "",
        "Welcome",       "",       "",  "3",   "0",       "31"};
    std::string text;
    for (const std::string& line : config) text += line + "\r\n";
    dir.Write("CRTWALLS.CFG", text);
    fs::copy_file(fs::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB", dir.path() / "CRTWALLS.SLB");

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
    dir.Write("DOOR.SYS", doorSys);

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
    SetHand(1, Deck({Code(2, 'H'), Code(3, 'H'), Code(4, 'H'), Code(13, 'H'), Code(13, 'D')}));
    SetHand(2, Deck({Code(5, 'S'), Code(6, 'S'), Code(7, 'S')}));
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
  caller.Type("q");
  ASSERT_TRUE(caller.WaitForText(15, "See the scores first?")) << caller.Dump();
  caller.Type("n");
  ASSERT_TRUE(caller.WaitForText(3, "Closing the Wildcat Door and Returning to The Court BBS..."))
      << caller.Dump();
  EXPECT_EQ(caller.Finish(), 0);

  const game::PlayerRecord saved = Saved();
  EXPECT_EQ(game::FixedText("ANN LEE", 30), saved.Name);
  EXPECT_EQ(saved.DayScore[today], game::Currency::Points(800));
  EXPECT_EQ(saved.HandsPlayed[today], 1);
  const std::string log = dir.Read("CRTWALLS.LOG");
  EXPECT_NE(log.find("IN: ANN LEE "), std::string::npos) << log;
  EXPECT_NE(log.find(" 38400 Color\r\nOUT: "), std::string::npos) << log;
  EXPECT_NE(log.find(" Normal Exit\r\n"), std::string::npos) << log;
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

}  // namespace
