/*
 * Closes a tournament month. CloseMonth walks the player records once, building each result and a
 * ranking row together, ranks the rows, then turns a copy of the old champions record into the new
 * one.
 */
#include "records/month_close.h"

#include <cstdlib>

#include "records/text.h"
#include "records/tournament_data.h"

namespace game {

namespace {

// The number of a day as two digits.
std::string TwoDigits(int day) {
  // 7 gives "07", so every day takes two characters.
  return (day < 10 ? "0" : "") + std::to_string(day);
}

}  // namespace

bool IsNewMonth(const ChampionsRecord& champions, const std::string& today) {
  const DateParts file = ParseDate(champions.LastMonthDate);
  const DateParts now = ParseDate(today);
  return file.month != now.month || file.year != now.year;
}

MonthClose CloseMonth(const ChampionsRecord& champions, const std::vector<PlayerRecord>& players,
                      const std::string& today) {
  MonthClose out;
  std::vector<RankRow> rows;
  rows.reserve(players.size());
  for (size_t i = 0; i < players.size(); ++i) {
    const PlayerRecord& p = players[i];
    if (IsVacant(p)) continue;
    const int number = static_cast<int>(i + 1);
    std::string days;
    for (int day = 1; day < kDaySlots; ++day) {
      // Days are joined in rising order, so record 3 holding days 2 and 15 gets "0215".
      if (champions.DayChampRecord[day] == number) days += TwoDigits(day);
    }
    const Currency bonus = ChampionBonus(champions, number);
    // A result needs a score above 0, but every non-vacant record still gets a ranking row below.
    if (p.MonthScore > Currency()) {
      ResultRecord r;
      r.Name = p.Name;
      r.MonthTotal = p.MonthScore;
      r.MonthBonus = bonus;
      r.ChampDays = FixedText(days, ResultRecord::kChampDaysWidth);
      r.DaysPlayed = p.DaysPlayed;
      r.HandsWon = p.HandsWon;
      out.results.push_back(std::move(r));
    }
    rows.push_back(RankRow{number, p.MonthScore + bonus});
  }
  RankHighestFirst(rows);

  const std::string date = FixedText(today, ChampionsRecord::kDateWidth);
  ChampionsRecord& c = out.champions;
  c = champions;
  if (rows.empty()) {
    c.LastMonthName = FixedText(kNoChamp, ChampionsRecord::kNameWidth);
    c.LastMonthScore = Currency();
  } else {
    // The stable sort puts the highest total first, and the earlier record first on ties. Record
    // numbers start at 1.
    const PlayerRecord& winner = players[static_cast<size_t>(rows.front().recordNumber - 1)];
    const Currency total = rows.front().value;
    c.LastMonthName = FixedText(winner.Name, ChampionsRecord::kNameWidth);
    c.LastMonthScore = total;
    // The test is strictly greater, so a tie keeps the standing all-time champion and its date.
    if (total > c.AllTimeScore) {
      c.AllTimeName = FixedText(winner.Name, ChampionsRecord::kNameWidth);
      c.AllTimeScore = total;
      c.AllTimeDate = date;
    }
  }
  c.LastMonthDate = date;
  ClearDayChampions(c, ParseDate(today).day);
  return out;
}

int CountChampDays(const std::string& champDays) {
  int count = 0;
  // At most 31 pairs are read (offsets 0 to 60). A pair that is past the end or blank reads as 0
  // and stops the count, so "0215  " gives 2.
  for (size_t at = 0; at <= 60; at += 2) {
    const std::string pair = at < champDays.size() ? champDays.substr(at, 2) : "";
    if (std::atoi(pair.c_str()) <= 0) break;
    ++count;
  }
  return count;
}

}  // namespace game
