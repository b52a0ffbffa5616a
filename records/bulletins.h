// The two bulletin files (ANSI and plain text) as text: the month's top ten under the
// all-time and last month's champions.
#pragma once

#include <string>
#include <vector>

#include "records/records.h"

namespace game {

// Players listed in the bulletins.
inline constexpr int kBulletinPlaces = 10;

// The contents of both bulletin files.
struct Bulletins {
  std::string ansi;
  std::string plain;
};

// Builds both bulletins from the champions record and the player file's records (in file
// order, record n at index n - 1): the month's best ten by monthly score plus day-champion
// bonus, equal totals in file order, vacant records left out; `todayDay` picks the day score
// shown.
Bulletins BuildBulletins(const ChampionsRecord& champions, const std::vector<PlayerRecord>& players,
                         int todayDay);

}  // namespace game
