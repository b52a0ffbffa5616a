// Cards, the deck of the hand being played, the board and its walls, and card faces.
#pragma once

#include <array>
#include <cstdint>

#include "hand/model.h"

namespace vrl {
class Door;
}

namespace game {

// One entry of the deck table.
using Card = hand::Card;

inline constexpr int kCells = hand::kCells;
inline constexpr int kCardsInDeck = hand::kCardsInDeck;

// Suit glyph of a card code 1-52 (hearts 3, diamonds 4, clubs 5, spades 6).
int16_t SuitOf(int code);
// Value of a card code: (code mod 13) + 1, so 13, 26, 39, 52 are aces.
int16_t ValueOf(int code);
// Face colour: red (4) for hearts and diamonds unless the caller's terminal is monochrome.
int16_t ColourOf(int16_t suit, int graphicsMode);
// Builds a deck entry from a card code.
Card MakeCard(int code, int graphicsMode);
// The value letter: A, 2-9, T, J, Q, K.
char ValueLetter(int value);

// Court card a wall cell takes (13 corners, 12 top/bottom middles, 11 side middles),
// or 0 for the inner square.
int WallValue(int cell);

// Screen geometry of cell i (1-16).
inline int FaceRow(int cell) {
  return 6 + 4 * ((cell - 1) / 4);
}
inline int FaceCol(int cell) {
  return 45 + 8 * ((cell - 1) % 4);
}
inline int CursorRowOf(int cell) {
  return 7 + 4 * ((cell - 1) / 4);
}
inline int CursorColOf(int cell) {
  return 44 + 8 * ((cell - 1) % 4);
}
inline int MarkRow(int cell) {
  return 8 + 4 * ((cell - 1) / 4);
}
inline int MarkCol(int cell) {
  return 46 + 8 * ((cell - 1) % 4);
}
inline constexpr int kCurrentCardRow = 20, kCurrentCardCol = 21;

// The hand being played: the model's deck, board and hand globals, and the cursor.
struct Hand : hand::State {
  int16_t CursorCell = 1;
  int16_t CursorRow = 7, CursorCol = 44;
};

// Draws the face of deck entry `index` with its top-left corner at (row, col).
void DrawCard(vrl::Door& d, const Hand& hand, int index, int row, int col);

}  // namespace game
