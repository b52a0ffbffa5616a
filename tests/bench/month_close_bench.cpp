// How the month's closing and the rankings scale with the number of players.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/maintenance.h"
#include "game/tournament.h"
#include "records/ranking.h"
#include "records/records.h"

namespace {

// A month of `count` players with scores spread so that many are equal.
std::vector<game::PlayerRecord> Month(int count) {
  std::vector<game::PlayerRecord> players;
  players.reserve(count);
  for (int i = 0; i < count; ++i) {
    game::PlayerRecord p = game::NewPlayerRecord("PLAYER " + std::to_string(i), 3);
    p.MonthScore = game::Currency::Points((i * 7919) % 5000 * 100);
    p.DayScore[1] = p.MonthScore;
    players.push_back(p);
  }
  return players;
}

// Closing a month: results, bonuses, champions, all in memory.
void BM_CloseMonth(benchmark::State& state) {
  const auto players = Month(static_cast<int>(state.range(0)));
  game::ChampionsRecord champions{};
  champions.LastMonthDate = "11-30-2026";
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::CloseMonth(champions, players, "12-01-2026"));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CloseMonth)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The standings' order: highest first, equal scores in file order.
void BM_RankHighestFirst(benchmark::State& state) {
  std::vector<game::RankRow> rows;
  for (int i = 0; i < state.range(0); ++i) {
    rows.push_back({i + 1, game::Currency::Points((i * 7919) % 5000 * 100)});
  }
  for (auto _ : state) {
    auto copy = rows;
    game::RankHighestFirst(copy);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RankHighestFirst)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading the player file: one record decoded per player.
void BM_DecodePlayers(benchmark::State& state) {
  const auto players = Month(static_cast<int>(state.range(0)));
  std::vector<platform::Bytes> bytes;
  for (const auto& p : players) bytes.push_back(game::Encode(p));
  for (auto _ : state) {
    for (const auto& b : bytes) benchmark::DoNotOptimize(game::DecodePlayer(b));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodePlayers)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
