// A crafted month for the data editor's tests: a data directory with a configuration, a
// player file and a champions file, and the ways to read them back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/tournament_edits.h"
#include "platform/files.h"
#include "records/records.h"
#include "records/tournament_data.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"

namespace edittest {

inline constexpr const char* kToday = "06-15-2026";

// A month of three players in a directory of its own: ANN (record 1), BOB (2), CY (3);
// BOB holds day 3 (800, ANN and CY scored 500), day 4 (900 over ANN's 700) and day 5 (his
// alone); day 6 is a tie of ANN and CY at 300.
class EditFixture : public ::testing::Test {
 protected:
  EditFixture() : files(dir.path()) {
    dir.Write("CRTWALLS.CFG",
              "BBS\r\nSYSOP\r\nY\r\nNOLOG\r\nWildcat\r\nDOOR.SYS\r\n\r\n\r\n\r\n"
              "\r\n\r\n3\r\n2\r\n31\r\n");
    players = {tourtest::Player("Ann", 1200), tourtest::Player("Bob", 2200),
               tourtest::Player("Cy", 800)};
    SetDay(0, 3, 500);
    SetDay(1, 3, 800);
    SetDay(2, 3, 500);
    SetDay(0, 4, 700);
    SetDay(1, 4, 900);
    SetDay(1, 5, 500);
    SetDay(0, 6, 300);
    SetDay(2, 6, 300);
    champions = game::NewChampionsRecord(kToday);
    Champion(3, 2, "Bob", 800);
    Champion(4, 2, "Bob", 900);
    Champion(5, 2, "Bob", 500);
    Champion(6, 0, game::kPlayersTied, 300);
    Store();
  }

  // Gives player `index` (0-based) a day score.
  void SetDay(size_t index, int day, int64_t points) {
    players[index].DayScore[day] = game::Currency::Points(points);
  }
  // Enters a day's champion in the champions record.
  void Champion(int day, int record, const std::string& name, int64_t points) {
    champions.DayChampRecord[day] = static_cast<int16_t>(record);
    champions.DayChampName[day] = game::FixedText(name, game::ChampionsRecord::kNameWidth);
    champions.DayChampScore[day] = game::Currency::Points(points);
  }
  // Writes the player and champions files.
  void Store() const {
    tourtest::WritePlayers(dir.path(), players);
    tourtest::WriteChampions(dir.path(), champions);
  }

  // The context of an edit made today.
  edit::EditContext Context() const { return edit::EditContext{files, kToday}; }
  // Record n as the editor shows it (its stored bytes).
  platform::Bytes Shown(int n) const {
    return edit::ReadTournament(files).stored.at(static_cast<size_t>(n - 1));
  }
  // The player file as stored.
  std::string PlayerFile() const { return dir.Read("CRTWALLS.DAT"); }
  // The champions file as stored.
  std::string ChampionsFile() const { return dir.Read("CRTWALLS.CHP"); }
  // Record n of the player file as stored now.
  game::PlayerRecord Stored(int n) const { return edit::ReadTournament(files).players.at(n - 1); }
  // The stored champions record.
  game::ChampionsRecord StoredChampions() const { return tourtest::StoredChampions(dir.path()); }

  cwtest::TempDir dir;
  platform::Files files;
  std::vector<game::PlayerRecord> players;
  game::ChampionsRecord champions;
};

}  // namespace edittest
