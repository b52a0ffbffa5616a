// The solver: the best score a deck allows (its par) and a line of moves that scores it.
// An exact search over the hand model's rules. A hand scores the cards it places, so the
// best line is the one that gets furthest; a relaxed hand that knows the values on the board
// but not where each lies gives a bound that is nearly always the par itself, and the
// search looks for a line that reaches it, leaving out every position whose bound falls
// short (and aiming lower when none does). Positions are remembered by a canonical form:
// the cells of one kind (the inner square, the corners, the top and bottom middles, the
// side middles) are interchangeable, because the rules ask of a cell only its kind and
// whether it is empty. A removal phase is searched as the distinct boards it can leave.
#pragma once

#include <cstdint>
#include <vector>

#include "hand/model.h"

namespace hand {

struct Solution {
  int par = 0;             // the most points the position still allows
  std::vector<Move> line;  // moves from the position that score them (ending the hand)
  uint64_t positions = 0;  // positions looked at (what the cap counts)
  bool known = true;       // false: the search reached its cap and gave up (par and line empty)
};

// A cap on the positions one hand's search may look at (about half a microsecond each on
// the machines the tests run on, so some ten seconds): past it, or past 4 million positions
// remembered (16 bytes each, the table kept at most half full), the par is left unknown
// rather than the machine kept busy. The hardest of 40,000 shuffled decks looked at fewer
// than 9 million.
inline constexpr uint64_t kDefaultMaxPositions = 20'000'000;

// The best play from `from` (a position between moves: placing, or at the start of a
// removal phase with nothing marked), dealing no card past deck entry `lastCard`. For a new
// hand this is the deck's par. Deterministic: the same position always gives the same line.
// With `maxPositions` (0: no cap) the search gives up past that many positions.
Solution Solve(const State& from, int lastCard = kCardsInDeck, uint64_t maxPositions = 0);

// The par of a new hand dealt from `values` (deck entries 1-52 as card values 1-13), or -1
// when its search reached `maxPositions` positions.
int Par(const std::vector<int>& values, uint64_t maxPositions = kDefaultMaxPositions);

// A new hand's state for a deck of card values 1-13 in dealing order.
State NewHand(const std::vector<int>& values);

}  // namespace hand
