// How long the solver takes to find a deck's par, over shuffled decks: the distribution of
// par and of solve time, and the slowest deck.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "hand/solver.h"

namespace {

// A shuffled real deck of values.
std::vector<int> RandomDeck(std::mt19937& rng) {
  std::vector<int> deck;
  for (int v = 1; v <= 13; ++v) deck.insert(deck.end(), 4, v);
  std::shuffle(deck.begin(), deck.end(), rng);
  return deck;
}

// The value at fraction f of sorted `v`.
template <typename T>
T At(const std::vector<T>& v, double f) {
  return v[std::min(v.size() - 1, static_cast<size_t>(f * v.size()))];
}

// Solves range(0) decks once and prints the figures; the timing is the whole batch.
void BM_ParOfShuffledDecks(benchmark::State& state) {
  const int decks = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::mt19937 rng(20261213);
    std::vector<int> pars;
    std::vector<double> ms;
    double slowest = 0;
    uint64_t mostPositions = 0;
    for (int i = 0; i < decks; ++i) {
      const std::vector<int> deck = RandomDeck(rng);
      const auto t0 = std::chrono::steady_clock::now();
      const hand::Solution s = hand::Solve(hand::NewHand(deck));
      const double t =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      pars.push_back(s.par);
      ms.push_back(t);
      mostPositions = std::max(mostPositions, s.positions);
      if (t > slowest) {
        slowest = t;
        std::printf("slowest so far: deck %d, %.1f ms, par %d, %llu positions\n", i, t, s.par,
                    static_cast<unsigned long long>(s.positions));
      }
    }
    std::sort(pars.begin(), pars.end());
    std::sort(ms.begin(), ms.end());
    std::printf("par over %d decks: min %d, p5 %d, median %d, p95 %d, max %d\n", decks,
                pars.front(), At(pars, 0.05), At(pars, 0.5), At(pars, 0.95), pars.back());
    std::printf("solve ms: median %.1f, p95 %.1f, p99 %.1f, max %.1f; most positions %llu\n",
                At(ms, 0.5), At(ms, 0.95), At(ms, 0.99), ms.back(),
                static_cast<unsigned long long>(mostPositions));
    state.counters["max_ms"] = ms.back();
    state.counters["median_par"] = At(pars, 0.5);
  }
}
BENCHMARK(BM_ParOfShuffledDecks)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
