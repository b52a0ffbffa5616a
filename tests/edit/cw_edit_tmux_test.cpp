// The real cw_edit on a real terminal, started as the sysop starts it: "crtwalls EDIT" in a
// data directory prepared by the play command's script, inside a private tmux server. The
// sysop opens a player's card, renames the player and leaves; the player file and the
// champions file are then checked byte by byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "records/records.h"
#include "records/text.h"
#include "records/tournament_data.h"
#include "tests/support/test_door.h"
#include "tests/support/tmux_session.h"
#include "tests/support/tournament_files.h"

namespace {

namespace fs = std::filesystem;

TEST(CwEditInTmux, CrtwallsEditRenamesAPlayerAndTheDayHeHolds) {
  if (!cwtest::OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const fs::path build(CW_BINARY_DIR);
  ASSERT_TRUE(fs::exists(build / "edit" / "cw_edit"));
  cwtest::TempDir dir;
  const std::string script = (fs::path(CW_SOURCE_DIR) / "scripts" / "prepare-data.sh").string();
  ASSERT_EQ(cwtest::RunCommand({"bash", script, build.string(), dir.path().string()}).status, 0);
  ASSERT_TRUE(fs::exists(dir.path() / "cw_edit")) << "the data directory links the editor";

  // This month: ANN with 1,200 and BOB with 2,500, who holds today.
  platform::SystemClock clock;
  const std::string date = clock.Date();
  const int today = game::ParseDate(date).day;
  game::PlayerRecord ann = tourtest::Player("ANN", 1200);
  game::PlayerRecord bob = tourtest::Player("BOB", 2500);
  bob.LastVisitDate = date;
  bob.DayScore[today] = game::Currency::Points(700);
  tourtest::WritePlayers(dir.path(), {ann, bob});
  game::ChampionsRecord champions = game::NewChampionsRecord(date);
  champions.DayChampRecord[today] = 2;
  champions.DayChampName[today] = game::FixedText("BOB", 30);
  champions.DayChampScore[today] = game::Currency::Points(700);
  tourtest::WriteChampions(dir.path(), champions);
  const std::string players = dir.Read("CRTWALLS.DAT");
  const std::string champs = dir.Read("CRTWALLS.CHP");

  cwtest::TmuxSession tmux(dir.path(), {(build / "game" / "crtwalls").string(), "EDIT"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("this month's players")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("2,500")) << tmux.Screen();
  tmux.Press("Enter");  // BOB leads the standings and is chosen
  ASSERT_TRUE(tmux.WaitFor("a player's card")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Last visit " + date + "  Record 2")) << tmux.Screen();
  tmux.Type("n");
  ASSERT_TRUE(tmux.WaitFor("The new name")) << tmux.Screen();
  tmux.Press("M-c");
  tmux.Type("Robert Q. Smith");
  tmux.Press("Enter");
  ASSERT_TRUE(tmux.WaitFor("Rename \"BOB\" to \"ROBERT Q. SMITH\"?")) << tmux.Screen();
  tmux.Type("y");
  ASSERT_TRUE(tmux.WaitFor("Renamed.")) << tmux.Screen();
  tmux.Press("Space");
  ASSERT_TRUE(tmux.WaitFor("Name  ROBERT Q. SMITH")) << tmux.Screen();
  tmux.Press("Escape");
  ASSERT_TRUE(tmux.WaitFor("this month's players")) << tmux.Screen();
  // The champions' columns stand apart, today's champion under the new name.
  tmux.Type("c");
  ASSERT_TRUE(tmux.WaitFor("Day Champion        Score Day Champion")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("ROBERT Q. SMI")) << tmux.Screen();
  tmux.Press("Escape");
  ASSERT_TRUE(tmux.WaitFor("this month's players")) << tmux.Screen();
  tmux.Press("Escape");
  ASSERT_TRUE(tmux.WaitForExit()) << "the game ends when the editor returns\n" << tmux.Screen();

  std::string expected = players;
  expected.replace(504, 30, game::FixedText("ROBERT Q. SMITH", 30));
  EXPECT_EQ(dir.Read("CRTWALLS.DAT"), expected) << "only record 2's name changed";
  std::string expectedChamps = champs;
  expectedChamps.replace(164 + 30 * static_cast<size_t>(today), 30,
                         game::FixedText("ROBERT Q. SMITH", 30));
  EXPECT_EQ(dir.Read("CRTWALLS.CHP"), expectedChamps) << "today's champion name followed";
}

}  // namespace
