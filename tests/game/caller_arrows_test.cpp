// A caller's cursor keys on the board: the escape sequences of the caller's terminal move
// the cursor as the local arrow keys do, and their letters never reach the board's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board.h"
#include "tests/game/board_door.h"

namespace {

using boardtest::BoardDoor;
using boardtest::Code;
using boardtest::Deck;
using boardtest::Step;

const std::string kEsc = "\x1b";

TEST(CallerArrows, MoveTheCursorAndLeaveTheColoursAlone) {
  BoardDoor t;
  t.SetDecks({{1, Deck({Code(2, 'H')})}});
  const game::Hand& h = t.play.hand;
  // Expects the cursor at `cell` on the caller's screen, the colour mode untouched.
  auto at = [&](int cell) {
    return [&t, &h, cell] {
      EXPECT_EQ(h.CursorCell, cell);
      EXPECT_EQ(t.caller.Text(game::CursorRowOf(cell), game::CursorColOf(cell), 1), "\xFE");
      EXPECT_EQ(t.door.GraphicsMode, 1) << "the A of an Up arrow toggled the colours";
      EXPECT_EQ(h.Deck[1].Colour, 4);
    };
  };
  std::vector<Step> steps = {{"", at(1)},           {kEsc + "[A", at(13)},
                             {kEsc + "OD", at(16)}, {kEsc + "[B", at(4)},
                             {kEsc + "[C", at(1)},  {kEsc + "OA" + kEsc + "OC", at(14)},
                             {kEsc, at(14)}};

  EXPECT_EQ(t.Run(steps), std::nullopt);
}

TEST(CallerArrows, EscapeThenALetterTypedLaterIsTheLettersCommand) {
  BoardDoor t;
  std::vector<Step> steps = {
      {kEsc, [&] { EXPECT_EQ(t.door.GraphicsMode, 1); }},
      {"A", [&] { EXPECT_EQ(t.door.GraphicsMode, 2) << "a plain A toggles the colours"; }}};
  EXPECT_EQ(t.Run(steps), std::nullopt);
}

}  // namespace
