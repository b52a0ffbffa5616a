/*
 * Builds the par export table. For each day up to game::LastDayOver(today), it takes the day's par
 * from the par file when that par is ready, otherwise computes it from the day's hands record, and
 * writes one row per hand.
 */
#include "edit/par_export.h"

#include <string>

#include "edit/tournament_edits.h"
#include "records/par_file.h"
#include "records/records.h"

namespace edit {

Table ParExport(const platform::Files& files, int today) {
  Table table;
  table.columns = {"day", "hand", "par"};
  const game::ParTable known = game::ReadPar(files, kFileBase);
  platform::Bytes hands;
  if (files.Exists(std::string(kFileBase) + ".HND")) {
    hands = files.ReadAll(std::string(kFileBase) + ".HND", platform::Lock::kShared);
  }
  for (int day = 1; day <= game::LastDayOver(today); ++day) {
    game::ParDay par = known[day];
    if (!par.ready) {
      // Day n's hands record starts at (n - 1) record sizes, so day 3 starts at 2 * kSize. A
      // missing or too-short hands file skips the day.
      const size_t at = game::HandsRecord::kSize * static_cast<size_t>(day - 1);
      if (at + game::HandsRecord::kSize > hands.size()) continue;
      const game::HandsRecord r =
          game::DecodeHands(std::span<const uint8_t>(hands).subspan(at, game::HandsRecord::kSize));
      if (!game::IsSoundDay(r)) continue;
      par = game::ParOfDay(r);
    }
    for (int h = 1; h <= game::HandsRecord::kHands; ++h) {
      table.rows.push_back({{std::to_string(day), true},
                            {std::to_string(h), true},
                            {par.hand[h] < 0 ? "" : std::to_string(par.hand[h]), true}});
    }
  }
  return table;
}

}  // namespace edit
