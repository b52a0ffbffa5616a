// The tournament's record decoders over any bytes (a damaged or foreign file). Properties:
// each record encodes to its exact size, and decoding what was encoded gives the same bytes.
#include <cstdint>

#include "records/records.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Decodes, encodes and checks one record type.
template <class Decode>
void RoundTrip(const std::string& bytes, size_t recordSize, Decode decode) {
  const platform::Bytes once = game::Encode(decode(cwfuzz::AsBytes(bytes)));
  cwfuzz::Check(once.size() == recordSize, "a record encodes to its size");
  cwfuzz::Check(game::Encode(decode(once)) == once, "an encoded record reads back the same");
}

}  // namespace

// One record of the type the first byte picks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cwfuzz::FuzzInput in(data, size);
  const uint8_t type = in.Byte() % 4;
  const std::string bytes = in.Rest();
  switch (type) {
    case 0:
      RoundTrip(bytes, game::PlayerRecord::kSize, game::DecodePlayer);
      break;
    case 1: {
      RoundTrip(bytes, game::HandsRecord::kSize, game::DecodeHands);
      const game::HandsRecord hands = game::DecodeHands(cwfuzz::AsBytes(bytes));
      if (game::IsSoundDay(hands)) {
        for (int h = 1; h <= game::HandsRecord::kHands; ++h) {
          cwfuzz::Check(game::IsDeck(hands, h), "a sound day deals ten decks");
        }
      }
      break;
    }
    case 2:
      RoundTrip(bytes, game::ChampionsRecord::kSize, game::DecodeChampions);
      break;
    default:
      RoundTrip(bytes, game::ResultRecord::kSize, game::DecodeResult);
      break;
  }
  return 0;
}
