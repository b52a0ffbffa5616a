// The screens through which callers follow the tournament: the month's standings, the
// ranking of one day, the champion of every day and last month's final results. Each
// screen reads what it lists and closes the file before its first key wait, so no file
// stays locked while a caller reads.
#pragma once

#include <string>

#include "game/tournament.h"
#include "records/month_close.h"
#include "records/text.h"
#include "vrl_lib/door.h"

namespace game {

namespace slb {
inline constexpr int kStandingsPage = 19;   // standings page prompt: continue or abort
inline constexpr int kStandingsFrame = 26;  // standings frame and headings, cleared first
inline constexpr int kBadDay = 37;          // the score card's day number was refused
inline constexpr int kAskDay = 38;          // the score card asks for a day number
}  // namespace slb

// The current month's standings by monthly score plus day-champion bonus, twelve players
// a page, under the all-time and last month's champions. With saveFirst the caller's
// record is saved first, so the list shows the latest scores.
void StandingsScreen(vrl::Door& d, Tournament& t, bool saveFirst);

// Asks for a day of the current month (today by default) and ranks the players by their
// score of that day, fourteen a page. False when the day number was refused (the menu then
// waits for its next key); true once a score card was shown.
bool DayScoreCard(vrl::Door& d);

// The champion of every day of the current month from the champions record in memory,
// with a mark at the days the caller has not opened.
void MonthChampions(vrl::Door& d, const Tournament& t);

// Last month's results file, ranked by total with bonus, sixteen a page; before the first
// month was closed, a notice that there is none for three seconds.
void MonthlySummary(vrl::Door& d);

}  // namespace game
