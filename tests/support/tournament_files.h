// Tournament files for the maintenance and screen tests: player, champions, hands and
// results files written into and read from a door's data directory, and a screen library
// whose entries leave a "{n}" token where they are shown.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "records/records.h"
#include "tests/support/test_door.h"

namespace tourtest {

// The token screen-library entry `entry` leaves on the screen.
std::string Token(int entry);

// Writes the test library: entries 19, 26, 30, 31, 32, 34, 37, 38 and 54 show their tokens.
void WriteTokenLibrary(const cwtest::TempDir& dir);

// A player record with a name and a monthly score (points), hands of 3 a day.
game::PlayerRecord Player(const std::string& name, int64_t monthPoints);

// The player file of `players`, in order.
void WritePlayers(const std::filesystem::path& dir, const std::vector<game::PlayerRecord>& players);
// The results file of `results`, in order.
void WriteResults(const std::filesystem::path& dir, const std::vector<game::ResultRecord>& results);
// The champions file with its one record.
void WriteChampions(const std::filesystem::path& dir, const game::ChampionsRecord& champions);
// A sound hands file of `days` days.
void WriteHands(const std::filesystem::path& dir, int days);
// Hands-file bytes of `days` days whose every hand deals the twelve court cards first in
// the order of their walls (par 7,000), except hand 1 of `blockDay`, which deals the sixteen
// sixes to nines first (no set worth ten: par 1,600).
std::string ParHands(int days, int blockDay = 0);

// The bytes of a file ("" when it is missing).
std::string ReadFile(const std::filesystem::path& dir, const std::string& name);
// The champions file's record.
game::ChampionsRecord StoredChampions(const std::filesystem::path& dir);
// The results file's records.
std::vector<game::ResultRecord> StoredResults(const std::filesystem::path& dir);
// True when the hands file holds sound decks for exactly `days` days.
bool HandsSound(const std::filesystem::path& dir, int days);

}  // namespace tourtest
