// The hand as a model: a deck dealt card by card onto the board, the walls that take only
// their court cards, the removal of number cards worth ten, the win, the block and the
// points. Moves are plain data; applying one changes the state and tells what changed, and
// never draws anything: the board screen draws from the events, the solver searches with
// them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hand {

inline constexpr int kCells = 16;
inline constexpr int kCardsInDeck = 52;
inline constexpr int kRemovalSum = 10;  // the sum a set of removed cards must make
inline constexpr int kJack = 11, kQueen = 12, kKing = 13;

// Points of a hand, in whole points.
inline constexpr int kNumberCardPoints = 100;  // a number card placed
inline constexpr int kCourtCardPoints = 500;   // a court card placed
inline constexpr int kWinBonus = 1000;         // the hand won

// One entry of the deck table.
struct Card {
  int16_t Suit = 0;    // code-page-437 glyph of the suit, 3-6
  int16_t Value = 0;   // 1 ace .. 13 king
  int16_t Colour = 0;  // foreground colour of the face
  int16_t spare = 0;
};

// The hand's state: the deck, the board, the marks and the hand's flags.
struct State {
  std::array<Card, kCardsInDeck + 1> Deck{};  // entry 0 stays empty
  std::array<int16_t, kCells + 1> Cell{};     // deck index in each cell, 0 empty
  std::array<bool, kCells + 1> Selected{};    // marked for removal
  int16_t NextCard = 1;                       // deck index of the card to place
  int16_t CardsOnBoard = 0;
  bool RemovalMode = false;  // the full board is being cleared
  int16_t SelectedSum = 0;   // sum of the marked cards' values
  bool Won = false;          // all twelve walls hold their court cards
  bool Blocked = false;      // a court card had no free wall, or a removal phase removed nothing
};

// What a caller (or the solver) does.
struct Move {
  enum class Kind : uint8_t {
    kPlace,       // put the current card into `cell`
    kMark,        // mark or unmark the number card in `cell` for removal
    kEndRemoval,  // end the removal phase and go on dealing
    kLeave,       // leave the hand (it can be taken up again)
  };
  Kind kind = Kind::kPlace;
  int cell = 0;

  static Move Place(int c) { return {Kind::kPlace, c}; }
  static Move Mark(int c) { return {Kind::kMark, c}; }
  static Move EndRemoval() { return {Kind::kEndRemoval, 0}; }
  static Move Leave() { return {Kind::kLeave, 0}; }
  bool operator==(const Move&) const = default;
};

// What a move changed, in the order it happened.
struct Event {
  enum class Kind : uint8_t {
    kCardPlaced,      // deck entry `card` now lies in `cell`
    kPoints,          // `points` were scored
    kWallsCompleted,  // the four walls of court value `value` hold their own court cards
    kRemovalEntered,  // the board is full: the removal phase starts
    kMarked,          // the card in `cell` is marked
    kUnmarked,        // the mark of `cell` is gone (unmarked, or the phase ended)
    kCardRemoved,     // the card in `cell` left the board
    kRemovalEnded,    // the removal phase is over
    kNextCard,        // deck entry `card` is the current card (53: the deck is through)
    kHandWon,         // the win bonus `points` is due
    kHandBlocked,     // the hand can go no further
    kHandLeft,        // the caller left the hand
  };
  Kind kind;
  int cell = 0;
  int card = 0;
  int value = 0;
  int points = 0;
  bool operator==(const Event&) const = default;
};

// The value of a card code 1-52 of the hands file: (code mod 13) + 1, so 13, 26, 39 and 52
// are the aces and 12, 25, 38 and 51 the kings.
inline int CodeValue(int code) {
  return code % 13 + 1;
}

// The court card a wall cell takes (13 corners, 12 top/bottom middles, 11 side middles), or
// 0 for the inner square.
int WallValue(int cell);
// Whether a card of `value` may lie in `cell`: court cards only on their own wall.
bool MayLie(int value, int cell);
// Points for placing a card of `value`.
int PlacePoints(int value);

// A new hand on an empty board with `deck` (entries 1-52) to deal.
void Start(State& s);
// Applies `m` to `s`; a move the rules refuse changes nothing and gives no events.
std::vector<Event> Apply(State& s, const Move& m);
// Whether the hand is over (won or blocked).
inline bool Over(const State& s) {
  return s.Won || s.Blocked;
}

}  // namespace hand
