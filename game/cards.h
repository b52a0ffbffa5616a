// Cards, the deck of the hand being played, the board and its walls, and card faces.
#pragma once

#include <array>
#include <cstdint>

namespace vrl {
class Door;
}

namespace game {

// One entry of the deck table.
struct Card {
  int16_t Suit = 0;    // code-page-437 glyph of the suit, 3-6
  int16_t Value = 0;   // 1 ace .. 13 king
  int16_t Colour = 0;  // foreground colour of the face
  int16_t spare = 0;
};

inline constexpr int kCells = 16;
inline constexpr int kCardsInDeck = 52;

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

// The hand being played: deck, board and the hand globals.
struct Hand {
  std::array<Card, kCardsInDeck + 1> Deck{};  // entry 0 stays empty
  std::array<int16_t, kCells + 1> Cell{};     // deck index in each cell, 0 empty
  std::array<bool, kCells + 1> Selected{};    // marked for removal
  int16_t NextCard = 1;
  int16_t CardsOnBoard = 0;
  bool RemovalMode = false;
  int16_t SelectedSum = 0;
  int16_t CursorCell = 1;
  int16_t CursorRow = 7, CursorCol = 44;
};

// Draws the face of deck entry `index` with its top-left corner at (row, col).
void DrawCard(vrl::Door& d, const Hand& hand, int index, int row, int col);

}  // namespace game
