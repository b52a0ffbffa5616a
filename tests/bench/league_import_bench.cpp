// How the league's import and standings scale: 100 member packets of 1,000 players each,
// checked (signature, digest, bounds), applied to the store, then ranked.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "league/league.h"
#include "tests/league/league_fixture.h"
#include "tests/support/test_door.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPackets = 100;
constexpr int kPlayers = 1000;

// A league of 101 boards; board 1 receives one packet of 1,000 players from each other.
struct ImportScene {
  ImportScene() : league(kPackets + 1), config(league.Config(0)), files(dir.path()) {
    context.year = 2026;
    context.month = 6;
    context.day = 20;
    context.currentDigest.fill(0xAA);
    for (int b = 1; b <= kPackets; ++b) {
      std::vector<league::PacketPlayer> players;
      players.reserve(kPlayers);
      for (int i = 0; i < kPlayers; ++i) {
        // Scores the game can give (one day's), so every player is applied.
        const int64_t points = (i * 7919) % 1100 * 100;
        players.push_back(leaguetest::Player(
            "PLAYER " + std::to_string(b) + "-" + std::to_string(i), points, 1 + i % 20, points));
      }
      const league::Packet p = leaguetest::MakePacket(league, static_cast<size_t>(b), 2026, 6, 1,
                                                      context.currentDigest, std::move(players));
      packets.push_back(
          league::EncodePacket(p, league.members[static_cast<size_t>(b)].keys.secretKey));
    }
    fs::create_directories(dir.path() / "IN");
  }
  // Puts every packet into the inbound directory and empties the store.
  void Arrive() {
    fs::remove_all(dir.path() / league::kStoreDir);
    for (int b = 0; b < kPackets; ++b) {
      dir.Write("IN/p" + std::to_string(b) + ".cwl",
                std::string(packets[static_cast<size_t>(b)].begin(),
                            packets[static_cast<size_t>(b)].end()));
    }
  }

  cwtest::TempDir dir;
  leaguetest::League league;
  league::LeagueConfig config;
  platform::Files files;
  league::ImportContext context;
  std::vector<league::Bytes> packets;
};

// Importing the 100 packets: read, checked, stored, removed from the inbound directory.
void BM_ImportHundredPackets(benchmark::State& state) {
  ImportScene scene;
  for (auto _ : state) {
    state.PauseTiming();
    scene.Arrive();
    state.ResumeTiming();
    const league::ImportReport r =
        league::ImportInbound(scene.files, scene.config, scene.context, "06-20-2026 12:00:00");
    if (r.applied != kPackets) state.SkipWithError("a packet was refused");
  }
  state.SetItemsProcessed(state.iterations() * kPackets * kPlayers);
}
BENCHMARK(BM_ImportHundredPackets)->Unit(benchmark::kMillisecond);

// The league standings of the 100,000 stored players: read from the store and ranked.
void BM_RankHundredPackets(benchmark::State& state) {
  ImportScene scene;
  scene.Arrive();
  league::ImportInbound(scene.files, scene.config, scene.context, "06-20-2026 12:00:00");
  for (auto _ : state) {
    benchmark::DoNotOptimize(league::RankLeague(
        scene.config, league::StoredPackets(scene.files, scene.config, 2026, 6)));
  }
  state.SetItemsProcessed(state.iterations() * kPackets * kPlayers);
}
BENCHMARK(BM_RankHundredPackets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
