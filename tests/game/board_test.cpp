// The board screen and its keys: the header, the cursor, repaints, help, the colour toggle
// and the hand counters.
#include "game/board.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/tournament.h"
#include "tests/game/board_door.h"
#include "vrl_lib/output.h"

namespace {

using boardtest::BoardDoor;
using boardtest::Code;
using boardtest::Deck;
using boardtest::kDay;
using boardtest::Keys;
using boardtest::Step;
using boardtest::Token;
using game::Currency;
using game::HandOutcome;

// How many times entry n's token went to the caller.
int TimesShown(const BoardDoor& t, int entry) {
  int n = 0;
  const std::string token = Token(entry);
  for (size_t at = t.stream().find(token); at != std::string::npos;
       at = t.stream().find(token, at + 1)) {
    ++n;
  }
  return n;
}

// An empty batch of keys leaves the door waiting right after the first deal, so Run gives nullopt
// and every check reads the screen in that waiting state; the 30-letter name shows as its first
// 20, and the 26-letter champion name as its first 19 plus a blank.
TEST(BoardScreen, ShowsTheCallerTheDayTheScoresAndTheChampion) {
  BoardDoor t;
  t.door.UserName = "A CALLER WITH A VERY LONG NAME";
  game::Tournament& tour = t.play.tournament;
  tour.Player.DayScore[kDay] = Currency::Points(1234567);
  tour.Player.MonthScore = Currency::Points(2000000);
  tour.BonusSoFar = Currency::Points(5000);
  tour.Champions.DayChampName[kDay] = game::FixedText("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 30);
  tour.Champions.DayChampScore[kDay] = Currency::Points(12345);

  EXPECT_EQ(t.Run(""), std::nullopt);

  EXPECT_TRUE(t.ShowedBefore(27, 33));
  EXPECT_TRUE(t.ShowedBefore(29, 28)) << "placing picture after the deal, then ready";
  EXPECT_EQ(t.caller.Row(3).substr(10), "A CALLER WITH A VERY");
  EXPECT_EQ(t.caller.Text(4, 15, 10), "June 17th ");
  EXPECT_EQ(t.caller.Fg(4, 15), 14);
  EXPECT_EQ(t.caller.Text(7, 11, 20), "ABCDEFGHIJKLMNOPQRS ");
  EXPECT_EQ(t.caller.Text(8, 18, 15), "         12,345");
  EXPECT_EQ(t.caller.Fg(8, 30), 0);
  EXPECT_EQ(t.caller.Bg(8, 30), 7);
  EXPECT_EQ(t.caller.Text(10, 18, 15), "      1,234,567");
  // The month score is shown with the bonus so far added: 2,000,000 + 5,000 = 2,005,000.
  EXPECT_EQ(t.caller.Text(12, 18, 15), "      2,005,000") << "with the bonus so far";
  EXPECT_EQ(t.caller.Bg(12, 30), 7);
  EXPECT_EQ(t.caller.Text(18, 16, 2), "0 ") << "minutes in the door";
  EXPECT_EQ(t.caller.Text(18, 30, 2), "59") << "minutes left";
  EXPECT_EQ(t.caller.Bg(18, 30), 5);
  EXPECT_TRUE(t.door.ShowTimeOnRemote);
  EXPECT_EQ(t.caller.Text(20, 21, 5), std::string("2\x03   ")) << "the first card";
  EXPECT_EQ(t.caller.Text(16, 4, 29), std::string(29, ' ')) << "the deal's message is gone";
  EXPECT_EQ(t.caller.Text(23, 22, 2), "1 ");
  EXPECT_EQ(t.caller.Text(23, 27, 2), "3 ");
  EXPECT_EQ(t.caller.Text(7, 44, 1), "\xFE");
  EXPECT_EQ(t.caller.Fg(7, 44), 14);
  // The deal alone counts the hand, before any key is typed.
  EXPECT_EQ(t.play.tournament.Player.HandsPlayed[kDay], 1);
  EXPECT_FALSE(t.play.RedrawOnly);
  // The local console must mirror each of the caller's rows 1 to 23 exactly.
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(cwtest::ConsoleRow(t.console, row), t.caller.Row(row))
        << "the local mirror, row " << row;
  }
}

// With StartOffer set to 1, entry 27 is shown, entry 33 is not, and Run returns kAnotherDay; no
// shuffle text goes out and HandsPlayed stays 0, yet the footer still reads 0 of 3.
TEST(BoardScreen, AStartOfferDrawsTheBoardAndGoesToAnotherDayWithoutDealing) {
  BoardDoor t;
  t.play.StartOffer = 1;

  EXPECT_EQ(t.Run(""), HandOutcome::kAnotherDay);

  EXPECT_TRUE(t.Showed(27));
  EXPECT_FALSE(t.Showed(33));
  EXPECT_EQ(t.caller.Text(4, 15, 10), "June 17th ");
  EXPECT_EQ(t.stream().find("Shuffling"), std::string::npos);
  EXPECT_EQ(t.play.tournament.Player.HandsPlayed[kDay], 0);
  EXPECT_EQ(t.caller.Text(23, 22, 2), "0 ") << "the footer's counts are filled in";
  EXPECT_EQ(t.caller.Text(23, 27, 2), "3 ");
}

// Entering at kBoardHeader with PlayDay 3 and one hand already played sends no entry 27, writes
// "June 3rd" over the header and takes the count from 1 to 2.
TEST(BoardScreen, TheHeaderOfAChosenDayDealsItsNextHandOnTheSameScreen) {
  BoardDoor t;
  t.play.tournament.PlayDay = 3;
  t.play.tournament.Player.HandsPlayed[3] = 1;

  EXPECT_EQ(t.Run("", game::BoardEntry::kBoardHeader), std::nullopt);

  EXPECT_FALSE(t.Showed(27)) << "the screen is not cleared";
  EXPECT_EQ(t.caller.Text(4, 15, 9), "June 3rd ");
  EXPECT_EQ(t.play.tournament.Player.HandsPlayed[3], 2);
  EXPECT_EQ(t.caller.Text(23, 22, 2), "2 ");
}

// ---------------------------------------------------------------------------------------
// The cursor

struct CursorCase {
  const char* keys;
  int cell;  // where the cursor ends, starting from cell 1
};

// Names the case in test output.
void PrintTo(const CursorCase& c, std::ostream* os) {
  *os << '"' << c.keys << '"';
}

class Cursor : public ::testing::TestWithParam<CursorCase> {};

// Each case checks that the stored cell, row and column agree with CursorRowOf and CursorColOf,
// and that exactly one of the 16 cursor positions holds the mark.
TEST_P(Cursor, MovesAndWrapsWithinItsRowAndColumn) {
  const CursorCase& c = GetParam();
  BoardDoor t;

  t.Run(c.keys);

  const game::Hand& h = t.play.hand;
  EXPECT_EQ(h.CursorCell, c.cell);
  EXPECT_EQ(h.CursorRow, game::CursorRowOf(c.cell));
  EXPECT_EQ(h.CursorCol, game::CursorColOf(c.cell));
  EXPECT_EQ(t.caller.Text(h.CursorRow, h.CursorCol, 1), "\xFE");
  int marks = 0;
  for (int cell = 1; cell <= 16; ++cell) {
    // The bool comparison adds 1 for each cell whose cursor position holds the mark.
    marks += t.caller.Text(game::CursorRowOf(cell), game::CursorColOf(cell), 1) == "\xFE";
  }
  EXPECT_EQ(marks, 1) << "the old mark is blanked";
  EXPECT_EQ(h.CardsOnBoard, 0) << "moving changes no cell";
}

// Traced from cell 1: "8" wraps up to 13 and "4" wraps left to 4; four "2"s go 1, 5, 9, 13 and
// back to 1; four "6"s go 1, 2, 3, 4 and back to 1. Return moves nothing, so "2\r6" ends at 6 just
// as "26" does.
INSTANTIATE_TEST_SUITE_P(Keys, Cursor,
                         ::testing::Values(CursorCase{"8", 13}, CursorCase{"4", 4},
                                           CursorCase{"84", 16}, CursorCase{"842", 4},
                                           CursorCase{"846", 13}, CursorCase{"2222", 1},
                                           CursorCase{"6666", 1}, CursorCase{"26", 6},
                                           CursorCase{"2\r6", 6}));

// The local scan characters H, K, P and M move the cursor as 8, 4, 2 and 6 do for the caller: from
// 1 to 13, then 16, then 4, then back to 1.
TEST(CursorKeys, LocalArrowKeysMoveTheCursor) {
  BoardDoor t;
  t.MakeLocal();
  const game::Hand& h = t.play.hand;
  // Expects the cursor at `cell` on the local screen.
  auto at = [&](int cell) {
    // The check holds t and h by reference, since both outlive Run, and holds cell by value, so
    // each step checks its own cell.
    return [&t, &h, cell] {
      EXPECT_EQ(h.CursorCell, cell);
      EXPECT_EQ(cwtest::ConsoleText(t.console, game::CursorRowOf(cell), game::CursorColOf(cell), 1),
                "\xFE");
    };
  };
  std::vector<Step> steps = {{"", at(1)},
                             {"H", at(13), true},
                             {"K", at(16), true},
                             {"P", at(4), true},
                             {"M", at(1), true}};

  EXPECT_EQ(t.Run(steps), std::nullopt);
  EXPECT_EQ(cwtest::ConsoleText(t.console, 19, 68, 1), " ");
}

// ---------------------------------------------------------------------------------------
// Keys that do nothing

TEST(IdleKeys, PlusPAndReturnOutsideTheRemovalPhaseChangeNothing) {
  BoardDoor t;
  Keys k;
  std::vector<std::string> before;
  std::vector<Step> steps;
  // Places cards on cells 1 and 6, then copies the caller's rows once the door waits, so the next
  // step can compare whole screens.
  steps.push_back({k.Space(1).Space(6).Take(), [&] { before = t.CallerRows(); }});
  steps.push_back({"P\r+p", [&] {
                     EXPECT_EQ(t.CallerRows(), before);
                     // Two cards placed leave NextCard at 3, so the keys P, Return, + and p drew
                     // nothing.
                     EXPECT_EQ(t.play.hand.NextCard, 3);
                     EXPECT_EQ(t.play.hand.CardsOnBoard, 2);
                     EXPECT_FALSE(t.play.hand.RemovalMode);
                     EXPECT_FALSE(t.Showed(45));
                   }});

  EXPECT_EQ(t.Run(steps), std::nullopt);
}

// ---------------------------------------------------------------------------------------
// Repaints

struct RepaintCase {
  const char* name;
  std::string key;   // "" stands for the end of a sysop chat
  int helpShown;     // times the help pages were asked for
  int graphicsMode;  // the caller's colour mode afterwards
};

// Names the case in test output.
void PrintTo(const RepaintCase& c, std::ostream* os) {
  *os << c.name;
}

class Repaint : public ::testing::TestWithParam<RepaintCase> {};

TEST_P(Repaint, DrawsTheBoardAgainAndTheHandGoesOn) {
  const RepaintCase& c = GetParam();
  BoardDoor t;
  int help = 0;
  // The help stub counts its calls and leaves the door changed: the time display off, OutLine
  // cleared and a print at row 1. Check 344 then needs the board to restore ShowTimeOnRemote after
  // help.
  t.play.viewHelp = [&](vrl::Door& d) {
    ++help;
    d.ShowTimeOnRemote = false;
    d.OutLine.clear();
    vrl::PrintAt(d, 1, 1, 16, 0, 0);
  };
  const game::Hand& h = t.play.hand;
  Keys k;
  std::vector<std::string> board;
  // The board's part of the caller's screen: cells, current card and counters.
  auto boardText = [&t] {
    std::vector<std::string> rows;
    for (int row = 6; row <= 22; ++row) rows.push_back(t.caller.Text(row, 21, 53));
    rows.push_back(t.caller.Text(23, 22, 7));
    rows.push_back(t.caller.Text(10, 18, 15));
    return rows;
  };
  std::vector<Step> steps;
  // Three cards go to cells 1, 6 and 16 and the cursor stops at 11, so NextCard is 4. In the
  // ChatEnded case the flag is set here, so the empty key step that follows acts as the end of a
  // chat.
  steps.push_back({k.Space(1).Space(6).Space(16).To(11).Take(), [&] {
                     board = boardText();
                     if (c.key.empty()) t.door.ChatEnded = true;
                   }});
  steps.push_back({c.key, [&] {
                     // Entry 27 is shown once at the first draw and once more at the repaint. Its
                     // last copy comes before the last entry 28, so the repaint ends ready again.
                     EXPECT_EQ(TimesShown(t, 27), 2);
                     EXPECT_TRUE(t.ShowedBefore(27, 29));
                     EXPECT_EQ(t.stream().rfind(Token(28)) > t.stream().rfind(Token(27)), true);
                     EXPECT_EQ(boardText(), board);
                     EXPECT_EQ(h.CursorCell, 11);
                     EXPECT_EQ(h.NextCard, 4);
                     EXPECT_EQ(help, c.helpShown);
                     EXPECT_EQ(t.door.GraphicsMode, c.graphicsMode);
                     EXPECT_TRUE(t.door.ShowTimeOnRemote);
                     EXPECT_FALSE(t.play.RedrawOnly);
                     EXPECT_EQ(t.play.tournament.Player.HandsPlayed[kDay], 1) << "no new deal";
                   }});
  // The card current before the repaint, code 4, lands on cell 11, where the cursor was left.
  steps.push_back({" ", [&] { EXPECT_EQ(h.Cell[11], 4) << "placing goes on at the cursor"; }});

  EXPECT_EQ(t.Run(steps), std::nullopt);
}

// Upper- and lower-case letters act alike. Only the help keys call help, once each, and only "A"
// or "a" moves GraphicsMode from 1 to 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, Repaint,
    ::testing::Values(RepaintCase{"R", "R", 0, 1}, RepaintCase{"LowerR", "r", 0, 1},
                      RepaintCase{"ChatEnded", "", 0, 1}, RepaintCase{"Help", "H", 1, 1},
                      RepaintCase{"LowerHelp", "h", 1, 1}, RepaintCase{"Colour", "A", 0, 2},
                      RepaintCase{"LowerColour", "a", 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Repaint, DuringTheRemovalPhaseShowsTheMarksAndNoCurrentCard) {
  BoardDoor t;
  std::vector<int> numbers;
  // Nine hearts (2 to 10) and seven diamonds (2 to 8) make 16 cards in dealing order, so placing
  // on all 16 cells fills the board. Cell 16 gets the eight of diamonds.
  for (int v = 2; v <= 10; ++v) numbers.push_back(Code(v, 'H'));
  for (int v = 2; v <= 8; ++v) numbers.push_back(Code(v, 'D'));
  t.SetDecks({{1, Deck(numbers)}});
  const game::Hand& h = t.play.hand;
  Keys k;
  for (int cell = 1; cell <= 16; ++cell) k.Space(cell);
  // Cell 3 holds the four of hearts, cell 14 the six of diamonds.
  k.Five(3);
  std::vector<Step> steps;
  // The filling step has nothing to check.
  steps.push_back({k.Take(), nullptr});
  steps.push_back({"R", [&] {
                     EXPECT_EQ(TimesShown(t, 27), 2);
                     EXPECT_TRUE(t.ShowedBefore(27, 47));
                     // The first and last positions of entry 29 match, so it went out only once,
                     // during the deal.
                     EXPECT_EQ(t.stream().rfind(Token(29)), t.stream().find(Token(29)))
                         << "no placing picture in the removal phase";
                     EXPECT_EQ(t.caller.Text(game::MarkRow(3), game::MarkCol(3), 1), "*");
                     EXPECT_EQ(t.caller.Bg(game::MarkRow(3), game::MarkCol(3)), 7);
                     for (int row = 20; row <= 22; ++row) {
                       EXPECT_EQ(t.caller.Text(row, 21, 5), "     ");
                     }
                     // Cell 16 holds the eight of diamonds, the sixteenth card dealt, and it is
                     // drawn again in full.
                     EXPECT_EQ(t.FaceLine(16, 2), std::string("   \x04") + "8");
                     EXPECT_TRUE(h.RemovalMode);
                   }});
  steps.push_back({k.Five(14).Take(), [&] {
                     EXPECT_EQ(h.Cell[3], 0) << "the mark still counted";
                     EXPECT_EQ(h.Cell[14], 0);
                   }});

  EXPECT_EQ(t.Run(steps), std::nullopt);
}

TEST(ColourToggle, TurnsHeartsAndDiamondsBlackAndRedAgain) {
  BoardDoor t;
  // Cells 1 and 2 get the two of hearts and the two of clubs, and the three of diamonds stays as
  // the current card.
  t.SetDecks({{1, Deck({Code(2, 'H'), Code(2, 'C'), Code(3, 'D')})}});
  const game::Hand& h = t.play.hand;
  Keys k;
  // Expects the colours of the heart on cell 1, the club on cell 2 and the current diamond.
  auto colours = [&](int red) {
    return [&t, &h, red] {
      EXPECT_EQ(t.caller.Fg(6, 45), red);
      EXPECT_EQ(t.caller.Fg(8, 49), red);
      EXPECT_EQ(t.caller.Fg(6, 53), 0);
      EXPECT_EQ(t.caller.Fg(20, 21), red);
      for (int i = 1; i <= 52; ++i) {
        const int suit = h.Deck[i].Suit;
        // Each of the 52 deck entries is checked: suits 3 and 4 take the expected colour and every
        // other suit takes 0.
        EXPECT_EQ(h.Deck[i].Colour, suit == 3 || suit == 4 ? red : 0) << i;
      }
    };
  };
  std::vector<Step> steps;
  steps.push_back({k.Space(1).Space(2).Take(), colours(4)});
  steps.push_back({"A", colours(0)});
  steps.push_back({"A", colours(4)});

  EXPECT_EQ(t.Run(steps), std::nullopt);
  // Two toggles bring GraphicsMode back to 1.
  EXPECT_EQ(t.door.GraphicsMode, 1);
}

// ---------------------------------------------------------------------------------------
// Counters

TEST(HandCount, AOneDigitCountCoversATwoDigitCountShownBefore) {
  BoardDoor t;
  game::Tournament& tour = t.play.tournament;
  tour.Player.HandsPlayed[kDay] = 10;
  tour.Player.HandsAllowed[kDay] = 10;
  // The first call draws 10 of 10. After PlayDay moves to 18, the second call draws that day's 1
  // of 3, and the trailing blanks show that the second digits of the earlier 10s were covered.
  game::ShowHandCount(t.door, t.play);
  tour.PlayDay = 18;
  tour.Player.HandsPlayed[18] = 1;
  tour.Player.HandsAllowed[18] = 3;
  game::ShowHandCount(t.door, t.play);
  t.Sent();

  EXPECT_EQ(t.caller.Text(23, 22, 2), "1 ");
  EXPECT_EQ(t.caller.Text(23, 27, 2), "3 ");
  EXPECT_EQ(t.caller.Fg(23, 23), 15);
  EXPECT_EQ(t.caller.Bg(23, 23), 5);
  EXPECT_EQ(t.caller.Bg(23, 28), 5);
}

TEST(ClearMessageArea, BlanksRowsFourteenToSeventeenFromColumnFourToThirtyTwo) {
  BoardDoor t;
  // Rows 13 to 18 are filled with 40 x's, so the cleared block and the rows around it can both be
  // checked.
  for (int row = 13; row <= 18; ++row) {
    t.door.OutLine = std::string(40, 'x');
    vrl::PrintAt(t.door, row, 1, 7, 1, 0);
  }
  game::ClearMessageArea(t.door);
  t.Sent();

  for (int row = 14; row <= 17; ++row) {
    // Columns 4 to 32 are blanked: 3 x's, then 29 blanks, then 8 x's make up the 40 columns.
    EXPECT_EQ(t.caller.Text(row, 1, 40), "xxx" + std::string(29, ' ') + "xxxxxxxx") << row;
    EXPECT_EQ(t.caller.Bg(row, 4), 0);
  }
  // Rows 13 and 18, just outside the cleared block, stay untouched.
  EXPECT_EQ(t.caller.Text(13, 1, 40), std::string(40, 'x'));
  EXPECT_EQ(t.caller.Text(18, 1, 40), std::string(40, 'x'));
}

}  // namespace
