/*
 * Builds and maintains the tournament's player and champions records. Names are compared through
 * NameKey, and vacant records are skipped everywhere. Each day's champion entry is recomputed from
 * the player records, and the standings add ChampionBonus, credited from those entries, to each
 * monthly score. Record numbers are indexes plus one throughout.
 */
#include "records/tournament_data.h"

#include "records/text.h"

namespace game {

std::string NameKey(const std::string& name) {
  // The second trim removes blanks the cut exposes, so a name whose 30th character falls after a
  // blank keys the same as the stored, padded name.
  return FoldUpper(TrimBlanks(TrimBlanks(name).substr(0, PlayerRecord::kNameWidth)));
}

PlayerRecord NewPlayerRecord(const std::string& userName, int handsPerDay) {
  PlayerRecord record;
  record.Name = FixedText(TrimBlanks(userName), PlayerRecord::kNameWidth);
  // Day 0 stays 0, as the file stores it.
  for (int day = 1; day < kDaySlots; ++day) {
    record.HandsAllowed[day] = static_cast<int16_t>(handsPerDay);
  }
  record.LastVisitDate = FixedText("", PlayerRecord::kDateWidth);
  return record;
}

PlayerRecord VacantRecord() {
  PlayerRecord record;
  record.Name = FixedText("", PlayerRecord::kNameWidth);
  record.LastVisitDate = FixedText("", PlayerRecord::kDateWidth);
  return record;
}

bool IsVacant(const PlayerRecord& record) {
  // The two-character string holds both a blank and a NUL; an empty name is vacant too.
  return record.Name.find_first_not_of(std::string(" \0", 2)) == std::string::npos;
}

Currency ChampionBonus(const ChampionsRecord& champions, int recordNumber) {
  Currency bonus;
  // Record 0 would otherwise collect every tied or unclaimed day.
  if (!FitsDayChampRecord(recordNumber)) return bonus;
  for (int day = 1; day < kDaySlots; ++day) {
    if (champions.DayChampRecord[day] == recordNumber) bonus += kDayChampionBonus;
  }
  return bonus;
}

void ClearDayChampions(ChampionsRecord& c, int today) {
  for (int day = 1; day < kDaySlots; ++day) {
    c.DayChampRecord[day] = 0;
    c.DayChampName[day] = FixedText(kNobodyYet, ChampionsRecord::kNameWidth);
    c.DayChampScore[day] = Currency();
  }
  c.LastUpdateDay = static_cast<int16_t>(today);
}

ChampionsRecord NewChampionsRecord(const std::string& todayText) {
  // Padding to 10 keeps the slices below in range on a short text; the month's date is the first
  // of today's month and year.
  const std::string today = FixedText(todayText, ChampionsRecord::kDateWidth);
  ChampionsRecord c;
  c.LastMonthName = FixedText(kNoChamp, ChampionsRecord::kNameWidth);
  c.LastMonthDate = today.substr(0, 2) + "-01-" + today.substr(6, 4);
  c.AllTimeName = FixedText(kNobody, ChampionsRecord::kNameWidth);
  c.AllTimeDate = today;
  c.CreatedDayNumber = static_cast<int16_t>(DayNumberOf(ParseDate(today)));
  ClearDayChampions(c, ParseDate(today).day);
  return c;
}

void RecomputeDayChampion(ChampionsRecord& c, int day, const std::vector<PlayerRecord>& players) {
  if (day < 1 || day >= kDaySlots) return;
  Currency best;
  int holder = 0;
  int holders = 0;
  for (size_t i = 0; i < players.size(); ++i) {
    const PlayerRecord& p = players[i];
    // Best starts at zero, so only positive scores compete and holders stays 0 when nobody scored.
    if (IsVacant(p) || p.DayScore[day] <= Currency()) continue;
    if (p.DayScore[day] > best) {
      best = p.DayScore[day];
      holder = static_cast<int>(i + 1);
      holders = 1;
    } else if (p.DayScore[day] == best) {
      ++holders;
    }
  }
  // Returning before any change keeps the previous entry, score included.
  if (holders == 1 && !FitsDayChampRecord(holder)) return;
  c.DayChampScore[day] = best;
  if (holders == 0) {
    c.DayChampRecord[day] = 0;
    c.DayChampName[day] = FixedText(kNobodyYet, ChampionsRecord::kNameWidth);
  } else if (holders == 1) {
    c.DayChampRecord[day] = static_cast<int16_t>(holder);
    c.DayChampName[day] =
        FixedText(players[static_cast<size_t>(holder - 1)].Name, ChampionsRecord::kNameWidth);
  } else {
    c.DayChampRecord[day] = 0;
    c.DayChampName[day] = FixedText(kPlayersTied, ChampionsRecord::kNameWidth);
  }
}

std::vector<Standing> RankStandings(const ChampionsRecord& champions,
                                    const std::vector<PlayerRecord>& players) {
  std::vector<RankRow> rows;
  rows.reserve(players.size());
  for (size_t i = 0; i < players.size(); ++i) {
    if (IsVacant(players[i])) continue;
    const int number = static_cast<int>(i + 1);
    rows.push_back(RankRow{number, players[i].MonthScore + ChampionBonus(champions, number)});
  }
  RankHighestFirst(rows);
  std::vector<Standing> standings;
  standings.reserve(rows.size());
  for (const RankRow& row : rows) {
    // Places follow the sorted order, so equal totals still get consecutive places.
    standings.push_back(Standing{static_cast<int>(standings.size() + 1), row.recordNumber,
                                 ChampionBonus(champions, row.recordNumber), row.value});
  }
  return standings;
}

}  // namespace game
