// The caller's key decoder over any bytes arriving at any moments. Properties: keys come out
// the same whether they are taken after every byte or all at the end; no key is made of
// nothing; once the grace is over nothing stays held; bytes without ESC come out one by one.
#include <cstdint>
#include <string>
#include <vector>

#include "serial/caller_keys.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr double kMidnight = 24 * 3600.0;

// Every key that is whole at `now`.
void TakeAll(serial::CallerKeyDecoder& keys, double now, std::vector<std::string>& out) {
  for (std::string k = keys.Take(now); !k.empty(); k = keys.Take(now)) out.push_back(k);
}

}  // namespace

// Pairs of bytes: a byte from the caller and the pause before it in hundredths of a second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cwfuzz::FuzzInput in(data, size);
  double now = kMidnight - 1;  // the first second crosses midnight
  serial::CallerKeyDecoder eager, lazy;
  std::vector<std::string> eagerKeys, lazyKeys;
  std::string bytes;
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += in.Byte() / 100.0;
    if (now >= kMidnight) now -= kMidnight;
    const uint8_t b = in.Byte();
    bytes.push_back(static_cast<char>(b));
    eager.Push(b, now);
    lazy.Push(b, now);
    TakeAll(eager, now, eagerKeys);
    if (const auto ready = eager.ReadyIn(now)) {
      cwfuzz::Check(*ready >= 0 && *ready <= serial::CallerKeyDecoder::kEscGrace + 1e-9,
                    "a held ESC waits at most its grace");
    }
  }
  // Both decoders are given the end of the grace, the lazy one only now.
  now += serial::CallerKeyDecoder::kEscGrace + 0.01;
  if (now >= kMidnight) now -= kMidnight;
  TakeAll(eager, now, eagerKeys);
  TakeAll(lazy, now, lazyKeys);
  cwfuzz::Check(!eager.Holding() && !lazy.Holding(), "nothing is held after the grace");
  cwfuzz::Check(!eager.ReadyIn(now).has_value(), "nothing to wait for");
  size_t total = 0;
  for (const std::string& k : eagerKeys) total += k.size();
  cwfuzz::Check(eagerKeys.size() <= bytes.size(), "no key is made of nothing");
  if (bytes.find('\x1b') == std::string::npos) {
    std::string joined;
    for (const std::string& k : eagerKeys) joined += k;
    cwfuzz::Check(joined == bytes && total == bytes.size(), "plain bytes pass one by one");
  }
  cwfuzz::Check(eagerKeys == lazyKeys, "keys do not depend on when they are taken");
  return 0;
}
