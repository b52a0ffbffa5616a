/*
 * Turns card codes 1-52 into deck entries holding a suit glyph, a value and a colour, and draws a
 * card's face as three text lines on background colour 7. MakeCard combines SuitOf, ValueOf and
 * ColourOf, and DrawCard reads an entry of the hand's deck and uses ValueLetter for both corners.
 */
#include "game/cards.h"

#include "vrl_lib/output.h"

namespace game {

int16_t SuitOf(int code) {
  // Each run of 13 codes shares one suit code from 3 to 6: code 14 gives 13/13+3 = 4, and code 27
  // gives 26/13+3 = 5.
  return static_cast<int16_t>((code - 1) / 13 + 3);
}

int16_t ValueOf(int code) {
  return static_cast<int16_t>(hand::CodeValue(code));
}

int16_t ColourOf(int16_t suit, int graphicsMode) {
  bool red = suit == 3 || suit == 4;
  return red && graphicsMode != 2 ? 4 : 0;
}

Card MakeCard(int code, int graphicsMode) {
  Card card;
  card.Suit = SuitOf(code);
  card.Value = ValueOf(code);
  card.Colour = ColourOf(card.Suit, graphicsMode);
  return card;
}

char ValueLetter(int value) {
  switch (value) {
    case 1:
      return 'A';
    case 10:
      return 'T';
    case 11:
      return 'J';
    case 12:
      return 'Q';
    case 13:
      return 'K';
    default:
      return static_cast<char>('0' + value);
  }
}

int WallValue(int cell) {
  return hand::WallValue(cell);
}

void DrawCard(vrl::Door& d, const Hand& hand, int index, int row, int col) {
  const Card& card = hand.Deck[index];
  const std::string suit(1, static_cast<char>(card.Suit));
  const std::string letter(1, ValueLetter(card.Value));
  const std::string lines[3] = {letter + suit + "   ", "  " + suit + "  ", "   " + suit + letter};
  for (int i = 0; i < 3; ++i) {
    d.OutLine = lines[i];
    vrl::PrintAt(d, row + i, col, card.Colour, 7, 0);
  }
}

}  // namespace game
