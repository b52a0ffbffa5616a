// The league's score packets, received from other boards: any bytes through the decoder, and
// through the whole check of a member's packet with a valid signature. Properties: a packet
// the decoder accepts holds ids the league file could hold, at most the bounded number of
// players, names free of control characters and within 30, and encodes again (signed by
// another key) to a packet that decodes to the same content; a forged signature never
// verifies.
#include <cstdint>
#include <string>

#include "league/league.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// True when `text` holds a control character.
bool HasControl(const std::string& text) {
  for (const char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 32 || b == 127) return true;
  }
  return false;
}

// True when two packets say the same thing.
bool SameContent(const league::Packet& a, const league::Packet& b) {
  if (a.leagueId != b.leagueId || a.boardId != b.boardId || a.year != b.year ||
      a.month != b.month || a.sequence != b.sequence || a.handsPerDay != b.handsPerDay ||
      a.handsDigest != b.handsDigest || a.players.size() != b.players.size()) {
    return false;
  }
  for (size_t i = 0; i < a.players.size(); ++i) {
    const league::PacketPlayer& p = a.players[i];
    const league::PacketPlayer& q = b.players[i];
    if (p.name != q.name || p.monthScore != q.monthScore || p.bonus != q.bonus ||
        p.handsWon != q.handsWon || p.daysPlayed != q.daysPlayed || p.dayScore != q.dayScore) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const league::KeyPair keys = league::MakeKeyPair();
  const std::span<const uint8_t> bytes(data, size);
  std::string why;
  const std::optional<league::Packet> packet = league::DecodePacket(bytes, why);
  if (!packet) {
    cwfuzz::Check(!why.empty(), "a refused packet says why");
    return 0;
  }
  cwfuzz::Check(league::ValidId(packet->leagueId) && league::ValidId(packet->boardId),
                "the ids are ids a league file could hold");
  cwfuzz::Check(packet->players.size() <= league::kMaxPlayers, "the players are bounded");
  for (const league::PacketPlayer& p : packet->players) {
    cwfuzz::Check(!HasControl(p.name), "a name holds no control character");
    cwfuzz::Check(p.name.size() <= league::kMaxNameLength, "a name is at most 30");
  }
  cwfuzz::Check(!league::SignatureValid(bytes, keys.publicKey),
                "nobody else's bytes verify with our key");

  const league::Bytes again = league::EncodePacket(*packet, keys.secretKey);
  std::string whyAgain;
  const std::optional<league::Packet> back = league::DecodePacket(again, whyAgain);
  cwfuzz::Check(back.has_value(), "a packet encoded again decodes");
  cwfuzz::Check(SameContent(*packet, *back), "a packet encoded again says the same");
  cwfuzz::Check(league::SignatureValid(again, keys.publicKey), "our own signature verifies");
  return 0;
}
