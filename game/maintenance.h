// Day maintenance: at every start the tournament files are brought up to date with the
// calendar. The first run sets the tournament up, a new day is noted, a damaged hands file
// is rebuilt, and the first start in a new month closes the old one: results, bonuses,
// last month's and the all-time champion, empty day champions and new decks.
//
// Several nodes may start at once. An exclusive kernel lock on the maintenance lock file
// decides which node maintains; the kernel drops it when that node dies, so a dead node
// never blocks the others. The month's closing survives a kill at any instant: the old
// month's player records are first moved aside, every new file is written whole under a
// temporary name and renamed into place, and the champions record naming the new month is
// written last. A start that finds the closing unfinished completes it from the moved-aside
// records.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/tournament.h"
#include "records/month_close.h"
#include "records/records.h"
#include "vrl_lib/door.h"
#include "vrl_lib/helpers.h"

namespace game {

namespace slb {
inline constexpr int kPleaseWait = 34;  // shown, cleared first, while files are rebuilt
}  // namespace slb

// The maintenance lock file: its lock, not its presence, says a node is maintaining.
inline std::string LockFile(const vrl::Door& d) {
  return d.DataFile(".TMP");
}
// The closing month's player records while the month is being closed.
inline std::string ClosingPlayerFile(const vrl::Door& d) {
  return d.DataFile(".OLD");
}

// The lock file's one line, written when the file is first made.
inline constexpr const char* kLockLine = "Temp File For Multi-Node Maintenance.\r\n";
// One-second waits for another node's maintenance before giving up.
inline constexpr int kLockWaits = 15;

// The steps of a month's closing, in the order they are made lasting.
enum class RolloverStep {
  kPlayersCopied,       // the player file's records are in the closing month's file
  kPlayersMovedAside,   // the player file is gone; the closing month's file holds the month
  kResultsWritten,      // the results file lists the closed month
  kHandsShuffled,       // the new month's decks are in place
  kLateSavesDiscarded,  // a player file saved meanwhile by a caller of the old month is gone
  kCommitted,           // the champions record names the new month
  kClosingFileRemoved,  // the closing month's file is gone
};

// Called after each step of a month's closing is lasting (tests stop the closing there).
using RolloverProbe = std::function<void(RolloverStep)>;

// Closes a month on `today`: one result per player with a monthly score above 0, in file
// order, with the day-champion bonus and the days won; the month's winner (best score with
// bonus, the earlier record on equal scores) becomes last month's champion and, when
// strictly better, the all-time champion; every day entry starts again. A month without a
// player record gives "No Champ" with 0.
MonthClose CloseMonth(const ChampionsRecord& champions, const std::vector<PlayerRecord>& players,
                      const std::string& today);

// The month the player records belong to: that of the latest LastVisitDate among them up to
// `today` (as a date on the 1st), or nothing when no record holds a usable visit date. A
// visit date after today or unreadable is never taken; "NAME date" of each such record is
// added to `unusable` when given.
std::optional<vrl::DateParts> PlayersMonth(const std::vector<PlayerRecord>& players,
                                           const std::string& today,
                                           std::vector<std::string>* unusable = nullptr);

// Sets every day's champion from the players' day scores (record n at index n - 1): a
// unique best above 0 is the champion, an equal best is "Player's Tied" with the score
// kept, otherwise "Nobody Yet". A champion whose record number the entry cannot hold is
// not entered.
void SetDayChampions(ChampionsRecord& c, const std::vector<PlayerRecord>& players);

// True when the hands file holds this month's decks: one record per day of the month, each
// day's hands dealing every card once.
bool HandsFileSound(vrl::Door& d);

// Brings the tournament files up to date at the start of a run: sets TodayDay and PlayDay,
// does whatever maintenance is due and leaves the champions record in t.Champions. In
// multi-node operation a node finding another node maintaining waits up to 15 seconds and
// then ends the run with exit reason 99. A lost caller or a hang-up noticed meanwhile ends
// the run only once the maintenance is done. `afterStep` sees each step of a month's
// closing.
void DayMaintenance(vrl::Door& d, Tournament& t, const RolloverProbe& afterStep = {});

}  // namespace game
