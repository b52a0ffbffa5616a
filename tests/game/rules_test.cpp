// The rules of a hand played through the door: walls, scoring, winning, being blocked, the
// removal phase and the end of a hand with its prompts, the record and the champions file.
#include "game/rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/board.h"
#include "tests/game/board_door.h"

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

// The twelve court cards in dealing order, and the walls they are placed on.
const std::vector<int> kCourtCards = {Code(13, 'H'), Code(13, 'D'), Code(13, 'C'), Code(13, 'S'),
                                      Code(12, 'H'), Code(12, 'D'), Code(12, 'C'), Code(12, 'S'),
                                      Code(11, 'H'), Code(11, 'D'), Code(11, 'C'), Code(11, 'S')};
// Pairs index by index with kCourtCards: the kings go to the corners 1, 4, 13 and 16, the queens
// to 2, 3, 14 and 15, and the jacks to 5, 8, 9 and 12. The inner cells 6, 7, 10 and 11 stay empty.
const std::vector<int> kWallOrder = {1, 4, 13, 16, 2, 3, 14, 15, 5, 8, 9, 12};

// A face line of a card as drawn: value letter and suit glyph.
std::string TopLine(char letter, char suit) {
  // Five characters wide, matching the five-column reads of a card face; the letter leads and
  // three blanks pad the right.
  return std::string(1, letter) + suit + "   ";
}
std::string BottomLine(char letter, char suit) {
  // The mirror of TopLine: three blanks, then the suit, then the letter in the last column.
  return std::string("   ") + suit + letter;
}

// Points as a score.
Currency Points(int points) {
  return Currency::Points(points);
}

// ---------------------------------------------------------------------------------------
// Winning

struct WinCase {
  // Used both by PrintTo and by the instantiation's name generator, so it must also be a valid
  // test name.
  const char* name;
  int allowed;       // hands allowed on the day before the hand
  int played;        // hands dealt on the day before the hand
  int prompt;        // the prompt after the win
  std::string left;  // hands left shown in the message area ("" for none)
  int allowedAfter;  // hands allowed after the win
  int extraAfter;    // extra hands earned
};

// Names the case in test output.
void PrintTo(const WinCase& c, std::ostream* os) {
  *os << c.name;
}

class WonHand : public ::testing::TestWithParam<WinCase> {};

TEST_P(WonHand, ScoresTheBonusAddsAHandAndAsksWhatNext) {
  const WinCase& c = GetParam();
  BoardDoor t;
  // A reference into the live record, so the counts set here are the ones the hand reads, and the
  // checks below see its updates.
  game::PlayerRecord& r = t.play.tournament.Player;
  r.HandsAllowed[kDay] = static_cast<int16_t>(c.allowed);
  r.HandsPlayed[kDay] = static_cast<int16_t>(c.played);
  // Decks are keyed by the number of the hand they are dealt to. That is one past the hands
  // already played, so the case with nine played supplies deck 10.
  t.SetDecks({{c.played + 1, Deck(kCourtCards)}});
  Keys k;
  // Twelve placements, each putting the next court card on its wall cell; no number card is dealt,
  // so the inner square never fills.
  for (int cell : kWallOrder) k.Space(cell);

  // std::nullopt means the keys ran out with the door still waiting, here at the prompt after the
  // win.
  EXPECT_EQ(t.Run(k.Take()), std::nullopt) << "the door waits at the prompt";

  EXPECT_TRUE(t.play.HandWon);
  EXPECT_TRUE(t.ShowedBefore(48, c.prompt)) << "the win is told, then the prompt";
  EXPECT_FALSE(t.Showed(47)) << "twelve cards never fill the board";
  EXPECT_EQ(t.caller.Text(13, 4, 4), Token(48)) << "the win message stays up";
  EXPECT_EQ(t.caller.Text(20, 21, 5), "     ") << "no card is left to place";
  EXPECT_EQ(t.caller.Text(15, 4, 4), Token(c.prompt));
  if (!c.left.empty()) {
    EXPECT_EQ(t.caller.Text(14, 11, 1), c.left);
    EXPECT_EQ(t.caller.Fg(14, 11), 15);
  } else {
    EXPECT_EQ(t.caller.Text(14, 4, 29), std::string(29, ' '));
  }
  // 7,000 is twelve court cards at 500 each plus the 1,000 win bonus; the month's score shows the
  // same total.
  EXPECT_EQ(r.DayScore[kDay], Points(12 * 500 + 1000));
  EXPECT_EQ(r.MonthScore, Points(12 * 500 + 1000));
  EXPECT_EQ(r.HandsWon, 1);
  EXPECT_EQ(r.HandsAllowed[kDay], c.allowedAfter);
  EXPECT_EQ(r.ExtraHands, c.extraAfter);
  EXPECT_EQ(t.caller.Text(10, 18, 15), "          7,000");
  // The allowed count fills two columns: 4 is padded to "4 ", while 10 fills both as "10".
  EXPECT_EQ(t.caller.Text(23, 27, 2), (std::to_string(c.allowedAfter) + " ").substr(0, 2));
  // Saved() reads the stored record; a default Currency there shows the win is not written while
  // the prompt waits.
  EXPECT_EQ(t.Saved().DayScore[kDay], Currency()) << "nothing is saved before the answer";
}

// In the first two cases allowed rises by one and one extra hand is earned; hands left is allowed
// less played, 4 - 1 = 3 and 2 - 1 = 1. With ten allowed the count stays at ten, no extra hand is
// earned, prompt 51 replaces 40 and no count is shown.
INSTANTIATE_TEST_SUITE_P(Prompts, WonHand,
                         ::testing::Values(WinCase{"HandsLeft", 3, 0, 40, "3", 4, 1},
                                           WinCase{"OnTheDaysLastHand", 1, 0, 40, "1", 2, 1},
                                           WinCase{"WithTenHandsAllowed", 10, 9, 51, "", 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Walls, TheSixteenthCardCompletingTheWallsWinsWithoutARemovalPhase) {
  BoardDoor t;
  std::vector<int> first = {Code(2, 'H'), Code(3, 'H'), Code(4, 'H'), Code(5, 'H')};
  first.insert(first.end(), kCourtCards.begin(), kCourtCards.end());
  t.SetDecks({{1, Deck(first)}});
  Keys k;
  // The four hearts go into inner cells 6, 7, 10 and 11, leaving every wall cell for the twelve
  // court cards that follow.
  for (int cell : {6, 7, 10, 11}) k.Space(cell);
  for (int cell : kWallOrder) k.Space(cell);

  t.Run(k.Take());

  EXPECT_EQ(t.play.hand.CardsOnBoard, 16);
  EXPECT_TRUE(t.play.HandWon);
  EXPECT_FALSE(t.play.hand.RemovalMode);
  EXPECT_FALSE(t.Showed(47));
  EXPECT_TRUE(t.ShowedBefore(48, 40));
  // 4 × 100 for the number cards, 12 × 500 for the court cards and 1,000 for the win make 7,400; a
  // full board ends in the win, not in the removal phase.
  EXPECT_EQ(t.play.tournament.Player.DayScore[kDay], Points(4 * 100 + 12 * 500 + 1000));
}

// ---------------------------------------------------------------------------------------
// Blocked hands

// Three number cards in three corners, a king in the fourth, and another king next.
class BlockedByAKing : public ::testing::Test {
 protected:
  BlockedByAKing() {
    // Hand 2 gets its own one-card deck so that the deal after "p" shows a known first card.
    t.SetDecks({{1, Deck({Code(2, 'H'), Code(3, 'H'), Code(4, 'H'), Code(13, 'H'), Code(13, 'D'),
                          Code(5, 'H')})},
                {2, Deck({Code(1, 'S')})}});
    // The 2 goes to cell 1. The second press on cell 1 is refused, so the 3 goes to 4 and the 4 to
    // 13. The king of hearts is refused at inner cell 6 and lands in corner 16. The king of
    // diamonds then has no free corner, which blocks the hand before the 5 is dealt.
    k.Space(1).Space(1).Space(4).Space(13).Space(6).Space(16);
  }
  BoardDoor t;
  Keys k;
};

TEST_F(BlockedByAKing, AKingWithItsCornersTakenEndsTheHand) {
  std::vector<Step> steps;
  steps.push_back({k.Take(), [&] {
                     const game::Hand& h = t.play.hand;
                     // Cells hold deal positions: cell 1 holds card 1, and cell 16 holds card 4,
                     // the first king.
                     EXPECT_EQ(h.Cell[1], 1) << "an occupied cell takes no second card";
                     EXPECT_EQ(h.Cell[6], 0) << "a king stays out of the inner square";
                     EXPECT_EQ(h.Cell[16], 4);
                     EXPECT_TRUE(t.play.HandBlocked);
                     EXPECT_FALSE(t.play.HandWon);
                     EXPECT_EQ(t.caller.Text(20, 21, 5), TopLine('K', '\x04'))
                         << "the blocking king is shown";
                     EXPECT_TRUE(t.ShowedBefore(49, 40));
                     EXPECT_EQ(t.caller.Text(14, 11, 1), "2");
                     // 800 is three number cards at 100 plus one king at 500, with no win bonus.
                     EXPECT_EQ(t.play.tournament.Player.DayScore[kDay], Points(800));
                   }});
  // C and c at a blocked hand's prompt do not resume play: token 28 never follows 40.
  steps.push_back({"Cc", [&] {
                     EXPECT_EQ(t.caller.Text(15, 4, 4), Token(40)) << "C is not taken";
                     EXPECT_FALSE(t.Showed(28) && t.ShowedBefore(40, 28));
                   }});
  steps.push_back({"Q", nullptr});

  // kLeave is the outcome of Q at this prompt; the hand's result is written before it returns, as
  // the checks on Saved and StoredChampions show.
  EXPECT_EQ(t.Run(steps), HandOutcome::kLeave);

  const game::PlayerRecord saved = t.Saved();
  EXPECT_EQ(saved.DayScore[kDay], Points(800));
  EXPECT_EQ(saved.MonthScore, Points(800));
  EXPECT_EQ(saved.HandsPlayed[kDay], 1);
  EXPECT_EQ(saved.HandsWon, 0);
  const game::ChampionsRecord champions = t.StoredChampions();
  // As the day's only score, the caller's 800 makes record 1 the day's champion in the stored file
  // and in the tournament in memory.
  EXPECT_EQ(champions.DayChampRecord[kDay], 1);
  EXPECT_EQ(champions.DayChampScore[kDay], Points(800));
  EXPECT_EQ(champions.DayChampName[kDay], game::FixedText("TEST CALLER", 30));
  EXPECT_EQ(t.play.tournament.Champions.DayChampScore[kDay], Points(800));
}

// Lowercase p at the prompt saves the blocked hand and deals hand 2, so the stored record counts
// one hand played while the live one counts two.
TEST_F(BlockedByAKing, PDealsTheNextHandOnAClearedBoard) {
  std::vector<Step> steps;
  steps.push_back({k.Take(), nullptr});
  steps.push_back({"p", nullptr});

  EXPECT_EQ(t.Run(steps), std::nullopt);

  const game::PlayerRecord saved = t.Saved();
  EXPECT_EQ(saved.DayScore[kDay], Points(800)) << "saved before the next deal";
  EXPECT_EQ(saved.HandsPlayed[kDay], 1);
  EXPECT_EQ(t.play.tournament.Player.HandsPlayed[kDay], 2);
  EXPECT_FALSE(t.play.HandBlocked);
  EXPECT_EQ(t.play.hand.CardsOnBoard, 0);
  EXPECT_EQ(t.play.hand.NextCard, 1);
  // The prompt, then token 45, then token 28, in that order.
  EXPECT_TRUE(t.ShowedBefore(40, 45));
  EXPECT_TRUE(t.ShowedBefore(45, 28));
  // Every corner the first hand used is blank again on all three face lines.
  for (int cell : {1, 4, 13, 16}) {
    for (int line = 0; line < 3; ++line) EXPECT_EQ(t.FaceLine(cell, line), "     ") << cell;
  }
  EXPECT_EQ(t.caller.Text(20, 21, 5), TopLine('A', '\x06')) << "the second hand's first card";
  EXPECT_EQ(t.caller.Text(16, 4, 29), std::string(29, ' '));
  EXPECT_EQ(t.caller.Text(15, 4, 4), "    ") << "the prompt is gone";
  EXPECT_EQ(t.caller.Text(23, 22, 2), "2 ");
  EXPECT_EQ(t.caller.Text(7, 44, 1), "\xFE") << "the cursor starts at cell 1";
  EXPECT_EQ(t.play.hand.CursorCell, 1);
}

TEST(NoHandsLeft, OnlyQLeavesAFinishedHandForAnotherDay) {
  // One hand allowed, so this blocked first hand is the day's last.
  BoardDoor t(1);
  t.SetDecks({{1, Deck({Code(2, 'H'), Code(3, 'H'), Code(4, 'H'), Code(13, 'H'), Code(13, 'D')})}});
  Keys k;
  k.Space(1).Space(4).Space(13).Space(16);
  std::vector<Step> steps;
  steps.push_back({k.Take(), [&] {
                     EXPECT_TRUE(t.ShowedBefore(49, 51));
                     EXPECT_EQ(t.caller.Text(14, 4, 29), std::string(29, ' '))
                         << "no count of hands left";
                   }});
  // None of P, p, C or c is taken when no hand is left: nothing is dealt, prompt 51 stays and
  // nothing is saved yet.
  steps.push_back({"PpCc", [&] {
                     EXPECT_EQ(t.play.tournament.Player.HandsPlayed[kDay], 1) << "no hand dealt";
                     EXPECT_EQ(t.caller.Text(15, 4, 4), Token(51));
                     EXPECT_EQ(t.Saved().DayScore[kDay], Currency());
                   }});
  // Only q ends it, saving the 800 and the day's champion and returning kAnotherDay.
  steps.push_back({"q", nullptr});

  EXPECT_EQ(t.Run(steps), HandOutcome::kAnotherDay);

  EXPECT_EQ(t.Saved().DayScore[kDay], Points(800));
  EXPECT_EQ(t.StoredChampions().DayChampScore[kDay], Points(800));
  EXPECT_FALSE(t.play.HandWon);
}

// Sixteen number cards: hearts two to ten, then diamonds two to eight.
std::vector<int> SixteenNumbers() {
  // Nine hearts plus seven diamonds make exactly sixteen, so the board fills with no court card
  // and neither a wall block nor a win can happen.
  std::vector<int> deck;
  for (int v = 2; v <= 10; ++v) deck.push_back(Code(v, 'H'));
  for (int v = 2; v <= 8; ++v) deck.push_back(Code(v, 'D'));
  return deck;
}

TEST(Removal, EndingItWithoutARemovalBlocksTheHand) {
  BoardDoor t;
  t.SetDecks({{1, Deck(SixteenNumbers())}});
  Keys k;
  // Sixteen placements fill every cell, which starts the removal phase with token 47 and hides the
  // current card.
  for (int cell = 1; cell <= 16; ++cell) k.Space(cell);
  std::vector<Step> steps;
  steps.push_back({k.Take(), [&] {
                     EXPECT_TRUE(t.play.hand.RemovalMode);
                     EXPECT_EQ(t.caller.Text(13, 4, 4), Token(47));
                     for (int row = 20; row <= 22; ++row) {
                       EXPECT_EQ(t.caller.Text(row, 21, 5), "     ") << "current card hidden";
                     }
                   }});
  // + ends the removal phase with nothing removed, so the full board is blocked: token 45, then
  // 49, then 40.
  steps.push_back({"+", nullptr});

  EXPECT_EQ(t.Run(steps), std::nullopt);

  EXPECT_TRUE(t.play.HandBlocked);
  EXPECT_FALSE(t.play.hand.RemovalMode);
  EXPECT_TRUE(t.ShowedBefore(45, 49));
  EXPECT_TRUE(t.ShowedBefore(49, 40));
  // 16 × 100 for the number cards, with no bonus for a blocked hand.
  EXPECT_EQ(t.play.tournament.Player.DayScore[kDay], Points(1600));
}

// A full board of number cards laid out for the removal cases, and the card after it.
//   7H 9H 9D 4H
//   3H TH 5H 2H
//   2D AH 5D 6H
//   8H 9C 9S 8D
std::vector<int> RemovalBoard(int seventeenth) {
  // Cell 1 takes the first card and cell 16 the sixteenth, as in the grid above. The nines in
  // cells 2, 3, 14 and 15 keep the queens' walls taken through every removal the test makes.
  return Deck({Code(7, 'H'), Code(9, 'H'), Code(9, 'D'), Code(4, 'H'), Code(3, 'H'), Code(10, 'H'),
               Code(5, 'H'), Code(2, 'H'), Code(2, 'D'), Code(1, 'H'), Code(5, 'D'), Code(6, 'H'),
               Code(8, 'H'), Code(9, 'C'), Code(9, 'S'), Code(8, 'D'), seventeenth});
}

// Whether a cell's face is blank (black) on the caller's screen.
bool FaceBlank(BoardDoor& t, int cell) {
  for (int line = 0; line < 3; ++line) {
    const int row = BoardDoor::FaceLineRow(cell, line);
    // A cell counts as blank only if all three face lines read five blanks and the background at
    // its column is 0.
    if (t.FaceLine(cell, line) != "     " || t.caller.Bg(row, BoardDoor::Col(cell)) != 0) {
      return false;
    }
  }
  return true;
}

// The removal mark of a cell as the caller sees it.
std::string MarkOf(BoardDoor& t, int cell) {
  // The mark sits on the third face line, one column right of the cell's column.
  return t.caller.Text(BoardDoor::FaceLineRow(cell, 2), BoardDoor::Col(cell) + 1, 1);
}

struct AfterRemovalCase {
  const char* name;
  int seventeenth;  // the card shown when the removal phase ends
  bool blocked;
};

// Names the case in test output.
void PrintTo(const AfterRemovalCase& c, std::ostream* os) {
  *os << c.name;
}

class Removal : public ::testing::TestWithParam<AfterRemovalCase> {};

TEST_P(Removal, SetsWorthTenAreRemovedAndPlayGoesOn) {
  const AfterRemovalCase& c = GetParam();
  BoardDoor t;
  t.SetDecks({{1, RemovalBoard(c.seventeenth)}});
  const game::Hand& h = t.play.hand;
  Keys k;
  for (int cell = 1; cell <= 16; ++cell) k.Space(cell);
  std::vector<Step> steps;
  steps.push_back({k.Take(), [&] { EXPECT_TRUE(h.RemovalMode); }});
  // 7 + 4 = 11 goes past ten, so the 4 is refused and the sum stays at the 7 already marked.
  steps.push_back({k.Five(1).Five(4).Take(), [&] {
                     EXPECT_EQ(MarkOf(t, 1), "*");
                     EXPECT_EQ(MarkOf(t, 4), " ") << "7 + 4 is refused at the 4";
                     EXPECT_EQ(t.FaceLine(4, 2), BottomLine('4', '\x03'));
                     EXPECT_FALSE(h.Selected[4]);
                     EXPECT_EQ(h.SelectedSum, 7);
                   }});
  // Marking the 3 brings the sum to 7 + 3 = 10. That removes both cards at once and resets the
  // sum, leaving 16 - 2 = 14 cards.
  steps.push_back({k.Five(5).Take(), [&] {
                     EXPECT_TRUE(FaceBlank(t, 1)) << "7 + 3 go at once";
                     EXPECT_TRUE(FaceBlank(t, 5));
                     EXPECT_EQ(h.Cell[1], 0);
                     EXPECT_EQ(h.Cell[5], 0);
                     EXPECT_EQ(h.SelectedSum, 0);
                     EXPECT_EQ(h.CardsOnBoard, 14);
                   }});
  steps.push_back({k.Space(6).Take(), [&] {
                     EXPECT_TRUE(FaceBlank(t, 6)) << "a ten alone goes at once";
                     EXPECT_EQ(h.CardsOnBoard, 13);
                   }});
  // Marking the same five twice takes the mark off again, restoring background 7 and a sum of 0.
  steps.push_back({k.Five(11).Five(11).Take(), [&] {
                     EXPECT_EQ(MarkOf(t, 11), " ") << "unmarked";
                     EXPECT_EQ(t.caller.Bg(BoardDoor::FaceLineRow(11, 2), BoardDoor::Col(11) + 1),
                               7);
                     EXPECT_FALSE(h.Selected[11]);
                     EXPECT_EQ(h.SelectedSum, 0);
                   }});
  // 5 + 2 + 2 + 1 = 10 across cells 7, 8, 9 and 10 removes all four, leaving 13 - 4 = 9 cards.
  steps.push_back({k.Five(7).Five(8).Five(9).Space(10).Take(), [&] {
                     for (int cell : {7, 8, 9, 10}) EXPECT_TRUE(FaceBlank(t, cell)) << cell;
                     EXPECT_EQ(h.Cell[11], 11) << "the unmarked five stays";
                     EXPECT_EQ(h.CardsOnBoard, 9);
                     EXPECT_EQ(t.play.tournament.Player.DayScore[kDay], Points(1600))
                         << "removing scores nothing";
                   }});
  // P ends removal and deals card 17. A queen finds cells 2, 3, 14 and 15 still held by nines and
  // blocks, while a three can take any freed cell.
  steps.push_back({"P", [&] {
                     EXPECT_FALSE(h.RemovalMode);
                     EXPECT_EQ(h.NextCard, 17);
                     EXPECT_TRUE(t.ShowedBefore(47, 45));
                     EXPECT_EQ(t.play.HandBlocked, c.blocked);
                     EXPECT_EQ(t.Showed(49), c.blocked);
                     const game::Card next = game::MakeCard(c.seventeenth, 1);
                     EXPECT_EQ(t.caller.Text(20, 21, 5), TopLine(game::ValueLetter(next.Value),
                                                                 static_cast<char>(next.Suit)));
                   }});
  if (!c.blocked) {
    steps.push_back({k.Space(1).Take(), [&] {
                       EXPECT_EQ(h.Cell[1], 17);
                       EXPECT_EQ(h.CardsOnBoard, 10);
                       // The three scores 100, taking the day from 1,600 to 1,700.
                       EXPECT_EQ(t.play.tournament.Player.DayScore[kDay], Points(1700));
                     }});
  }

  EXPECT_EQ(t.Run(steps), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    NextCard, Removal,
    ::testing::Values(AfterRemovalCase{"AQueenWithItsWallsTakenIsBlocked", Code(12, 'H'), true},
                      AfterRemovalCase{"ANumberCardGoesIntoAFreedCell", Code(3, 'D'), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Leaving a hand with "Q" and coming back with "C"

struct LeaveCase {
  const char* name;
  int allowed;       // hands allowed on the day
  int prompt;        // the prompt for a hand left with "Q"
  std::string left;  // hands left shown
};

// Names the case in test output.
void PrintTo(const LeaveCase& c, std::ostream* os) {
  *os << c.name;
}

class LeftHand : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(LeftHand, CResumesWithTheCursorAndTheCardsAsTheyWere) {
  const LeaveCase& c = GetParam();
  BoardDoor t(c.allowed);
  const game::Hand& h = t.play.hand;
  Keys k;
  // One card goes to cell 1, then the cursor moves to cell 6 before q leaves the hand.
  k.Space(1).To(6);
  std::vector<Step> steps;
  steps.push_back({k.Take() + "q", [&] {
                     EXPECT_FALSE(t.play.HandWon);
                     EXPECT_FALSE(t.play.HandBlocked);
                     EXPECT_FALSE(t.Showed(48));
                     EXPECT_FALSE(t.Showed(49));
                     EXPECT_EQ(t.caller.Text(15, 4, 4), Token(c.prompt));
                     EXPECT_EQ(t.caller.Text(14, 11, 1), c.left.empty() ? " " : c.left);
                   }});
  // With one hand allowed, P is sent first and must be ignored before c resumes; with more hands,
  // c alone resumes.
  steps.push_back({c.allowed > 1 ? "c" : "Pc", [&] {
                     EXPECT_TRUE(t.ShowedBefore(c.prompt, 28));
                     EXPECT_EQ(t.caller.Text(15, 4, 4), "    ") << "the message area is cleared";
                     EXPECT_EQ(t.play.tournament.Player.HandsPlayed[kDay], 1);
                     EXPECT_EQ(h.CursorCell, 6);
                     // Only one card has been placed, so NextCard still names the second, the
                     // three shown in the card area.
                     EXPECT_EQ(h.NextCard, 2);
                     EXPECT_EQ(t.caller.Text(20, 21, 5), TopLine('3', '\x03'));
                   }});
  steps.push_back({" ", [&] {
                     EXPECT_EQ(h.Cell[1], 1);
                     EXPECT_EQ(h.Cell[6], 2) << "placed where the cursor was";
                     EXPECT_EQ(t.FaceLine(6, 0), TopLine('3', '\x03'));
                   }});

  EXPECT_EQ(t.Run(steps), std::nullopt);
  EXPECT_EQ(t.Saved().DayScore[kDay], Currency()) << "C saves nothing";
}

// Three allowed less the hand in play leaves "2"; with one allowed, prompt 42 is shown and no
// count.
INSTANTIATE_TEST_SUITE_P(Prompts, LeftHand,
                         ::testing::Values(LeaveCase{"HandsLeft", 3, 39, "2"},
                                           LeaveCase{"NoHandsLeft", 1, 42, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LeftHand, CResumesTheRemovalPhaseWithItsMarks) {
  BoardDoor t;
  // A king in cell 1, fives in cells 2 and 3, other number cards, then a nine of clubs.
  std::vector<int> deck = {Code(13, 'H'), Code(5, 'H'), Code(5, 'D')};
  // Thirteen codes pushed as they are fill cells 4 to 16, so the nine of clubs becomes card 17.
  for (int code : {1, 2, 3, 5, 6, 7, 8, 9, 13, 14, 15, 16, 18}) deck.push_back(code);
  deck.push_back(Code(9, 'C'));
  t.SetDecks({{1, Deck(deck)}});
  const game::Hand& h = t.play.hand;
  Keys k;
  for (int cell = 1; cell <= 16; ++cell) k.Space(cell);
  // The king in cell 1 is pressed first and stays unmarked; the five in cell 2 starts the sum at
  // 5.
  k.Five(1).Five(2);
  std::vector<Step> steps;
  steps.push_back({k.Take(), [&] {
                     EXPECT_EQ(MarkOf(t, 1), " ") << "a court card is never marked";
                     EXPECT_EQ(MarkOf(t, 2), "*");
                     EXPECT_EQ(h.SelectedSum, 5);
                   }});
  steps.push_back({"Q", [&] { EXPECT_EQ(t.caller.Text(15, 4, 4), Token(39)); }});
  // C restores the removal phase as it was left: the mark on cell 2, the sum of 5 and the hidden
  // card.
  steps.push_back({"C", [&] {
                     EXPECT_TRUE(h.RemovalMode);
                     EXPECT_EQ(h.SelectedSum, 5);
                     EXPECT_EQ(MarkOf(t, 2), "*");
                     EXPECT_EQ(t.caller.Text(20, 21, 5), "     ");
                   }});
  // The five in cell 3 completes 5 + 5 = 10. P then ends removal, and the nine of clubs goes into
  // freed cell 3.
  const std::string removeThenPlace = k.Five(3).Add("P").Space(3).Take();
  steps.push_back({removeThenPlace, [&] {
                     EXPECT_EQ(h.Cell[2], 0) << "5 + 5 after coming back";
                     EXPECT_FALSE(h.RemovalMode);
                     EXPECT_EQ(h.Cell[3], 17) << "play goes on with the nine of clubs";
                     EXPECT_EQ(t.FaceLine(3, 0), TopLine('9', '\x05'));
                   }});

  EXPECT_EQ(t.Run(steps), std::nullopt);
}

}  // namespace
