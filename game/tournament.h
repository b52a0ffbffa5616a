// The tournament as one caller's run sees it: the caller's player record, the day being
// played, the champions record, and the operations on the player and champions files.
#pragma once

#include <cstdint>
#include <string>

#include "game/records.h"
#include "vrl_lib/currency.h"
#include "vrl_lib/door.h"

namespace game {

// Hands a player can ever have on one day.
inline constexpr int kMaxHandsPerDay = 10;
// The bonus for each day a player is the day's champion.
inline constexpr Currency kDayChampionBonus = Currency::FromRaw(5000 * Currency::kScale);

// Texts the champions file shows for days without a single champion.
inline constexpr const char* kNobodyYet = "Nobody Yet";
inline constexpr const char* kPlayersTied = "Player's Tied";

// The tournament state of a run, owned by the game for the whole run.
struct Tournament {
  PlayerRecord Player;         // the caller's record in memory
  int PlayerRecordNumber = 0;  // its record number; 0 while the caller has no stored record
  int TodayDay = 0;            // today's day of the month
  int PlayDay = 0;             // the day whose hands are played: today or a missed day
  bool MayPlay = false;        // the caller may still deal hands on the current day
  int DaysMissed = 0;          // days 1..TodayDay not opened by the caller
  int DaysAhead = 0;           // days after TodayDay in this month not opened by the caller
  Currency BonusSoFar;         // the bonus for the days of this month the caller holds
  int HandsPerDay = 3;         // configured hands per day, 1-5
  ChampionsRecord Champions;   // the champions record as last read or written by this run
  bool ChampionDue = false;    // PlayDay's score changed since the champions file last saw it
};

// Data-file names of the tournament.
inline std::string PlayerFile(const vrl::Door& d) {
  return d.DataFile(".DAT");
}
inline std::string HandsFile(const vrl::Door& d) {
  return d.DataFile(".HND");
}
inline std::string ChampionsFile(const vrl::Door& d) {
  return d.DataFile(".CHP");
}
inline std::string ResultsFile(const vrl::Door& d) {
  return d.DataFile(".RES");
}

// The form in which names are compared: blanks trimmed, cut to the stored 30 characters,
// trimmed again, folded to upper case. A caller's name and the record written for it give
// the same key, however long the name.
std::string NameKey(const std::string& name);

// A fresh record for a player who has none yet: the trimmed name cut to 30, every day
// allowing `handsPerDay` hands, everything else zero, the visit date blank.
PlayerRecord NewPlayerRecord(const std::string& userName, int handsPerDay);

// Finds the caller's record in the player file (read only, creates nothing) and makes it the
// current record; a caller without one gets a fresh record and number 0, not stored yet.
void FindPlayer(vrl::Door& d, Tournament& t);
// Opens PlayDay for play: the first visit of the day is counted and stored (a new player's
// record is appended), then MayPlay, DaysMissed, DaysAhead and BonusSoFar are worked out.
void OpenPlayDay(vrl::Door& d, Tournament& t);
// Writes the current record back to its record number; nothing while it has none.
void SavePlayer(vrl::Door& d, Tournament& t);
// Compares the caller's score of PlayDay and monthly score with the champions file and
// records a new day champion, a tie or a new all-time champion, in one locked
// read-compare-write. The record read and written becomes the one held in memory.
void UpdateDayChampion(vrl::Door& d, Tournament& t);
// Brings the champions file up to date with the caller's scores when the run scored on
// PlayDay since the last update (a run ending at a hand's prompt never reaches "Q").
void UpdateDayChampionIfDue(vrl::Door& d, Tournament& t);

// True when a player record number can be stored as a day's champion (the entry is 16 bits).
inline bool FitsDayChampRecord(int recordNumber) {
  return recordNumber >= 1 && recordNumber <= INT16_MAX;
}

// The bonus a record number earns from the day champions of a champions record (a tied day,
// record 0, counts for nobody).
Currency ChampionBonus(const ChampionsRecord& champions, int recordNumber);
// Leaves no champion on any day of the month ("Nobody Yet", no record, no score) and marks
// the record as brought up to day `today` of the month.
void ClearDayChampions(ChampionsRecord& c, int today);
// The champions record of a tournament set up today.
ChampionsRecord NewChampionsRecord(vrl::Door& d);
// Reads the champions record (shared, creates nothing; a missing file reads as zeros).
ChampionsRecord ReadChampions(vrl::Door& d);
// Writes the champions record (exclusive in multi-node operation).
void WriteChampions(vrl::Door& d, const ChampionsRecord& champions);

}  // namespace game
