// A caller's cursor keys on the board: the escape sequences of the caller's terminal move
// the cursor as the local arrow keys do, and their letters never reach the board's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board.h"
#include "game/main_flow.h"
#include "tests/game/board_door.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"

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

TEST(CallerArrows, DoNothingOnTheMainMenu) {
  cwtest::TestDoor t;
  cwtest::StartInput(t);
  std::vector<std::string> entries(25, "");
  entries[24] = "[main menu]";
  cwtest::WriteLibrary(t.dir, entries);
  game::MainFlow f;
  t.clock.After(1, [&] { t.line.Type(kEsc + "[A" + kEsc + "OA" + kEsc + "[B" + "1"); });
  game::MainMenu(t.door, f);
  EXPECT_EQ(t.door.GraphicsMode, 1) << "the A of an Up arrow switched to monochrome";
  const std::string sent = t.Sent();
  EXPECT_EQ(sent.find("[main menu]"), sent.rfind("[main menu]")) << "the menu was drawn again";
}

}  // namespace
