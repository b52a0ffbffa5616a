// Day maintenance over damaged tournament files: any bytes as the champions, player, hands
// and moved-aside closing files, and any day of a year as today. Properties: whatever the
// files held, the start leaves one champions record naming today's month and day, the
// record the run keeps is the stored one, the hands file deals sound decks for every day of
// the month, a results file holds whole records, and no moved-aside file is left.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/maintenance.h"
#include "game/tournament.h"
#include "records/records.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"
#include "vrl_lib/end_of_run.h"
#include "vrl_lib/helpers.h"

namespace {

// A date text mm-dd-2026.
std::string DateText(int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-2026", month, day);
  return text;
}

}  // namespace

// Two bytes pick the month and day; then four length-prefixed files.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cwfuzz::FuzzInput in(data, size);
  const int month = in.Byte() % 12 + 1;
  const int days = vrl::MonthLength(month, 2026);
  const int day = in.Byte() % days + 1;
  cwtest::TestDoor t;
  tourtest::WriteTokenLibrary(t.dir);
  const char* names[] = {"CRTWALLS.CHP", "CRTWALLS.DAT", "CRTWALLS.HND", "CRTWALLS.OLD"};
  for (const char* name : names) {
    const std::string bytes = in.Piece();
    if (!bytes.empty()) t.dir.Write(name, bytes);
  }

  const std::string today = DateText(month, day);
  t.clock.Set(today, 43200);
  game::Tournament tour;
  try {
    game::DayMaintenance(t.door, tour);
  } catch (const vrl::EndOfRun&) {
    return 0;  // a file the door cannot use ends the run through the error trap
  }

  const std::filesystem::path dir = t.dir.path();
  const std::string champions = tourtest::ReadFile(dir, "CRTWALLS.CHP");
  cwfuzz::Check(champions.size() == game::ChampionsRecord::kSize, "one champions record");
  const game::ChampionsRecord stored = tourtest::StoredChampions(dir);
  cwfuzz::Check(!game::IsNewMonth(stored, today), "the record names this month");
  cwfuzz::Check(stored.LastUpdateDay == day, "the record was maintained today");
  cwfuzz::Check(game::Encode(tour.Champions) == game::Encode(stored), "the run keeps the file's");
  cwfuzz::Check(tour.TodayDay == day, "today is today");
  cwfuzz::Check(tourtest::HandsSound(dir, days), "sound decks for every day of the month");
  cwfuzz::Check(tourtest::ReadFile(dir, "CRTWALLS.RES").size() % game::ResultRecord::kSize == 0,
                "whole result records");
  cwfuzz::Check(!std::filesystem::exists(dir / "CRTWALLS.OLD"), "no moved-aside file left");
  return 0;
}
