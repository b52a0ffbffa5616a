// Card codes and card faces on both screens.
#include "game/cards.h"

#include <gtest/gtest.h>

#include "tests/support/test_door.h"

namespace {

// One row of the decoding table: a card code and the suit and value it must decode to.
struct CodeCase {
  int code;
  int suit;
  int value;
};

TEST(Cards, CodesDecodeToSuitAndValue) {
  // The rows show thirteen codes to a suit starting at suit 3, with values rising from 2 and each
  // suit's thirteenth code being the ace (value 1). So code 23 is the tenth code of suit 4, value
  // 11.
  const CodeCase cases[] = {
      {1, 3, 2},  {12, 3, 13}, {13, 3, 1},  {14, 4, 2},  {26, 4, 1}, {27, 5, 2}, {38, 5, 13},
      {39, 5, 1}, {40, 6, 2},  {50, 6, 12}, {51, 6, 13}, {52, 6, 1}, {9, 3, 10}, {23, 4, 11},
  };
  for (const CodeCase& c : cases) {
    game::Card card = game::MakeCard(c.code, 1);
    EXPECT_EQ(card.Suit, c.suit) << "code " << c.code;
    EXPECT_EQ(card.Value, c.value) << "code " << c.code;
    EXPECT_EQ(card.spare, 0);
  }
}

// In these cases only suits 3 and 4 come out red (4), and only while the second argument is not 2.
TEST(Cards, RedSuitsTurnBlackOnAMonochromeTerminal) {
  EXPECT_EQ(game::MakeCard(1, 1).Colour, 4);
  EXPECT_EQ(game::MakeCard(20, 0).Colour, 4);
  EXPECT_EQ(game::MakeCard(20, 2).Colour, 0);
  EXPECT_EQ(game::MakeCard(30, 1).Colour, 0);
  EXPECT_EQ(game::MakeCard(45, 2).Colour, 0);
}

TEST(Cards, WallsTakeTheirCourtCard) {
  // Index 0 is unused. The corners 1, 4, 13 and 16 take 13, cells 2, 3, 14 and 15 take 12, cells
  // 5, 8, 9 and 12 take 11, and the four middle cells take none.
  const int expected[17] = {0, 13, 12, 12, 13, 11, 0, 0, 11, 11, 0, 0, 11, 13, 12, 12, 13};
  for (int cell = 1; cell <= 16; ++cell) EXPECT_EQ(game::WallValue(cell), expected[cell]);
}

TEST(Cards, GeometryOfTheCorners) {
  // The faces of cells 1 and 16 lie 12 rows and 24 columns apart: three steps of 4 rows and 8
  // columns.
  EXPECT_EQ(game::FaceRow(1), 6);
  EXPECT_EQ(game::FaceCol(1), 45);
  EXPECT_EQ(game::FaceRow(16), 18);
  EXPECT_EQ(game::FaceCol(16), 69);
  EXPECT_EQ(game::CursorRowOf(16), 19);
  EXPECT_EQ(game::CursorColOf(16), 68);
  EXPECT_EQ(game::MarkRow(6), 12);
  EXPECT_EQ(game::MarkCol(6), 54);
}

TEST(DrawCard, DrawsTheFaceOnBothScreens) {
  cwtest::TestDoor t;
  game::Hand hand;
  hand.Deck[1] = game::MakeCard(9, 1);   // ten of hearts
  hand.Deck[2] = game::MakeCard(52, 1);  // ace of spades
  game::DrawCard(t.door, hand, 1, 6, 45);
  game::DrawCard(t.door, hand, 2, 20, 21);
  t.Sent();

  const std::string ten[3] = {"T\x03   ", "  \x03  ",
                              "   \x03"
                              "T"};
  // The closing letter is a separate literal because A is a hex digit, and "\x06A" would be read
  // as a single escape.
  const std::string ace[3] = {"A\x06   ", "  \x06  ",
                              "   \x06"
                              "A"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cwtest::ConsoleText(t.console, 6 + i, 45, 5), ten[i]);
    EXPECT_EQ(t.caller.Text(6 + i, 45, 5), ten[i]);
    EXPECT_EQ(t.caller.Text(20 + i, 21, 5), ace[i]);
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(t.caller.Fg(6 + i, 45 + c), 4);
      EXPECT_EQ(t.caller.Bg(6 + i, 45 + c), 7);
      EXPECT_EQ(t.console.screen().Bg(6 + i, 45 + c), 7);
      EXPECT_EQ(t.caller.Fg(20 + i, 21 + c), 0);
    }
  }
  EXPECT_EQ(t.caller.Text(5, 45, 5), "     ") << "nothing outside the face";
  EXPECT_EQ(t.caller.Text(6, 50, 1), " ");
}

TEST(DrawCard, ValueLetters) {
  const char* letters = "?A23456789TJQK";
  for (int v = 1; v <= 13; ++v) EXPECT_EQ(game::ValueLetter(v), letters[v]);
}

}  // namespace
