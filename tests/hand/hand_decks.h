// Decks of card values for the hand model's and the solver's tests.
#pragma once

#include <algorithm>
#include <vector>

#include "hand/model.h"

namespace handtest {

// A whole deck of values: `first` in dealing order, then the rest of a real deck ascending.
inline std::vector<int> Deck(const std::vector<int>& first) {
  std::vector<int> left(14, 4);
  for (int v : first) --left[v];
  std::vector<int> deck = first;
  for (int v = 1; v <= 13; ++v) deck.insert(deck.end(), std::max(left[v], 0), v);
  deck.resize(hand::kCardsInDeck);
  return deck;
}

}  // namespace handtest
