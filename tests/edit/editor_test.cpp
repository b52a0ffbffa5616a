// The editor on the sysop's keyboard, in process: a search, a day's hands changed through
// the card with confirmation, a refused rename with its message, and what is on the screen.
#include "edit/editor.h"

#include <gtest/gtest.h>

#include "tests/edit/edit_fixture.h"
#include "tests/setup/setup_fixture.h"

namespace {

using setuptest::kEnter;
using setuptest::kEsc;

// The editor over the seams, on the fixture's month (the virtual clock starts on its day).
class EditorKeys : public edittest::EditFixture {
 protected:
  EditorKeys() : clock(keys), io{console, keys, clock, files} {}

  // Runs the editor; false when it still waited for a key at the script's end.
  bool Run() {
    try {
      edit::RunEditor(io, config);
      return true;
    } catch (const setuptest::OutOfKeys&) {
      return false;
    }
  }
  // The whole screen as text.
  std::string Screen() const {
    std::string text;
    for (int r = 1; r <= platform::kRows; ++r) text += console.screen().RowText(r) + "\n";
    return text;
  }

  setuptest::SysopKeyboard keys;
  setuptest::SysopClock clock;
  platform::Console console;
  setup::SetupIo io;
  config::DoorConfig config;
};

TEST_F(EditorKeys, ListsTheStandingsAndLeavesWithEsc) {
  keys.Press(kEsc);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Screen().find("Court Walls"), 5u) << Screen();
  EXPECT_NE(Screen().find("   1  Bob "), std::string::npos) << "BOB leads with his bonus";
  EXPECT_NE(Screen().find("   2  Ann "), std::string::npos);
  EXPECT_NE(Screen().find("Players 1-3 of 3"), std::string::npos);
}

TEST_F(EditorKeys, FindsAPlayerAndChangesTheHandsOfADay) {
  keys.Type("S").Type("cy").Press(kEnter);  // search
  keys.Press(kEnter);                       // CY's card
  keys.Type("H").Retype("6").Press(kEnter).Retype("7").Press(kEnter);
  keys.Type("Y");  // confirmed
  keys.Type(" ");  // the message read
  ASSERT_FALSE(Run()) << "waits on the card";
  EXPECT_EQ(Stored(3).HandsAllowed[6], 7);
  EXPECT_EQ(Stored(3).HandsAllowed[5], 3);
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Name  Cy"), std::string::npos) << screen;
  // Day 6 in the first column of the card: score 300, none dealt, 7 allowed.
  EXPECT_EQ(console.screen().RowText(10).substr(1, 23), "  6        300    0   7");
}

TEST_F(EditorKeys, ARefusedEditSaysWhyAndWritesNothing) {
  const std::string before = PlayerFile();
  keys.Press(kEnter);  // BOB's card
  keys.Type("N").Retype("ann").Press(kEnter).Type("Y");
  ASSERT_FALSE(Run());
  EXPECT_NE(Screen().find("Record 1 already has that name."), std::string::npos) << Screen();
  EXPECT_EQ(PlayerFile(), before);

  keys.Press(kEnter).Type("H").Retype("15").Press(kEnter).Retype("11").Press(kEnter).Type("Y");
  ASSERT_FALSE(Run());
  EXPECT_NE(Screen().find("A day allows at most 10 hands."), std::string::npos) << Screen();
  EXPECT_EQ(PlayerFile(), before);
}

}  // namespace
