// The solver: the best score a deck allows (its par) and a line of moves that scores it.
// An exact depth-first search over the hand model's rules. Positions are remembered by a
// canonical form: the cells of one kind (the inner square, the corners, the top and bottom
// middles, the side middles) are interchangeable, because the rules ask of a cell only its
// kind and whether it is empty. A removal phase is searched as the distinct boards it can
// leave behind.
#pragma once

#include <cstdint>
#include <vector>

#include "hand/model.h"

namespace hand {

struct Solution {
  int par = 0;             // the most points the position still allows
  std::vector<Move> line;  // moves from the position that score them (ending the hand)
  uint64_t positions = 0;  // distinct positions searched
};

// The best play from `from` (a position between moves: placing, or at the start of a
// removal phase with nothing marked), dealing no card past deck entry `lastCard`. For a new
// hand this is the deck's par. Deterministic: the same position always gives the same line.
Solution Solve(const State& from, int lastCard = kCardsInDeck);

// The par of a new hand dealt from `values` (deck entries 1-52 as card values 1-13).
int Par(const std::vector<int>& values);

// A new hand's state for a deck of card values 1-13 in dealing order.
State NewHand(const std::vector<int>& values);

}  // namespace hand
