// Score packets: the signed, bounded binary layout of a member board's month, the checks a
// received packet passes, and the league's decks (seed and digest).
//
// Layout, version 2, numbers little-endian:
//   "CWLP" | version 2 (1 byte)
//   league id: length (1 byte, 1-16) and bytes | board id: length (1-16) and bytes
//   year (2 bytes, 1980-9999) | month (1 byte, 1-12) | sequence (8 bytes, at least 1)
//   hands per day (1 byte, 1-5)
//   keyed hands-file digest (32 bytes) | player count (2 bytes, at most 4000)
//   per player: name length (1 byte, 1-30) and bytes, month score and bonus (8 bytes each,
//     the value x 10000, 0 to 10^15), hands won (2 bytes, 0-310), days played (2 bytes,
//     0-31), the scores of days 1 to 31 (8 bytes each, 0 to 10^15)
//   Ed25519 signature (64 bytes) of every byte before it.
// A packet with bytes left over, a field out of its range, a name left empty once its
// control characters are dropped, or two players of one name is damaged.
#include <sodium.h>

#include <cstring>
#include <memory>
#include <set>

#include "config/config_file.h"
#include "game/shuffle.h"
#include "league/league.h"
#include "records/records.h"

namespace league {

namespace {

constexpr char kMagic[4] = {'C', 'W', 'L', 'P'};
constexpr uint8_t kVersion = kPacketVersion;
constexpr int64_t kMaxScoreRaw = 1'000'000'000'000'000;  // no sum of these can overflow
constexpr int kMaxHandsWon = 31 * 10;
constexpr size_t kDays = 31;

// Appends little-endian numbers and short texts.
class Writer {
 public:
  // One byte.
  void U8(uint8_t v) { out.push_back(v); }
  // Two bytes, low first.
  void U16(uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Eight bytes, low first.
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // A text of at most 255 bytes after its length byte.
  void Text(const std::string& s) {
    U8(static_cast<uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  // Bytes as they are.
  void Raw(std::span<const uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
  Bytes out;
};

// Reads little-endian numbers and short texts; any read past the end marks it failed.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : b_(b) {}
  // False once a read went past the end or a length was out of its range.
  bool ok() const { return ok_; }
  // Bytes not read yet.
  size_t left() const { return b_.size() - at_; }
  // A little-endian number of `bytes` bytes (0 past the end).
  uint64_t Number(int bytes) {
    if (!Need(static_cast<size_t>(bytes))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(b_[at_ + i]) << (8 * i);
    at_ += static_cast<size_t>(bytes);
    return v;
  }
  // A text after its length byte, 1 to maxLength bytes long.
  std::string Text(size_t maxLength) {
    const size_t n = Number(1);
    if (n == 0 || n > maxLength) ok_ = false;
    if (!ok_ || !Need(n)) return "";
    std::string s(reinterpret_cast<const char*>(b_.data() + at_), n);
    at_ += n;
    return s;
  }
  // Fills `into` with the next bytes.
  void Copy(std::span<uint8_t> into) {
    if (!Need(into.size())) return;
    std::memcpy(into.data(), b_.data() + at_, into.size());
    at_ += into.size();
  }

 private:
  // True when n more bytes are there; marks the reader failed otherwise.
  bool Need(size_t n) {
    if (!ok_ || left() < n) ok_ = false;
    return ok_;
  }
  std::span<const uint8_t> b_;
  size_t at_ = 0;
  bool ok_ = true;
};

// A score read from a packet, or nullopt outside 0 to 10^15.
std::optional<Currency> Score(uint64_t raw) {
  const auto value = static_cast<int64_t>(raw);
  if (value < 0 || value > kMaxScoreRaw) return std::nullopt;
  return Currency::FromRaw(value);
}

// The packet's bytes without the signature.
Bytes Body(const Packet& p) {
  Writer w;
  w.Raw(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kMagic), 4));
  w.U8(kVersion);
  w.Text(p.leagueId);
  w.Text(p.boardId);
  w.U16(static_cast<uint16_t>(p.year));
  w.U8(static_cast<uint8_t>(p.month));
  w.U64(p.sequence);
  w.U8(static_cast<uint8_t>(p.handsPerDay));
  w.Raw(p.handsDigest);
  w.U16(static_cast<uint16_t>(p.players.size()));
  for (const PacketPlayer& pl : p.players) {
    w.Text(pl.name);
    w.U64(static_cast<uint64_t>(pl.monthScore.raw()));
    w.U64(static_cast<uint64_t>(pl.bonus.raw()));
    w.U16(static_cast<uint16_t>(pl.handsWon));
    w.U16(static_cast<uint16_t>(pl.daysPlayed));
    for (size_t day = 1; day <= kDays; ++day) w.U64(static_cast<uint64_t>(pl.dayScore[day].raw()));
  }
  return std::move(w.out);
}

}  // namespace

Bytes EncodePacket(const Packet& packet, const SecretKey& secretKey) {
  if (packet.players.size() > kMaxPlayers) {
    throw LeagueError(platform::kBadData, "more players than a league packet may carry");
  }
  Bytes bytes = Body(packet);
  std::array<uint8_t, kSignatureSize> sig{};
  crypto_sign_detached(sig.data(), nullptr, bytes.data(), bytes.size(), secretKey.data());
  bytes.insert(bytes.end(), sig.begin(), sig.end());
  return bytes;
}

std::optional<Packet> DecodePacket(std::span<const uint8_t> bytes, std::string& why) {
  why.clear();
  if (bytes.size() > kMaxPacketBytes) {
    why = "oversized";
    return std::nullopt;
  }
  if (bytes.size() < kSignatureSize + 5) {
    why = "truncated";
    return std::nullopt;
  }
  Reader r(bytes.first(bytes.size() - kSignatureSize));
  std::array<uint8_t, 4> magic{};
  r.Copy(magic);
  if (std::memcmp(magic.data(), kMagic, 4) != 0) {
    why = "not a league packet";
    return std::nullopt;
  }
  const uint64_t version = r.Number(1);
  if (version == 1) {
    why = "old packet layout: upgrade the sending board";
    return std::nullopt;
  }
  if (version != kVersion) {
    why = "unknown packet version";
    return std::nullopt;
  }
  Packet p;
  p.leagueId = r.Text(kMaxIdLength);
  p.boardId = r.Text(kMaxIdLength);
  p.year = static_cast<int>(r.Number(2));
  p.month = static_cast<int>(r.Number(1));
  p.sequence = r.Number(8);
  p.handsPerDay = static_cast<int>(r.Number(1));
  r.Copy(p.handsDigest);
  const size_t count = r.Number(2);
  if (!r.ok()) {
    why = "truncated";
    return std::nullopt;
  }
  if (!ValidId(p.leagueId) || !ValidId(p.boardId) || p.year < 1980 || p.year > 9999 ||
      p.month < 1 || p.month > 12 || p.sequence == 0 || p.handsPerDay < 1 || p.handsPerDay > 5 ||
      count > kMaxPlayers) {
    why = "damaged header";
    return std::nullopt;
  }
  std::set<std::string> names;
  p.players.reserve(count);
  for (size_t i = 0; i < count && r.ok(); ++i) {
    PacketPlayer pl;
    const std::string raw = r.Text(kMaxNameLength);
    pl.name = CleanName(raw, kMaxNameLength);
    const auto month = Score(r.Number(8));
    const auto bonus = Score(r.Number(8));
    pl.handsWon = static_cast<int16_t>(r.Number(2));
    pl.daysPlayed = static_cast<int16_t>(r.Number(2));
    bool scoresOk = month && bonus;
    for (size_t day = 1; day <= kDays; ++day) {
      const auto s = Score(r.Number(8));
      scoresOk = scoresOk && s;
      if (s) pl.dayScore[day] = *s;
    }
    if (!r.ok()) break;
    if (pl.name.empty() || !scoresOk || pl.handsWon < 0 || pl.handsWon > kMaxHandsWon ||
        pl.daysPlayed < 0 || pl.daysPlayed > 31 || !names.insert(config::Upper(pl.name)).second) {
      why = "damaged player " + std::to_string(i + 1);
      return std::nullopt;
    }
    pl.monthScore = *month;
    pl.bonus = *bonus;
    p.players.push_back(std::move(pl));
  }
  if (!r.ok()) {
    why = "truncated";
    return std::nullopt;
  }
  if (r.left() != 0) {
    why = "bytes after the players";
    return std::nullopt;
  }
  return p;
}

bool SignatureValid(std::span<const uint8_t> bytes, const PublicKey& key) {
  if (sodium_init() < 0 || bytes.size() < kSignatureSize) return false;
  const size_t body = bytes.size() - kSignatureSize;
  return crypto_sign_verify_detached(bytes.data() + body, bytes.data(), body, key.data()) == 0;
}

int DaysOfMonth(int year, int month) {
  static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kLength[month - 1];
}

std::string ImplausibleScores(const PacketPlayer& player, int days, int lastDay) {
  const int64_t hundred = Currency::Points(100).raw();
  const Currency dayMost = Currency::Points(10 * 11000);
  auto whole = [&](Currency c) { return c.raw() % hundred == 0; };
  Currency sum;
  for (int day = 1; day <= static_cast<int>(kDays); ++day) {
    const Currency score = player.dayScore[static_cast<size_t>(day)];
    const std::string field = "day " + std::to_string(day) + " score";
    if (!whole(score)) return field + " is not a whole multiple of 100 points";
    if (score > dayMost) return field + " is above 10 hands of 11,000 points";
    if (score > Currency() && day > days) return field + " is past the month's last day";
    if (score > Currency() && day > lastDay) return field + " is after the sender's today";
    sum += score;
  }
  if (!whole(player.monthScore)) return "month score is not a whole multiple of 100 points";
  if (!whole(player.bonus)) return "bonus is not a whole multiple of 100 points";
  if (sum != player.monthScore) return "month score is not the sum of the day scores";
  if (player.daysPlayed > days) return "days played are more than the month's days";
  if (player.handsWon > 10 * player.daysPlayed) return "hands won are more than 10 a day played";
  return "";
}

void DropImplausible(Packet& packet, int days, int lastDay) {
  std::vector<PacketPlayer> kept;
  kept.reserve(packet.players.size());
  for (PacketPlayer& player : packet.players) {
    const std::string why = ImplausibleScores(player, days, lastDay);
    if (why.empty()) {
      kept.push_back(std::move(player));
    } else {
      packet.refusedPlayers.push_back("player " + player.name + " of board " + packet.boardId +
                                      ": " + why);
    }
  }
  packet.players = std::move(kept);
}

Verdict CheckPacket(std::span<const uint8_t> bytes, const LeagueConfig& league,
                    const ImportContext& context) {
  Verdict v;
  std::string why;
  std::optional<Packet> p = DecodePacket(bytes, why);
  if (!p) {
    v.reason = why;
    return v;
  }
  if (p->leagueId != league.leagueId) {
    v.reason = "another league (" + p->leagueId + ")";
    return v;
  }
  const Member* member = league.FindMember(p->boardId);
  if (member == nullptr) {
    v.reason = "unknown member " + p->boardId;
    return v;
  }
  if (p->boardId == league.boardId) {
    v.reason = "this board's own packet";
    return v;
  }
  const bool thisMonth = p->year == context.year && p->month == context.month;
  const int lastYear = context.month == 1 ? context.year - 1 : context.year;
  const int lastMonth = context.month == 1 ? 12 : context.month - 1;
  const bool inGrace = p->year == lastYear && p->month == lastMonth && context.day <= kGraceDays;
  if (!thisMonth && !inGrace) {
    v.reason = "wrong month " + std::to_string(p->month) + "/" + std::to_string(p->year);
    return v;
  }
  if (!SignatureValid(bytes, member->publicKey)) {
    v.reason = "bad signature for member " + p->boardId;
    return v;
  }
  if (p->handsPerDay != league.handsPerDay) {
    v.reason = "another number of hands a day (" + std::to_string(p->handsPerDay) +
               ", this league deals " + std::to_string(league.handsPerDay) + ")";
    return v;
  }
  if (p->handsDigest != (thisMonth ? context.currentDigest : context.lastMonthDigest)) {
    v.reason = "other decks than this board's (hands-file digest differs)";
    return v;
  }
  // This month's scores stop at the sender's possible today (a day ahead for time zones);
  // last month's may fill every day.
  const int days = DaysOfMonth(p->year, p->month);
  DropImplausible(*p, days, thisMonth ? context.day + 1 : days);
  v.packet = std::move(p);
  return v;
}

namespace {

// A 32-byte subkey of the deck secret for one purpose (`context`, 8 characters).
std::array<uint8_t, 32> Subkey(const LeagueConfig& league, uint64_t id, const char* context) {
  if (sodium_init() < 0) throw LeagueError(platform::kBadData, "libsodium cannot start");
  std::array<uint8_t, 32> key{};
  crypto_kdf_derive_from_key(key.data(), key.size(), id, context, league.deckSecret.data());
  return key;
}

// A ChaCha20 keystream read 4 bytes a draw; the key is wiped when the stream goes.
class KeyedStream {
 public:
  explicit KeyedStream(const std::array<uint8_t, 32>& key) : key_(key) {}
  ~KeyedStream() {
    sodium_memzero(key_.data(), key_.size());
    sodium_memzero(buffer_.data(), buffer_.size());
  }
  KeyedStream(const KeyedStream&) = delete;
  KeyedStream& operator=(const KeyedStream&) = delete;

  // A position 1..n, every one equally likely: draws at or above the last whole multiple
  // of n below 2^32 are thrown away.
  int Position(int n) {
    const auto range = static_cast<uint32_t>(n);
    const uint32_t limit = static_cast<uint32_t>(0x100000000ULL - (0x100000000ULL % range));
    for (;;) {
      const uint32_t x = Next();
      if (x < limit) return static_cast<int>(x % range) + 1;
    }
  }

 private:
  // The next 32 bits of the keystream.
  uint32_t Next() {
    if (at_ == buffer_.size()) {
      buffer_.fill(0);
      const std::array<uint8_t, crypto_stream_chacha20_NONCEBYTES> nonce{};
      crypto_stream_chacha20_xor_ic(buffer_.data(), buffer_.data(), buffer_.size(), nonce.data(),
                                    block_, key_.data());
      block_ += buffer_.size() / 64;
      at_ = 0;
    }
    uint32_t x = 0;
    for (int i = 0; i < 4; ++i) x |= static_cast<uint32_t>(buffer_[at_ + i]) << (8 * i);
    at_ += 4;
    return x;
  }

  std::array<uint8_t, 32> key_;
  std::array<uint8_t, 4096> buffer_{};
  size_t at_ = 4096;
  uint64_t block_ = 0;
};

}  // namespace

uint32_t DeckState(const LeagueConfig& league, int year, int month) {
  if (sodium_init() < 0) throw LeagueError(platform::kBadData, "libsodium cannot start");
  const std::string input =
      "court-walls league decks\n" + league.leagueId + "\n" + std::to_string(year * 100 + month);
  std::array<uint8_t, 32> out{};
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const uint8_t*>(input.data()),
                     input.size(), league.deckSecret.data(), league.deckSecret.size());
  // The generator's state is 24 bits wide.
  return static_cast<uint32_t>(out[0]) | static_cast<uint32_t>(out[1]) << 8 |
         static_cast<uint32_t>(out[2]) << 16;
}

game::DrawSource DeckDraws(const LeagueConfig& league, int year, int month) {
  const int key = year * 100 + month;
  if (key < league.newDecksFrom) return game::OldGeneratorDraws(DeckState(league, year, month));
  // The month's key: a subkey of the deck secret for the month, keyed over the league id.
  std::array<uint8_t, 32> monthKey = Subkey(league, static_cast<uint64_t>(key), "CWdecks2");
  std::array<uint8_t, 32> streamKey{};
  crypto_generichash(streamKey.data(), streamKey.size(),
                     reinterpret_cast<const uint8_t*>(league.leagueId.data()),
                     league.leagueId.size(), monthKey.data(), monthKey.size());
  sodium_memzero(monthKey.data(), monthKey.size());
  auto stream = std::make_shared<KeyedStream>(streamKey);
  sodium_memzero(streamKey.data(), streamKey.size());
  return [stream](int n) { return stream->Position(n); };
}

Digest HandsDigest(const LeagueConfig& league, std::span<const uint8_t> bytes) {
  std::array<uint8_t, 32> key = Subkey(league, 1, "CWhands2");
  Digest d{};
  crypto_generichash(d.data(), d.size(), bytes.data(), bytes.size(), key.data(), key.size());
  sodium_memzero(key.data(), key.size());
  return d;
}

Bytes LeagueHandsFile(const LeagueConfig& league, int year, int month, int days) {
  return game::EncodeMonth(game::ShuffleDays(DeckDraws(league, year, month), days, {}));
}

}  // namespace league
