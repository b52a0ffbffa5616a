// The solver: crafted decks with a known par, agreement with a plain search over every
// move of the model, and best lines that score the par when played through the model.
#include "hand/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "hand/model.h"
#include "tests/hand/hand_decks.h"

namespace {

using hand::Move;
using hand::State;

using handtest::Deck;

// A shuffled real deck.
std::vector<int> RandomDeck(std::mt19937& rng) {
  std::vector<int> deck = Deck({});
  std::shuffle(deck.begin(), deck.end(), rng);
  return deck;
}

// Points the events of a move scored.
int PointsOf(const std::vector<hand::Event>& events) {
  int points = 0;
  for (const auto& e : events) points += e.points;
  return points;
}

// Plays `line` on `s` through the model; every move must be taken. The points scored.
int Replay(State s, const std::vector<Move>& line) {
  int points = 0;
  for (const Move& m : line) {
    const auto events = hand::Apply(s, m);
    EXPECT_FALSE(events.empty()) << "a move of the line was refused";
    points += PointsOf(events);
  }
  return points;
}

// A full board in its removal phase: cell c holds deck entry c of value `board[c]`, and
// `next` are the values of the cards dealt after it, from entry 17.
State FullBoard(const std::array<int, hand::kCells + 1>& board, const std::vector<int>& next) {
  State s = hand::NewHand(Deck({}));
  for (int c = 1; c <= hand::kCells; ++c) {
    s.Deck[c].Value = static_cast<int16_t>(board[c]);
    s.Cell[c] = static_cast<int16_t>(c);
  }
  for (size_t i = 0; i < next.size(); ++i) s.Deck[17 + i].Value = static_cast<int16_t>(next[i]);
  s.CardsOnBoard = hand::kCells;
  s.NextCard = 17;
  s.RemovalMode = true;
  return s;
}

// The most points from `s` by trying every move of the model, no card past `last`, no
// positions remembered and no cells taken as alike. In a removal phase the sets worth ten
// are marked whole, each set starting at a later cell than the one before.
int PlainBest(const State& s, int last, int fromCell = 1) {
  if (hand::Over(s)) return 0;
  int best = 0;
  if (s.RemovalMode) {
    State end = s;
    const auto events = hand::Apply(end, Move::EndRemoval());
    best = PointsOf(events) + PlainBest(end, last);
    // Every set of marked cells from `fromCell` on whose values make ten.
    auto sets = [&](auto&& self, int cell, State cur, int first) -> void {
      for (int c = cell; c <= hand::kCells; ++c) {
        State next = cur;
        const auto ev = hand::Apply(next, Move::Mark(c));
        if (ev.empty() || ev.front().kind != hand::Event::Kind::kMarked) continue;
        if (next.SelectedSum == 0) {  // the set made ten and left the board
          best = std::max(best, PlainBest(next, last, (first ? first : c) + 1));
        } else {
          self(self, c + 1, next, first ? first : c);
        }
      }
    };
    for (int c = fromCell; c <= hand::kCells; ++c) {
      State start = s;
      if (hand::Apply(start, Move::Mark(c)).empty()) continue;
      if (start.SelectedSum == 0) {
        best = std::max(best, PlainBest(start, last, c + 1));
      } else {
        sets(sets, c + 1, start, c);
      }
    }
    return best;
  }
  if (s.NextCard > last) return 0;
  for (int c = 1; c <= hand::kCells; ++c) {
    State next = s;
    const auto events = hand::Apply(next, Move::Place(c));
    if (!events.empty()) best = std::max(best, PointsOf(events) + PlainBest(next, last));
  }
  return best;
}

TEST(Par, TheTwelveCourtCardsFirstInWallOrderMake7000) {
  const State s = hand::NewHand(Deck({13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11, 11}));
  const hand::Solution sol = hand::Solve(s);
  EXPECT_EQ(sol.par, 7000);
  EXPECT_EQ(sol.line.size(), 12u);
  EXPECT_EQ(Replay(s, sol.line), 7000);
}

// Sixteen cards of six to nine fill the board and no set of them makes ten.
TEST(Par, ADeckThatBlocksAtTheFirstFullBoard) {
  std::vector<int> first;
  for (int v = 6; v <= 9; ++v) first.insert(first.end(), 4, v);
  const State s = hand::NewHand(Deck(first));
  const hand::Solution sol = hand::Solve(s);
  EXPECT_EQ(sol.par, 1600);
  ASSERT_EQ(sol.line.size(), 17u);
  EXPECT_EQ(sol.line.back(), Move::EndRemoval());
  EXPECT_EQ(Replay(s, sol.line), 1600);
}

// A king next and every corner holding a nine: the largest removal (1+2+3+4 from the inner
// square) frees no corner; only 9+1 lets the king in.
TEST(Par, TheBestLineTakesARemovalThatIsNotTheLargest) {
  const State s = FullBoard({0, 9, 12, 12, 9, 11, 1, 2, 11, 11, 3, 4, 11, 9, 12, 12, 9}, {13});

  const hand::Solution sol = hand::Solve(s, 17);
  EXPECT_EQ(sol.par, 500);
  EXPECT_EQ(Replay(s, sol.line), 500);
  ASSERT_GE(sol.line.size(), 3u);
  EXPECT_EQ(sol.line[0], Move::Mark(1)) << "a nine in a corner";
  EXPECT_EQ(sol.line[1], Move::Mark(6)) << "the ace";
  EXPECT_EQ(sol.line[2], Move::EndRemoval());
}

// Nines fill the corners and no ace is left, so no removal frees a corner and the king
// after the five blocks the hand. A bound that counts cards removed anywhere as walls freed
// hopes for the king's 500; the search must aim lower and find the 100 of the five.
TEST(Par, TheSearchAimsLowerWhenItsBoundHopesTooMuch) {
  const State s = FullBoard({0, 9, 12, 12, 9, 11, 2, 8, 11, 11, 3, 7, 11, 9, 12, 12, 9}, {5, 13});

  const hand::Solution sol = hand::Solve(s, 18);
  EXPECT_EQ(sol.par, 100);
  EXPECT_EQ(PlainBest(s, 18), 100);
  EXPECT_EQ(Replay(s, sol.line), 100);
}

// Two nines hold corners and two kings are still to come: a nine leaves only with an ace,
// and only when the ace is dealt before the king needs the corner.
TEST(Par, ANineOnACornerLeavesOnlyWithAnAceDealtInTime) {
  struct Case {
    const char* name;
    std::vector<int> next;  // cards 17-20
    int par;
  };
  const Case cases[] = {
      {"the ace first: one king gets in", {5, 1, 13, 13}, 700},
      {"the king first: it finds the corners taken", {5, 13, 1, 13}, 100},
  };
  for (const Case& c : cases) {
    const State s =
        FullBoard({0, 9, 12, 12, 13, 11, 2, 8, 11, 11, 3, 7, 11, 9, 12, 12, 13}, c.next);

    const hand::Solution sol = hand::Solve(s, 20);
    EXPECT_EQ(sol.par, c.par) << c.name;
    EXPECT_EQ(PlainBest(s, 20), c.par) << c.name;
    EXPECT_EQ(Replay(s, sol.line), c.par) << c.name;
  }
}

// Positions late in random hands, played a few cards on: the solver agrees with the plain
// search, and its line scores what it says.
TEST(Par, AgreesWithAPlainSearchOnShortDecks) {
  std::mt19937 rng(27);
  int compared = 0, withRemoval = 0;
  for (int round = 0; compared < 30 && round < 300; ++round) {
    State s = hand::NewHand(RandomDeck(rng));
    // Random legal play until the board is nearly full or a removal phase starts.
    while (!hand::Over(s) && !s.RemovalMode && s.CardsOnBoard < 12 + static_cast<int>(rng() % 4)) {
      std::vector<int> free;
      for (int c = 1; c <= hand::kCells; ++c) {
        State t = s;
        if (!hand::Apply(t, Move::Place(c)).empty()) free.push_back(c);
      }
      if (free.empty()) break;
      hand::Apply(s, Move::Place(free[rng() % free.size()]));
    }
    if (hand::Over(s)) continue;
    const int last = std::min<int>(s.NextCard + 2, hand::kCardsInDeck);
    const hand::Solution sol = hand::Solve(s, last);
    ASSERT_EQ(sol.par, PlainBest(s, last)) << "round " << round;
    EXPECT_EQ(Replay(s, sol.line), sol.par) << "round " << round;
    ++compared;
    withRemoval += s.RemovalMode || s.CardsOnBoard >= 13;
  }
  EXPECT_EQ(compared, 30);
  EXPECT_GT(withRemoval, 8) << "the positions reach removal phases";
}

// Whole shuffled decks: the line played through the model scores the par, and the same
// deck gives the same line again.
TEST(Par, BestLinesOfWholeDecksScoreTheParAndRepeat) {
  const std::vector<std::vector<int>> decks = {
      {4,  13, 9, 8,  3,  4, 3,  11, 3, 11, 7,  9, 9, 2,  5, 11, 9,  7, 2,  6,  4, 5, 3, 5,  6, 1,
       10, 10, 8, 12, 13, 6, 12, 1,  1, 13, 12, 1, 4, 11, 2, 5,  10, 7, 12, 13, 7, 8, 8, 10, 6, 2},
      {6, 12, 2,  4, 7, 13, 11, 10, 4,  13, 4, 3, 8,  5, 10, 13, 7,  1, 10, 9, 4, 3,  13, 9, 5, 1,
       3, 7,  10, 7, 6, 1,  11, 9,  11, 6,  8, 2, 12, 8, 2,  5,  12, 1, 2,  3, 5, 11, 12, 6, 9, 8},
  };
  const std::vector<int> pars = {10400, 10700};
  for (size_t i = 0; i < decks.size(); ++i) {
    const State s = hand::NewHand(decks[i]);
    const hand::Solution sol = hand::Solve(s);
    EXPECT_EQ(sol.par, pars[i]);
    EXPECT_EQ(Replay(s, sol.line), sol.par);
    EXPECT_EQ(hand::Solve(s).line, sol.line);
  }
}

// A search capped below what a deck needs gives up: par not known, no line, and the
// positions it remembered stay at the cap; a cap the deck stays within changes nothing.
TEST(Par, ACappedSearchLeavesTheParUnknown) {
  const std::vector<int> deck = {4,  13, 9, 8,  3, 4, 3,  11, 3,  11, 7, 9,  9,  2,  5,  11, 9, 7,
                                 2,  6,  4, 5,  3, 5, 6,  1,  10, 10, 8, 12, 13, 6,  12, 1,  1, 13,
                                 12, 1,  4, 11, 2, 5, 10, 7,  12, 13, 7, 8,  8,  10, 6,  2};
  const State s = hand::NewHand(deck);
  const hand::Solution whole = hand::Solve(s);
  ASSERT_TRUE(whole.known);
  ASSERT_GT(whole.positions, 20u);

  const hand::Solution capped = hand::Solve(s, hand::kCardsInDeck, 20);
  EXPECT_FALSE(capped.known);
  EXPECT_EQ(capped.par, 0);
  EXPECT_TRUE(capped.line.empty());
  EXPECT_LE(capped.positions, 20u);
  EXPECT_EQ(hand::Par(deck, 20), -1);

  const hand::Solution roomy = hand::Solve(s, hand::kCardsInDeck, whole.positions * 2);
  EXPECT_TRUE(roomy.known);
  EXPECT_EQ(roomy.par, whole.par);
  EXPECT_EQ(roomy.line, whole.line);
  EXPECT_EQ(hand::Par(deck), whole.par);
}

}  // namespace
