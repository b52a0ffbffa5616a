// The closing of a month as data: the results file's records, last month's and the
// all-time champion, the day entries started again.
#pragma once

#include <string>
#include <vector>

#include "records/records.h"

namespace game {

// What closing a month gives: the results file's records and the new champions record.
struct MonthClose {
  std::vector<ResultRecord> results;
  ChampionsRecord champions;
};

// True when the champions record belongs to another month than `today` (mm-dd-yyyy):
// another month number, or the same month of another year.
bool IsNewMonth(const ChampionsRecord& champions, const std::string& today);

// Closes a month on `today`: one result per player with a monthly score above 0, in file
// order, with the day-champion bonus and the days won; the month's winner (best score with
// bonus, the earlier record on equal scores) becomes last month's champion and, when
// strictly better, the all-time champion; every day entry starts again. Vacant records take
// no part. A month without a player record gives "No Champ" with 0.
MonthClose CloseMonth(const ChampionsRecord& champions, const std::vector<PlayerRecord>& players,
                      const std::string& today);

// The number of days won recorded in a result's days text: its two-digit day numbers
// counted from the start up to the first that is not above 0 (blanks or "00").
int CountChampDays(const std::string& champDays);

}  // namespace game
