// The tournament's rules over its records, shared by the game, the data editor and the
// exports: the data-file names, name keys, fresh and vacant player records, the day-champion
// bonus, the champions record's day entries and the month's standings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/currency.h"
#include "records/ranking.h"
#include "records/records.h"

namespace game {

// Data-file extensions, appended to the file base ("CRTWALLS").
inline constexpr const char* kPlayerExt = ".DAT";
inline constexpr const char* kHandsExt = ".HND";
inline constexpr const char* kChampionsExt = ".CHP";
inline constexpr const char* kResultsExt = ".RES";
inline constexpr const char* kLockExt = ".TMP";
inline constexpr const char* kClosingExt = ".OLD";

// Hands a player can ever have on one day.
inline constexpr int kMaxHandsPerDay = 10;
// The bonus for each day a player is the day's champion.
inline constexpr Currency kDayChampionBonus = Currency::FromRaw(5000 * Currency::kScale);

// Texts the champions file shows for days without a single champion, and the champions of
// a tournament just set up.
inline constexpr const char* kNobodyYet = "Nobody Yet";
inline constexpr const char* kPlayersTied = "Player's Tied";
inline constexpr const char* kNoChamp = "No Champ";
inline constexpr const char* kNobody = "Nobody";

// The form in which names are compared: blanks trimmed, cut to the stored 30 characters,
// trimmed again, folded to upper case. A caller's name and the record written for it give
// the same key, however long the name.
std::string NameKey(const std::string& name);

// A fresh record for a player who has none yet: the trimmed name cut to 30, every day
// allowing `handsPerDay` hands, everything else zero, the visit date blank.
PlayerRecord NewPlayerRecord(const std::string& userName, int handsPerDay);

// A removed player's record: it keeps its place in the player file so that the record
// numbers held by running nodes stay valid, with a blank name and every score and count 0.
PlayerRecord VacantRecord();
// True for a vacant record (a name of blanks or zero bytes): no name matches it and no
// ranking, bulletin, month's closing or export lists it.
bool IsVacant(const PlayerRecord& record);

// True when a player record number can be stored as a day's champion (the entry is 16 bits):
// a number that does not fit is never stored, so it can never credit another record.
inline bool FitsDayChampRecord(int recordNumber) {
  return recordNumber >= 1 && recordNumber <= INT16_MAX;
}

// The bonus a record number earns from the day champions of a champions record (a tied day,
// record 0, counts for nobody; a number the entry cannot hold earns nothing).
Currency ChampionBonus(const ChampionsRecord& champions, int recordNumber);
// Leaves no champion on any day of the month ("Nobody Yet", no record, no score) and marks
// the record as brought up to day `today` of the month.
void ClearDayChampions(ChampionsRecord& c, int today);
// The champions record of a tournament set up on `today` (mm-dd-yyyy).
ChampionsRecord NewChampionsRecord(const std::string& today);
// Works out day `day`'s entry again from the player records (record n at index n - 1) with
// the game's rules: the one best day score above 0 is the champion, two or more equal best
// scores are a tie, and a day nobody scored on has nobody yet. Vacant records take no part;
// a champion whose record number the entry cannot hold leaves the entry as it was.
void RecomputeDayChampion(ChampionsRecord& c, int day, const std::vector<PlayerRecord>& players);

// One line of the month's standings.
struct Standing {
  int place = 0;         // 1 for the leader
  int recordNumber = 0;  // the player's record number
  Currency bonus;        // the day-champion bonus
  Currency total;        // monthly score plus bonus
};

// The month's standings from the champions record and the player records (record n at index
// n - 1): by monthly score plus bonus, highest first, equal totals in file order, vacant
// records left out. The standings screen, the bulletins and the exports list this order.
std::vector<Standing> RankStandings(const ChampionsRecord& champions,
                                    const std::vector<PlayerRecord>& players);

}  // namespace game
