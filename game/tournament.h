// The tournament as one caller's run sees it: the caller's player record, the day being
// played, the champions record, and the operations on the player and champions files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "records/currency.h"
#include "records/records.h"
#include "records/tournament_data.h"
#include "vrl_lib/door.h"

namespace game {

struct Tournament;

// Where a league of boards plugs into the tournament; an empty hook leaves the board's own
// tournament exactly as it is.
struct TournamentHooks {
  // Where this month's decks draw their positions (the same on every member board); empty
  // hook or empty source: the system's generator.
  std::function<std::function<int(int)>(vrl::Door&)> deckDraws;
  // Runs in the closing once the caller's record and the bulletins are written.
  std::function<void(vrl::Door&, Tournament&)> recordsSaved;
};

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
  TournamentHooks hooks;       // a league's, when the board is in one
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
// read-compare-write. The record read and written becomes the one held in memory. Nothing
// is written over a file without a whole record (the error file says so), nor into a month
// that another node's start has closed since this run began (the log says so).
void UpdateDayChampion(vrl::Door& d, Tournament& t);
// True when `stored` belongs to another month than the champions record the run started
// with: another node has closed the run's month. False while the run knows no month.
bool MonthClosed(const Tournament& t, const ChampionsRecord& stored);
// MonthClosed for the champions file as it stands (false when it holds no whole record).
bool MonthClosedSinceStart(vrl::Door& d, const Tournament& t);
// Brings the champions file up to date with the caller's scores when the run scored on
// PlayDay since the last update (a run ending at a hand's prompt never reaches "Q").
void UpdateDayChampionIfDue(vrl::Door& d, Tournament& t);

// The champions record of a tournament set up today (the door clock's date).
ChampionsRecord NewChampionsRecord(vrl::Door& d);
// Reads the champions record (shared, creates nothing; a missing file reads as zeros).
ChampionsRecord ReadChampions(vrl::Door& d);
// Writes the champions record (exclusive in multi-node operation).
void WriteChampions(vrl::Door& d, const ChampionsRecord& champions);

}  // namespace game
