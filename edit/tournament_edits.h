// The data editor's work on the tournament files: reading them for a view (never writing),
// and the edits, each one a short locked read-compare-write that keeps the files as the
// game's own rules leave them.
//
// Every edit takes the maintenance lock first (refused while a node maintains the files),
// then the exclusive lock of each file it changes, only around the write; it reads the
// record again and writes nothing when a caller changed it since it was shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/files.h"
#include "records/records.h"

namespace edit {

// The base name of every data file, as in the game.
inline constexpr const char* kFileBase = "CRTWALLS";

// A data file's name: the file base and an extension (".DAT").
inline std::string DataFile(const char* extension) {
  return std::string(kFileBase) + extension;
}

// A record file whose size is not what its records make: reported, never rewritten by a view.
struct FileProblem {
  std::string name;   // the file's name
  uint64_t size = 0;  // its size in bytes
  std::string what;   // what is wrong with it
};

// The tournament files as they stood when read.
struct TournamentView {
  std::vector<game::PlayerRecord> players;  // record n at index n - 1, vacant ones included
  std::vector<platform::Bytes> stored;      // the same records as stored, to compare on write
  bool hasChampions = false;                // the champions file holds a whole record
  game::ChampionsRecord champions;
  platform::Bytes storedChampions;
  bool hasResults = false;  // last month's results file is there
  std::vector<game::ResultRecord> results;
  std::vector<FileProblem> problems;  // damaged or short files
};

// Reads the player, champions and results files under shared locks; creates nothing.
// Whole records are read; a file with a cut-short record or a short champions record is
// listed in `problems`.
TournamentView ReadTournament(const platform::Files& files);

// How an edit ended.
enum class Outcome {
  kDone,         // written
  kChanged,      // a caller changed the record since it was shown: nothing written
  kRefused,      // the edit would leave an invalid record: nothing written
  kBusy,         // a node holds a file the edit writes: nothing written, try again
  kMaintenance,  // a node is maintaining the files (or the month is to be closed)
};

// An edit's outcome and the line the editor shows for it.
struct EditResult {
  Outcome outcome = Outcome::kDone;
  std::string message;
};

// What every edit needs: the data directory and today's date (mm-dd-yyyy), and where it is
// known, the node on which a caller of a name (as stored) is in the door now.
struct EditContext {
  const platform::Files& files;
  std::string today;
  std::function<std::optional<int>(const std::string& name)> nodeOf = nullptr;
};

// Why a name cannot be a player's name, or nothing when it can: it must hold a character
// that is not a blank, no control characters, and at most 30 characters once trimmed.
std::optional<std::string> NameProblem(const std::string& name);

// Renames player `number` (shown as `shown`): the name rules above, no other player with
// the same name; the day champions held by the record take the new name.
EditResult RenamePlayer(const EditContext& c, int number, const platform::Bytes& shown,
                        const std::string& newName);
// Sets the hands player `number` may deal on `day` (1 to the days of the month): at most
// 10, and never fewer than the hands already dealt that day.
EditResult SetHandsAllowed(const EditContext& c, int number, const platform::Bytes& shown, int day,
                           int allowed);
// Removes player `number` from the month: the record becomes vacant in its place, and the
// days it held or shared as champion are worked out again from the other records.
EditResult RemovePlayer(const EditContext& c, int number, const platform::Bytes& shown);
// Makes "Nobody" with 0 points the all-time champion, as of today; `shown` is the champions
// record as shown.
EditResult ResetAllTimeChampion(const EditContext& c, const platform::Bytes& shown);
// Rewrites both bulletin files now from the player and champions files, as a game run's end
// does; nothing when the configuration names no bulletins.
EditResult RewriteBulletins(const EditContext& c, const config::DoorConfig& config);

}  // namespace edit
