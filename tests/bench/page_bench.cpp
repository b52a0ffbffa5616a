// How long the tournament's web page takes for a large month: the page of 100,000 players
// from the records in memory, and as cw_edit writes it, from the files to the page file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "edit/page.h"
#include "edit/tournament_edits.h"
#include "platform/files.h"
#include "records/records.h"
#include "records/tournament_data.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"

namespace {

constexpr const char* kToday = "06-15-2026";

// A month of `count` players with scores spread so that many are equal, a day champion
// on each of the first 15 days, and names to escape and to turn into Unicode.
edit::TournamentView Month(int count) {
  edit::TournamentView v;
  v.players.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string name =
        i % 10 == 0 ? "<b>&" + std::to_string(i) + "\xB0\xDB" : "PLAYER " + std::to_string(i);
    game::PlayerRecord p = game::NewPlayerRecord(name, 3);
    p.MonthScore = game::Currency::Points((i * 7919) % 5000 * 100);
    p.DayScore[15] = p.MonthScore;
    v.players.push_back(p);
  }
  v.champions = game::NewChampionsRecord(kToday);
  for (int day = 1; day <= 15; ++day)
    v.champions.DayChampRecord[day] = static_cast<int16_t>(day * 97);
  v.hasChampions = true;
  return v;
}

// The page from the records in memory.
void BM_StandingsPage(benchmark::State& state) {
  const edit::TournamentView view = Month(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(edit::WriteStandingsPage(view, "BBS", {kToday, "12:00:00"}));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StandingsPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// As cw_edit writes it: the files read, the page made and written whole under a
// temporary name and renamed.
void BM_StandingsPageFromTheFiles(benchmark::State& state) {
  const edit::TournamentView month = Month(static_cast<int>(state.range(0)));
  cwtest::TempDir dir;
  tourtest::WritePlayers(dir.path(), month.players);
  tourtest::WriteChampions(dir.path(), month.champions);
  const platform::Files files(dir.path());
  for (auto _ : state) {
    const std::string page =
        edit::WriteStandingsPage(edit::ReadTournament(files), "BBS", {kToday, "12:00:00"});
    files.ReplaceWhole(
        "index.html",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(page.data()), page.size()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StandingsPageFromTheFiles)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
