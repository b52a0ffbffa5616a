// The hand model: positions, the moves played on them and the events they must give.
#include "hand/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "hand/solver.h"
#include "tests/hand/hand_decks.h"

namespace {

using hand::Event;
using hand::Move;
using hand::State;
using K = hand::Event::Kind;

using handtest::Deck;

// Builders for expected events, with fields in the order kind, cell, card, value, points; any
// field not given stays at its default. The card is the card's place in dealing order, counted
// from 1, and the value is its face value.
Event Placed(int cell, int card, int value) {
  return {K::kCardPlaced, cell, card, value};
}
Event Points(int points) {
  return {K::kPoints, 0, 0, 0, points};
}
Event Next(int card) {
  return {K::kNextCard, 0, card};
}
Event Of(K kind, int cell = 0, int card = 0) {
  return {kind, cell, card};
}

// Twelve number cards in the walls, then the inner square: sixteen cards that fill the
// board. Values by cell: walls 1..12 get 9,1,8,2,7,3,6,4,5,5,10,1 and inner cells 2,3,4,6.
const std::vector<int> kFillCells = {1, 2, 3, 4, 5, 8, 9, 12, 13, 14, 15, 16, 6, 7, 10, 11};
// Card i is dealt to kFillCells[i-1], so, for example, cell 15 gets the ten (card 11), cell 1 gets
// a nine and cell 16 gets an ace. The removal cases below rely on these values.
const std::vector<int> kFillValues = {9, 1, 8, 2, 7, 3, 6, 4, 5, 5, 10, 1, 2, 3, 4, 6};

// The twelve court cards in wall order.
const std::vector<int> kCourts = {13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11, 11};
// This list pairs with kCourts: the kings go to corners 1, 4, 13 and 16, the queens to 2, 3, 14
// and 15, and the jacks to 5, 8, 9 and 12. These are the walls the single-card cases score on.
const std::vector<int> kWallOrder = {1, 4, 13, 16, 2, 3, 14, 15, 5, 8, 9, 12};

// An empty `events` list means the move must be refused. The optional `check` looks at the state
// after the move.
struct Case {
  const char* name;
  std::vector<int> first;             // the deck's first cards
  std::function<void(State&)> setup;  // moves or edits before the move under test
  Move move;
  std::vector<Event> events;  // what the move must give
  std::function<void(const State&)> check = nullptr;
};

// gtest prints a parameter with this, so a failure names the case instead of dumping the struct's
// bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Places the first n cards of kFillCells.
void Fill(State& s, size_t n) {
  // Card i+1 goes to kFillCells[i], and each of these placements must be taken.
  for (size_t i = 0; i < n; ++i) ASSERT_FALSE(hand::Apply(s, Move::Place(kFillCells[i])).empty());
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // A placement that scores gives three events in order: the cell, deal index and value, then its
  // points, then the index of the card to deal next.
  cases.push_back(
      {"KingInACorner", {13}, nullptr, Move::Place(16), {Placed(16, 1, 13), Points(500), Next(2)}});
  cases.push_back({"QueenOnTheTopMiddle",
                   {12},
                   nullptr,
                   Move::Place(3),
                   {Placed(3, 1, 12), Points(500), Next(2)}});
  cases.push_back({"JackOnASideMiddle",
                   {11},
                   nullptr,
                   Move::Place(12),
                   {Placed(12, 1, 11), Points(500), Next(2)}});
  cases.push_back(
      {"NumberCardOnAWall", {7}, nullptr, Move::Place(1), {Placed(1, 1, 7), Points(100), Next(2)}});
  // Each court card off its own wall is refused: there are no events and the board stays empty.
  for (auto [name, value, cell] :
       {std::tuple{"KingInTheInnerSquare", 13, 6}, std::tuple{"KingOnAnEdge", 13, 2},
        std::tuple{"QueenOnASide", 12, 5}, std::tuple{"JackInACorner", 11, 1}}) {
    cases.push_back({name, {value}, nullptr, Move::Place(cell), {}, [](const State& s) {
                       EXPECT_EQ(s.CardsOnBoard, 0);
                     }});
  }
  // The setup puts card 1, a two, on cell 6, so card 2 finds that cell taken.
  cases.push_back({"OccupiedCell",
                   {2, 3},
                   [](State& s) { hand::Apply(s, Move::Place(6)); },
                   Move::Place(6),
                   {}});
  cases.push_back({"CellOffTheBoard", {2}, nullptr, Move::Place(17), {}});
  // The first three kings take corners 1, 4 and 13. The fourth king, at 16, also gives
  // kWallsCompleted with the kings' value 13, after its points and before the next card.
  cases.push_back({"FourthKingCompletesTheCorners",
                   {13, 13, 13, 13},
                   [](State& s) {
                     for (int c : {1, 4, 13}) hand::Apply(s, Move::Place(c));
                   },
                   Move::Place(16),
                   {Placed(16, 4, 13), Points(500), {K::kWallsCompleted, 0, 0, 13}, Next(5)}});
  {
    // No kNextCard follows the winning placement, and kHandWon carries the 1000 points.
    const std::vector<Event> win = {Placed(12, 12, 11),
                                    Points(500),
                                    {K::kWallsCompleted, 0, 0, 11},
                                    {K::kHandWon, 0, 0, 0, 1000}};
    cases.push_back({"WinAtTheTwelfthCourtCard", kCourts,
                     [](State& s) {
                       // The first eleven cells of kWallOrder take the first eleven court cards,
                       // which leaves cell 12 for card 12, the last jack.
                       for (int i = 0; i < 11; ++i) hand::Apply(s, Move::Place(kWallOrder[i]));
                     },
                     Move::Place(12), win,
                     [](const State& s) {
                       EXPECT_TRUE(s.Won);
                       // The check gets a const state, so a copy is needed to try one more move on
                       // it.
                       State after = s;
                       EXPECT_TRUE(hand::Apply(after, Move::Place(6)).empty())
                           << "the hand is over";
                     }});
  }
  // The sixteenth card, a six on cell 11, fills the board. It gives kRemovalEntered and no
  // kNextCard, although NextCard already reads 17.
  cases.push_back({"SixteenthCardFillsTheBoard",
                   kFillValues,
                   [](State& s) { Fill(s, 15); },
                   Move::Place(11),
                   {Placed(11, 16, 6), Points(100), Of(K::kRemovalEntered)},
                   [](const State& s) {
                     EXPECT_TRUE(s.RemovalMode);
                     EXPECT_EQ(s.NextCard, 17);
                   }});
  // 5 + 2 + 2 + 1 leaves at once, in cell order; the sum starts again.
  cases.push_back({"RemovalSetSummingToTen",
                   kFillValues,
                   [](State& s) {
                     // Each kCardRemoved names its cell and that cell's deal index, taken from the
                     // cell's place in kFillCells. Cell 2 holds card 2, cell 4 card 4, cell 6 card
                     // 13 and cell 13 card 9. Sixteen cards less four leaves 12.
                     Fill(s, 16);
                     for (int c : {13, 4, 6}) hand::Apply(s, Move::Mark(c));  // 5, 2, 2
                   },
                   Move::Mark(2),  // the ace
                   {Of(K::kMarked, 2), Of(K::kCardRemoved, 2, 2), Of(K::kCardRemoved, 4, 4),
                    Of(K::kCardRemoved, 6, 13), Of(K::kCardRemoved, 13, 9)},
                   [](const State& s) {
                     EXPECT_EQ(s.CardsOnBoard, 12);
                     EXPECT_EQ(s.SelectedSum, 0);
                     EXPECT_TRUE(s.RemovalMode);
                   }});
  // Cell 12 holds a four, which on top of the seven would make 11. The mark is refused and the sum
  // stays at 7.
  cases.push_back({"MarkPastTenIsRefused",
                   kFillValues,
                   [](State& s) {
                     Fill(s, 16);
                     hand::Apply(s, Move::Mark(5));  // 7
                   },
                   Move::Mark(12),
                   {},  // 4
                   [](const State& s) { EXPECT_EQ(s.SelectedSum, 7); }});
  // Marking a cell that is already marked unmarks it.
  cases.push_back({"UnmarkLowersTheSum",
                   kFillValues,
                   [](State& s) {
                     Fill(s, 16);
                     hand::Apply(s, Move::Mark(5));
                   },
                   Move::Mark(5),
                   {Of(K::kUnmarked, 5)},
                   [](const State& s) { EXPECT_EQ(s.SelectedSum, 0); }});
  // With one card on the board there is no removal phase, so Mark is refused.
  cases.push_back({"MarkOutsideTheRemovalPhase",
                   {5},
                   [](State& s) { hand::Apply(s, Move::Place(1)); },
                   Move::Mark(1),
                   {}});
  // Ending the phase with nothing removed gives kRemovalEnded and then blocks the hand.
  cases.push_back({"EmptyRemovalPhaseBlocks",
                   kFillValues,
                   [](State& s) { Fill(s, 16); },
                   Move::EndRemoval(),
                   {Of(K::kRemovalEnded), Of(K::kHandBlocked)},
                   [](const State& s) { EXPECT_TRUE(s.Blocked); }});
  // The ten on cell 15 leaves alone and frees a cell. Ending the phase then unmarks the seven on
  // cell 5 and deals card 17.
  cases.push_back({"MarksLeftStandingAreBlankedAndDealingGoesOn",
                   kFillValues,
                   [](State& s) {
                     Fill(s, 16);
                     hand::Apply(s, Move::Mark(15));  // a ten: removed at once
                     hand::Apply(s, Move::Mark(5));   // a 7 left marked
                   },
                   Move::EndRemoval(),
                   {Of(K::kUnmarked, 5), Of(K::kRemovalEnded), Next(17)},
                   [](const State& s) { EXPECT_FALSE(s.RemovalMode); }});
  {
    // Three number cards and a king take the corners; the next king is blocked.
    cases.push_back({"KingWithItsCornersTaken",
                     {2, 3, 4, 13, 13},
                     [](State& s) {
                       // Number cards 1 to 3 take corners 1, 4 and 13, and card 4, a king, takes
                       // 16. Card 5, another king, then has no free corner, so kHandBlocked
                       // follows kNextCard.
                       for (int c : {1, 4, 13}) hand::Apply(s, Move::Place(c));
                     },
                     Move::Place(16),
                     {Placed(16, 4, 13), Points(500), Next(5), Of(K::kHandBlocked)},
                     [](const State& s) { EXPECT_TRUE(s.Blocked); }});
  }
  {
    // A nine and an ace leave the corners; the next card is a queen whose walls are taken.
    std::vector<int> first = kFillValues;
    first.push_back(12);
    cases.push_back({"QueenBlockedAfterARemoval",
                     first,
                     [](State& s) {
                       Fill(s, 16);
                       // The nine on cell 1 and the ace on cell 16 make ten and leave. That frees
                       // two corners but none of cells 2, 3, 14 and 15 for card 17, the queen. The
                       // board is left with 16 − 2 = 14 cards.
                       hand::Apply(s, Move::Mark(1));
                       hand::Apply(s, Move::Mark(16));
                     },
                     Move::EndRemoval(),
                     {Of(K::kRemovalEnded), Next(17), Of(K::kHandBlocked)},
                     [](const State& s) { EXPECT_EQ(s.CardsOnBoard, 14); }});
  }
  // Leaving the hand deals nothing, so NextCard stays at 1.
  cases.push_back(
      {"LeaveChangesNothing", {4}, nullptr, Move::Leave(), {Of(K::kHandLeft)}, [](const State& s) {
         EXPECT_EQ(s.NextCard, 1);
       }});
  // The end of the deck: the last card is the twelfth court card, so the hand is won there;
  // a position past the deck takes no card.
  cases.push_back({"TheLastCardWins",
                   {},
                   [](State& s) {
                     // The setup edits the state directly. Deck entries 41 to 51 get the court
                     // values, and their wall cells point at them, so card 52, a jack, is the one
                     // to place.
                     for (int i = 0; i < 11; ++i) {
                       s.Deck[41 + i].Value = static_cast<int16_t>(kCourts[i]);
                       s.Cell[kWallOrder[i]] = static_cast<int16_t>(41 + i);
                     }
                     s.Deck[52].Value = 11;
                     s.CardsOnBoard = 11;
                     s.NextCard = 52;
                   },
                   Move::Place(12),
                   {Placed(12, 52, 11),
                    Points(500),
                    {K::kWallsCompleted, 0, 0, 11},
                    {K::kHandWon, 0, 0, 0, 1000}},
                   [](const State& s) { EXPECT_TRUE(s.Won); }});
  // NextCard 53 is past the 52 cards, so even a free inner cell is refused.
  cases.push_back(
      {"NoCardPastTheDeck", {2}, [](State& s) { s.NextCard = 53; }, Move::Place(6), {}});
  return cases;
}

class Position : public ::testing::TestWithParam<Case> {};

TEST_P(Position, GivesItsEvents) {
  const Case& c = GetParam();
  // The case's first cards are dealt first, and the rest of a real deck follows in ascending
  // order.
  State s = hand::NewHand(Deck(c.first));
  if (c.setup) c.setup(s);
  const std::vector<Event> events = hand::Apply(s, c.move);
  // The counts are checked first so that the loop below indexes both lists within range.
  ASSERT_EQ(events.size(), c.events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    // The kind is streamed as an int, so a failure shows which event differed.
    EXPECT_EQ(events[i], c.events[i])
        << "event " << i << " kind " << static_cast<int>(events[i].kind);
  }
  if (c.check) c.check(s);
}

// Each test is named after Case::name. gtest needs these names to be unique and made only of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Moves, Position, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused move leaves the whole state as it was.
TEST(Model, ARefusedMoveChangesNothing) {
  // The king dealt first is refused on inner cell 6. The board cells, the next card and the count
  // must all stay as they were.
  State s = hand::NewHand(Deck({13, 5}));
  const State before = s;
  EXPECT_TRUE(hand::Apply(s, Move::Place(6)).empty());
  EXPECT_EQ(s.Cell, before.Cell);
  EXPECT_EQ(s.NextCard, before.NextCard);
  EXPECT_EQ(s.CardsOnBoard, before.CardsOnBoard);
}

}  // namespace
