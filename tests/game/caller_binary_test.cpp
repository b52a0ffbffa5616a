// The real crtwalls program run for a caller the way a Linux BBS runs it: the caller's
// terminal on standard input/output (a pseudo-terminal whose other side this test plays),
// a DOOR.SYS in the door's directory and no node table. One run plays a hand and leaves; a
// second run loses its caller in the middle of a hand.
#include "tests/game/caller_binary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using boardtest::Keys;
using callertest::CallerBinary;
using callertest::CallerSession;
using callertest::kEsc;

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
