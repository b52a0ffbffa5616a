// The league room without a door: the league file and its secrets, the packet codec and its
// signature, the checks a received packet passes (a table of hostile packets), the import
// over a data directory, the league's decks and the standings.
#include "league/league.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "records/records.h"
#include "tests/league/league_fixture.h"
#include "tests/support/test_door.h"

namespace {

using league::Bytes;
using league::Digest;
using league::Packet;
using leaguetest::League;
using leaguetest::MakePacket;
using leaguetest::Player;
namespace fs = std::filesystem;

// Builds a digest with every byte set to `fill`, so tests can stand in distinct hands digests
// without dealing decks: June20 uses 0xAA for this month and 0xBB for last month, and a packet
// built with either fill matches or misses on purpose.
Digest DigestOf(uint8_t fill) {
  Digest d{};
  d.fill(fill);
  return d;
}

// ---- The league file -------------------------------------------------------------------

TEST(LeagueFile, ReadsEveryKeyAndFindsThisBoardAmongTheMembers) {
  // Three members so the parsed board, B2 at index 1, sits between two others; Config(1) parses
  // B2's file text with the extra keys appended at its end.
  const League l(3);
  const league::LeagueConfig c =
      l.Config(1,
               "binkd_outbound = /var/spool/binkd/outbound\nbinkd_zone = 2\nrefused = BAD\n"
               "bulletin_ansi = LEAGUE.ANS\nbulletin_plain = LEAGUE.TXT\n");
  EXPECT_EQ(c.leagueId, "TESTLEAGUE");
  EXPECT_EQ(c.leagueName, "Test League");
  EXPECT_EQ(c.boardId, "B2");
  EXPECT_EQ(c.boardName, "Board 2");  // from its member line when not given
  ASSERT_EQ(c.members.size(), 3u);
  // Member addresses are "2:5020/" plus 100 and the 1-based board number, so the third member, B3,
  // gets 103.
  EXPECT_EQ(c.members[2].address, "2:5020/103");
  EXPECT_EQ(c.members[0].publicKey, l.members[0].keys.publicKey);
  // The secret key parsed is the receiving board's own, B2's, while every member's public key
  // comes from its member line.
  EXPECT_EQ(c.secretKey, l.members[1].keys.secretKey);
  EXPECT_EQ(c.deckSecret, l.deckSecret);
  EXPECT_EQ(c.inbound, "IN");
  EXPECT_EQ(c.binkdZone, 2);
  EXPECT_EQ(c.refused, "BAD");
  EXPECT_EQ(c.ansiBulletin, "LEAGUE.ANS");
  // Board B1's file has no `refused` key, so the default directory name is used.
  EXPECT_EQ(l.Config(0).refused, league::kRefusedDir);
}

// Each case is a league file text that ParseLeague must refuse with a LeagueError of kBadData
// whose message holds the reason and the file name, and never the deck secret or this board's
// secret key in hex, whole or by its first 40 digits.
TEST(LeagueFile, RefusesWhatItCannotUseAndNeverRepeatsASecret) {
  const League l(2);
  // `good` is B1's complete file; every case below either appends a line to it or drops one key
  // and writes a replacement.
  const std::string good = l.FileText(0);
  const std::string deckHex = league::Hex(l.deckSecret);
  const std::string keyHex = league::Hex(l.members[0].keys.secretKey);
  // The seed of another key with this board's public half: a key file damaged or pasted
  // together from two keys.
  league::SecretKey mixed = league::MakeKeyPair().secretKey;
  // Bytes 32 onward of the fresh secret key get B1's public key, so the public half still matches
  // B1's member line and only a check of the seed against it can tell the key is damaged.
  std::copy(l.members[0].keys.publicKey.begin(), l.members[0].keys.publicKey.end(),
            mixed.begin() + 32);
  const std::string damagedKey = league::Hex(mixed);
  // Keeps every line of `good` except the one that starts with `key =`; rfind at position 0 is a
  // prefix test, and the " =" after the key keeps, for example, a secret_key_file line from
  // matching "secret_key".
  auto without = [&](const std::string& key) {
    std::string out;
    std::stringstream in(good);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(key + " =", 0) != 0) out += line + "\n";
    }
    return out;
  };
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // The member cases show the member line's four fields, id, name, address and public key hex,
  // with an empty address allowed; "member id in another case" uses a fresh public key so only the
  // id clash with B1 can cause the refusal, and "two members, one public key" reuses B2's key
  // under a new id.
  const Case cases[] = {
      {"unknown key", good + "colour = red\n", "unknown key \"colour\""},
      {"no equals sign", good + "just words\n", "key = value"},
      {"no league id", without("league_id"), "league_id is missing"},
      {"no deck secret", without("deck_secret"), "deck_secret is missing"},
      {"no secret key", without("secret_key"), "secret_key or secret_key_file is missing"},
      {"no inbound", without("inbound"), "inbound and outbound"},
      {"short deck secret", without("deck_secret") + "deck_secret = " + deckHex.substr(2) + "\n",
       "64 hexadecimal digits"},
      {"key twice", good + "board_id = B2\n", "given twice"},
      {"id with a slash", without("board_id") + "board_id = ../B1\n", "board_id must be"},
      {"member of 3 fields", good + "member = B9, Nine, 2:5020/9\n", "member = board id"},
      {"member twice",
       good + "member = B1, Again, , " + league::Hex(l.members[0].keys.publicKey) + "\n",
       "listed twice"},
      {"bad member address",
       good + "member = B9, Nine, nowhere, " + league::Hex(l.members[1].keys.publicKey) + "\n",
       "address"},
      {"not a member", without("board_id") + "board_id = B7\n", "not among the members"},
      {"another board's key",
       without("secret_key") + "secret_key = " + league::Hex(l.members[1].keys.secretKey) + "\n",
       "does not belong"},
      {"flow files without zone", good + "binkd_outbound = /tmp/out\n", "binkd_zone"},
      {"no new_decks_from", without("new_decks_from"), "new_decks_from is missing"},
      {"new_decks_from not a month", without("new_decks_from") + "new_decks_from = 2026-13\n",
       "new_decks_from must read YYYY-MM"},
      {"no hands_per_day", without("hands_per_day"), "hands_per_day is missing"},
      {"hands_per_day 6", without("hands_per_day") + "hands_per_day = 6\n",
       "hands_per_day must be 1 to 5"},
      {"member id in another case",
       good + "member = b1, Again, , " + league::Hex(league::MakeKeyPair().publicKey) + "\n",
       "same in any case"},
      {"two members, one public key",
       good + "member = B9, Nine, , " + league::Hex(l.members[1].keys.publicKey) + "\n",
       "same public key"},
      {"damaged secret key", without("secret_key") + "secret_key = " + damagedKey + "\n",
       "secret key is damaged"},
  };
  // A case that parses at all is a failure; the checks below run only on the thrown LeagueError.
  for (const Case& c : cases) {
    try {
      league::ParseLeague(c.text, [](const std::string&) { return ""; });
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const league::LeagueError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find("CWLEAGUE.CFG"), std::string::npos) << c.what;
      EXPECT_EQ(message.find(deckHex), std::string::npos) << c.what;
      EXPECT_EQ(message.find(keyHex), std::string::npos) << c.what;
      // A 40-digit prefix is searched as well, so a message that echoes only part of the secret
      // key also fails.
      EXPECT_EQ(message.find(keyHex.substr(0, 40)), std::string::npos) << c.what;
      EXPECT_EQ(e.number(), platform::kBadData) << c.what;
    }
  }
}

// LoadLeague returns no config when there is no league file and throws kBadData when the league
// file or its secret key file is open to anyone but its owner, belongs to another user, or is a
// link.
TEST(LeagueFile, IsReadOnlyWhenOnlyItsOwnerMayReadItOrItsKeyFile) {
  const League l(2);
  cwtest::TempDir dir;
  platform::Files files(dir.path());
  EXPECT_FALSE(league::LoadLeague(files).has_value());  // no league: nothing changes

  l.WriteFile(dir, 0);
  EXPECT_TRUE(league::LoadLeague(files).has_value());
  // Each mode grants something beyond the owner: 0644 and 0640 let others or the group read, 0602
  // lets others write, 0660 lets the group read and write; all four must be refused, so write
  // access by others counts too.
  for (const mode_t mode : {0644, 0640, 0602, 0660}) {
    chmod((dir.path() / league::kLeagueFile).c_str(), mode);
    try {
      league::LoadLeague(files);
      ADD_FAILURE() << std::oct << mode << ": accepted";
    } catch (const league::LeagueError& e) {
      EXPECT_EQ(e.number(), platform::kBadData);
      EXPECT_NE(std::string(e.what()).find("chmod 600 CWLEAGUE.CFG"), std::string::npos);
    }
  }

  // The secret key in a key file made by LEAGUEKEY: the same owner-only rule.
  const std::string publicHex = league::WriteKeyFile(files, "board.key");
  // WriteKeyFile returns the public key in hex and leaves the key file with owner read and write
  // only, 0600.
  EXPECT_EQ(fs::status(dir.path() / "board.key").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THROW(league::WriteKeyFile(files, "board.key"), platform::RunError);  // never over one
  // A league file that names the key file instead of holding secret_key; its one member line
  // carries the public key WriteKeyFile returned, so the pair must match for the load to succeed.
  std::string text = "league_id = L\nboard_id = B1\ndeck_secret = " + league::Hex(l.deckSecret) +
                     "\nsecret_key_file = board.key\ninbound = IN\noutbound = OUT\n"
                     "new_decks_from = 2026-07\nhands_per_day = 3\nmember = B1, One, , " +
                     publicHex + "\n";
  dir.Write(league::kLeagueFile, text);
  chmod((dir.path() / league::kLeagueFile).c_str(), 0600);
  const std::optional<league::LeagueConfig> c = league::LoadLeague(files);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(league::Hex(c->members[0].publicKey), publicHex);
  // With the league file back at 0600, opening only the key file to others is enough for a
  // refusal, and the message names the key file.
  chmod((dir.path() / "board.key").c_str(), 0644);
  try {
    league::LoadLeague(files);
    ADD_FAILURE() << "key file readable by others accepted";
  } catch (const league::LeagueError& e) {
    EXPECT_EQ(e.number(), platform::kBadData);
    EXPECT_NE(std::string(e.what()).find("board.key"), std::string::npos);
  }

  // A key file of another user is refused, however closed its mode.
  if (geteuid() == 0) {
    // Only root can hand the file to uid 4242, so this part runs only under root; the mode stays
    // 0600 throughout, so the owner check alone refuses it.
    ASSERT_EQ(chown((dir.path() / "board.key").c_str(), 4242, 4242), 0);
    try {
      league::LoadLeague(files);
      ADD_FAILURE() << "a key file of another user accepted";
    } catch (const league::LeagueError& e) {
      EXPECT_NE(std::string(e.what()).find("belongs to another user"), std::string::npos)
          << e.what();
    }
    // The file is given back to root, so the link check below fails only because of the link.
    ASSERT_EQ(chown((dir.path() / "board.key").c_str(), 0, 0), 0);
  }

  // A link is refused whatever it points at: the check is on what is opened.
  chmod((dir.path() / "board.key").c_str(), 0600);
  // The link's target is the same 0600 league file that loaded above, so only a refusal of links
  // themselves can reject it.
  fs::rename(dir.path() / league::kLeagueFile, dir.path() / "real.cfg");
  fs::create_symlink("real.cfg", dir.path() / league::kLeagueFile);
  try {
    league::LoadLeague(files);
    ADD_FAILURE() << "a league file through a link accepted";
  } catch (const league::LeagueError& e) {
    EXPECT_NE(std::string(e.what()).find("is a link"), std::string::npos) << e.what();
  }
}

// ---- Packets -----------------------------------------------------------------------------

TEST(LeaguePacket, ComesBackAsWrittenAndVerifiesOnlyWithItsSignersKey) {
  const League l(2);
  league::PacketPlayer p = Player("ALICE", 12345, 3, 4500);
  p.bonus = game::Currency::Points(5000);
  p.handsWon = 4;
  p.daysPlayed = 2;
  // Sequence 7 and a digest of 9s; BOB is the second player with every other field left at zero.
  const Packet sent = MakePacket(l, 0, 2026, 6, 7, DigestOf(9), {p, Player("BOB", 0)});
  // The encoded bytes end in the signature made with B1's secret key, kSignatureSize bytes long,
  // as Resign below relies on.
  const Bytes bytes = league::EncodePacket(sent, l.members[0].keys.secretKey);

  std::string why;
  // DecodePacket takes no key: it only reads the fields back, and `why` holds the reason when it
  // fails; the signature is checked separately below.
  const std::optional<Packet> got = league::DecodePacket(bytes, why);
  ASSERT_TRUE(got.has_value()) << why;
  EXPECT_EQ(got->leagueId, "TESTLEAGUE");
  EXPECT_EQ(got->boardId, "B1");
  EXPECT_EQ(got->year, 2026);
  EXPECT_EQ(got->month, 6);
  EXPECT_EQ(got->sequence, 7u);
  EXPECT_EQ(got->handsDigest, DigestOf(9));
  ASSERT_EQ(got->players.size(), 2u);
  EXPECT_EQ(got->players[0].name, "ALICE");
  EXPECT_EQ(got->players[0].monthScore, game::Currency::Points(12345));
  EXPECT_EQ(got->players[0].bonus, game::Currency::Points(5000));
  EXPECT_EQ(got->players[0].handsWon, 4);
  EXPECT_EQ(got->players[0].daysPlayed, 2);
  EXPECT_EQ(got->players[0].dayScore[3], game::Currency::Points(4500));
  EXPECT_EQ(got->players[1].name, "BOB");

  EXPECT_TRUE(league::SignatureValid(bytes, l.members[0].keys.publicKey));
  // The same bytes must not verify under B2's public key, so a packet cannot pass as another
  // member's.
  EXPECT_FALSE(league::SignatureValid(bytes, l.members[1].keys.publicKey));
}

// Today, the 20th of June 2026, with the hands digests of June and May.
league::ImportContext June20() {
  // Day 20 of June 2026, with this month's decks as a digest of 0xAA bytes and last month's as
  // 0xBB; packets built with those fills are meant to match them.
  league::ImportContext c;
  c.year = 2026;
  c.month = 6;
  c.day = 20;
  c.currentDigest = DigestOf(0xAA);
  c.lastMonthDigest = DigestOf(0xBB);
  return c;
}

// Re-signs bytes changed after signing, as a member gone bad would.
Bytes Resign(Bytes bytes, const league::SecretKey& key) {
  // Drops the trailing signature, signs what is left with libsodium's detached Ed25519 signature,
  // and appends the new one. Bytes changed after encoding then pass the signature check and reach
  // the layout and field checks behind it. `bytes` must hold at least kSignatureSize bytes.
  bytes.resize(bytes.size() - league::kSignatureSize);
  std::array<uint8_t, league::kSignatureSize> sig{};
  crypto_sign_detached(sig.data(), nullptr, bytes.data(), bytes.size(), key.data());
  bytes.insert(bytes.end(), sig.begin(), sig.end());
  return bytes;
}

TEST(LeaguePacket, HostilePacketsAreRefusedWithTheirReason) {
  const League l(2);
  const League other(2, "OTHERLEAGUE");
  // The receiver is B2, so `key`, B1's secret key, signs packets a real member sends.
  const league::LeagueConfig me = l.Config(1);  // board B2 receives from B1
  const auto& key = l.members[0].keys.secretKey;
  // A June 2026 packet from B1 with this month's digest; the sequence defaults to 1, which is
  // accepted because nonzero.
  auto june = [&](std::vector<league::PacketPlayer> players, uint64_t seq = 1) {
    return MakePacket(l, 0, 2026, 6, seq, DigestOf(0xAA), std::move(players));
  };
  const Bytes good = league::EncodePacket(june({Player("ALICE", 100)}), key);
  // The unchanged packet must be taken, so each refusal below comes from its one change.
  ASSERT_TRUE(league::CheckPacket(good, me, June20()).packet.has_value());

  Bytes flipped = good;
  // Byte 30 lies inside the signed content, so flipping one of its bits must break the signature.
  flipped[30] ^= 0x01;
  Bytes extra = good;
  // Byte 7 is inserted just before the signature, after the last player; once re-signed, only the
  // layout check can catch it.
  extra.insert(extra.end() - league::kSignatureSize, 7);
  Bytes cutPlayer = good;
  // The 8 bytes before the signature are cut away, so the last player's record ends early while
  // the signature, once re-signed, stays good.
  cutPlayer.erase(cutPlayer.end() - league::kSignatureSize - 8,
                  cutPlayer.end() - league::kSignatureSize);
  Packet foreign = june({Player("EVE", 1)});
  foreign.leagueId = "OTHERLEAGUE";
  Packet stranger = june({Player("EVE", 1)});
  stranger.boardId = "B9";
  // A packet of B2 signed with B2's own key, so the receiver meets its own board id.
  Packet own = MakePacket(l, 1, 2026, 6, 1, DigestOf(0xAA), {Player("ME", 1)});
  Packet april = june({Player("ALICE", 1)});
  april.month = 4;
  Packet future = june({Player("ALICE", 1)});
  future.month = 7;
  Packet lastYear = june({Player("ALICE", 1)});
  lastYear.year = 2025;
  Packet otherDecks = june({Player("ALICE", 1)});
  otherDecks.handsDigest = DigestOf(0xCC);
  league::PacketPlayer huge = Player("HUGE", 1);
  // The largest raw value as a month score, out of reach of any game score.
  huge.monthScore = game::Currency::FromRaw(INT64_MAX);
  league::PacketPlayer negative = Player("NEG", 1);
  negative.dayScore[2] = game::Currency::FromRaw(-1);
  league::PacketPlayer days = Player("DAYS", 1);
  // 32 days played, more than any month has.
  days.daysPlayed = 32;
  Packet seqZero = june({Player("ALICE", 1)}, 0);
  Bytes version1 = good;
  // Byte 4 holds the packet layout version, as the version 1 and version 9 cases show.
  version1[4] = 1;  // a board not upgraded yet signs the old layout
  Packet fourHands = june({Player("ALICE", 1)});
  fourHands.handsPerDay = 4;
  Packet noHands = june({Player("ALICE", 1)});
  noHands.handsPerDay = 0;

  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  // Each case must give no packet and a reason containing the expected text; the first cases fail
  // on size or layout before any signature is checked.
  const Case cases[] = {
      {"empty file", Bytes(), "truncated"},
      {"cut in the header", Bytes(good.begin(), good.begin() + 70), "truncated"},
      {"cut before the signature", Bytes(good.begin(), good.end() - 10), "truncated"},
      {"not a packet", Bytes(200, 'x'), "not a league packet"},
      {"oversized", Bytes(league::kMaxPacketBytes + 1, 0), "oversized"},
      {"one bit changed", flipped, "bad signature"},
      {"signed by another member",
       league::EncodePacket(june({Player("ALICE", 100)}), l.members[1].keys.secretKey),
       "bad signature"},
      {"signed by an outsider",
       league::EncodePacket(june({Player("ALICE", 100)}), other.members[0].keys.secretKey),
       "bad signature"},
      {"bytes after the players", Resign(extra, key), "bytes after the players"},
      {"a player cut short", Resign(cutPlayer, key), "truncated"},
      {"another league", league::EncodePacket(foreign, key), "another league"},
      {"unknown member", league::EncodePacket(stranger, key), "unknown member B9"},
      {"this board's own", league::EncodePacket(own, l.members[1].keys.secretKey), "own packet"},
      {"two months ago", league::EncodePacket(april, key), "wrong month"},
      {"next month", league::EncodePacket(future, key), "wrong month"},
      {"a year ago", league::EncodePacket(lastYear, key), "wrong month"},
      {"other decks", league::EncodePacket(otherDecks, key), "digest differs"},
      {"score beyond bounds", league::EncodePacket(june({huge}), key), "damaged player 1"},
      {"negative day score", league::EncodePacket(june({negative}), key), "damaged player 1"},
      {"32 days played", league::EncodePacket(june({days}), key), "damaged player 1"},
      {"one name twice", league::EncodePacket(june({Player("ANN", 1), Player("ann ", 2)}), key),
       "damaged player 2"},
      {"name of control characters", league::EncodePacket(june({Player("\x1b\x07", 1)}), key),
       "damaged player 1"},
      {"sequence 0", league::EncodePacket(seqZero, key), "damaged header"},
      {"version 1", Resign(version1, key), "old packet layout: upgrade the sending board"},
      {"version 9",
       [&] {
         // Built in an immediately invoked lambda, so the case can carry a changed copy of `good`
         // re-signed in one expression.
         Bytes b = good;
         b[4] = 9;
         return Resign(b, key);
       }(),
       "unknown packet version"},
      {"another hands a day", league::EncodePacket(fourHands, key),
       "another number of hands a day (4, this league deals 3)"},
      {"no hands a day", league::EncodePacket(noHands, key), "damaged header"},
  };
  // Every hostile case must leave Verdict's packet empty and name its reason.
  for (const Case& c : cases) {
    const league::Verdict v = league::CheckPacket(c.bytes, me, June20());
    EXPECT_FALSE(v.packet.has_value()) << c.what;
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.what << ": " << v.reason;
  }
}

// Control characters are removed from names rather than refusing the packet: ESC, CR and DEL go,
// so "\x1b[2JMAL\rLORY\x7f" becomes "[2JMALLORY". A name made of nothing but control characters is
// refused as a damaged player in the table above.
TEST(LeaguePacket, NamesLoseTheirControlCharacters) {
  const League l(2);
  const Bytes bytes = league::EncodePacket(
      MakePacket(l, 0, 2026, 6, 1, DigestOf(0xAA), {Player("\x1b[2JMAL\rLORY\x7f", 500, 1, 500)}),
      l.members[0].keys.secretKey);
  const league::Verdict v = league::CheckPacket(bytes, l.Config(1), June20());
  ASSERT_TRUE(v.packet.has_value()) << v.reason;
  EXPECT_EQ(v.packet->players[0].name, "[2JMALLORY");
}

// Each case moves "today" and sends a packet of the given month with last month's digest. June 1
// and 7 take May, June 8 does not; January 3 2026 takes December 2025 across the year's turn but
// not December 2026; June 3 refuses April, two months back.
TEST(LeaguePacket, LastMonthIsTakenForSevenDaysAfterItsEnd) {
  const League l(2);
  const league::LeagueConfig me = l.Config(1);
  struct Case {
    int year, month, day;         // today
    int packetYear, packetMonth;  // the packet's month, with last month's decks
    bool taken;
  };
  const Case cases[] = {
      {2026, 6, 1, 2026, 5, true},  {2026, 6, 7, 2026, 5, true},   {2026, 6, 8, 2026, 5, false},
      {2026, 1, 3, 2025, 12, true}, {2026, 1, 3, 2026, 12, false}, {2026, 6, 3, 2026, 4, false},
  };
  for (const Case& c : cases) {
    league::ImportContext ctx = June20();
    ctx.year = c.year;
    ctx.month = c.month;
    ctx.day = c.day;
    Packet p = MakePacket(l, 0, c.packetYear, c.packetMonth, 1, DigestOf(0xBB), {Player("A", 1)});
    const league::Verdict v =
        league::CheckPacket(league::EncodePacket(p, l.members[0].keys.secretKey), me, ctx);
    EXPECT_EQ(v.packet.has_value(), c.taken)
        << c.month << "/" << c.day << " packet " << c.packetMonth << ": " << v.reason;
  }
  // This month's packet must carry this month's decks, not last month's.
  Packet p = MakePacket(l, 0, 2026, 6, 1, DigestOf(0xBB), {Player("A", 1)});
  // A June packet carrying last month's digest 0xBB is refused on June 20, so the last-month
  // digest counts only for last month's packets.
  EXPECT_FALSE(
      league::CheckPacket(league::EncodePacket(p, l.members[0].keys.secretKey), me, June20())
          .packet);
}

// A player whose numbers no game could produce is dropped alone with a reason in refusedPlayers,
// while the packet and its other players are still taken.
TEST(LeaguePacket, PlayersWhoseScoresCannotComeFromTheGameAreLeftOutAlone) {
  const League l(2);
  const league::LeagueConfig me = l.Config(1);
  // Turns whole points into a Currency value, so case scores read as the game's points.
  auto points = [](int64_t p) { return game::Currency::Points(p); };
  struct Case {
    const char* what;
    std::function<void(league::PacketPlayer&)> change;
    const char* reason;  // empty: taken
  };
  // Each change is made to CHEAT, which starts with a month score of 1000 that is also its day 3
  // score; an empty reason means the changed player must still be taken.
  const Case cases[] = {
      {"a fair player", [](league::PacketPlayer&) {}, ""},
      {"a score for tomorrow (time zones)",
       [&](league::PacketPlayer& p) {
         // Day 21 is one day past the receiver's day 20 and is taken, as the sender's clock may be
         // ahead; the month score grows by 200 to 1200, so it stays the sum of the day scores.
         p.dayScore[21] = points(200);
         p.monthScore = points(1200);
       },
       ""},
      {"month score 10^11",
       [&](league::PacketPlayer& p) { p.monthScore = points(100'000'000'000); },
       "month score is not the sum"},
      {"day score 110,000.0001",
       [&](league::PacketPlayer& p) {
         // One raw unit above 110,000 points makes the day score no whole multiple of 100 points,
         // the reason expected here.
         p.dayScore[3] = points(110000) + game::Currency::FromRaw(1);
         p.monthScore = p.dayScore[3];
       },
       "day 3 score is not a whole multiple of 100 points"},
      {"day score of 11 hands",
       [&](league::PacketPlayer& p) {
         // 110,100 points is a whole multiple of 100, so this case fails only on the ceiling of
         // ten hands a day.
         p.dayScore[3] = points(110100);
         p.monthScore = p.dayScore[3];
       },
       "day 3 score is above 10 hands"},
      {"a score the day after tomorrow",
       [&](league::PacketPlayer& p) {
         // Day 22 is two days past the receiver's today, beyond the one-day allowance taken above.
         p.dayScore[22] = points(200);
         p.monthScore = points(1200);
       },
       "day 22 score is after the sender's today"},
      {"day 31 in June",
       [&](league::PacketPlayer& p) {
         // June has 30 days, so a day 31 score cannot come from this month's game.
         p.dayScore[31] = points(200);
         p.monthScore = points(1200);
       },
       "day 31 score is past the month's last day"},
      {"month score not the sum", [&](league::PacketPlayer& p) { p.monthScore = points(1100); },
       "month score is not the sum of the day scores"},
      {"odd bonus", [&](league::PacketPlayer& p) { p.bonus = points(50); }, "bonus is not"},
      {"hands won", [](league::PacketPlayer& p) { p.handsWon = 11; }, "hands won"},
  };
  for (const Case& c : cases) {
    // The base player is consistent: month 1000 equals its only day score, day 3 at 1000.
    league::PacketPlayer cheat = Player("CHEAT", 1000, 3, 1000);
    c.change(cheat);
    // FAIR sits in the same packet, before CHEAT, to show that refusing one player keeps the
    // others.
    const Bytes bytes = league::EncodePacket(
        MakePacket(l, 0, 2026, 6, 1, DigestOf(0xAA), {Player("FAIR", 500, 2, 500), cheat}),
        l.members[0].keys.secretKey);
    const league::Verdict v = league::CheckPacket(bytes, me, June20());
    // The packet itself is taken in every case; only CHEAT may be dropped.
    ASSERT_TRUE(v.packet.has_value()) << c.what << ": " << v.reason;
    std::set<std::string> names;
    for (const auto& p : v.packet->players) names.insert(p.name);
    EXPECT_EQ(names.count("FAIR"), 1u) << c.what << ": the others are applied";
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(names.count("CHEAT"), 1u) << c.what;
      EXPECT_TRUE(v.packet->refusedPlayers.empty()) << c.what;
    } else {
      EXPECT_EQ(names.count("CHEAT"), 0u) << c.what;
      ASSERT_EQ(v.packet->refusedPlayers.size(), 1u) << c.what;
      EXPECT_NE(v.packet->refusedPlayers[0].find("player CHEAT"), std::string::npos);
      EXPECT_NE(v.packet->refusedPlayers[0].find(c.reason), std::string::npos)
          << c.what << ": " << v.packet->refusedPlayers[0];
    }
  }
}

// ---- The import over a data directory ---------------------------------------------------

// A member board's data directory with an inbound directory.
struct Receiver {
  // Members are initialised in declaration order, so `dir` exists before `files` is built over its
  // path; the config is parsed from B's file text and never written to the directory.
  explicit Receiver(const League& l, size_t self)
      : league(l), config(l.Config(self)), files(dir.path()) {
    fs::create_directories(dir.path() / "IN");
  }
  // Drops a packet of board `from` into the inbound directory.
  void Drop(const std::string& name, const Packet& p, size_t from) const {
    // Signs with member `from`'s key, which can differ from the packet's board id to make a
    // forgery.
    const Bytes b = league::EncodePacket(p, league.members[from].keys.secretKey);
    dir.Write("IN/" + name, std::string(b.begin(), b.end()));
  }
  league::ImportReport Import(const league::ImportContext& ctx = June20()) {
    // The timestamp given here becomes the suffix of refused copies, "06202026120000" for
    // 06-20-2026 12:00:00.
    return league::ImportInbound(files, config, ctx, "06-20-2026 12:00:00");
  }
  std::set<std::string> Names(const std::string& sub) const {
    std::set<std::string> out;
    std::error_code ec;
    // The error_code overload makes a missing directory yield an empty set instead of throwing.
    for (const auto& e : fs::directory_iterator(dir.path() / sub, ec)) {
      out.insert(e.path().filename().string());
    }
    return out;
  }

  // Held by reference, so a Receiver must not outlive the League it was built from.
  const League& league;
  league::LeagueConfig config;
  cwtest::TempDir dir;
  platform::Files files;
};

// The import applies only packets newer than what is stored for each member and month, moves every
// other league file to the refused directory with its reason logged, and leaves other files and
// links in the inbound directory.
TEST(LeagueImport, AppliesNewerPacketsOnceAndMovesEveryOtherAsideWithItsReason) {
  const League l(3);
  Receiver r(l, 0);
  r.Drop("b2-a.cwl", MakePacket(l, 1, 2026, 6, 5, DigestOf(0xAA), {Player("BOB", 300, 1, 300)}), 1);
  // An upper-case ".CWL" name is taken as a packet as well; B3's sequence 2 is stored even though
  // it is lower than B2's, as sequences compare per member.
  r.Drop("b3-a.CWL", MakePacket(l, 2, 2026, 6, 2, DigestOf(0xAA), {Player("CAT", 200, 1, 200)}), 2);
  r.dir.Write("IN/netmail.pkt", "other mail");  // not the league's: left alone
  // A link to a packet in the inbound directory is neither applied nor moved, as the names left in
  // IN show.
  fs::create_symlink(r.dir.path() / "IN" / "b2-a.cwl", r.dir.path() / "IN" / "link.cwl");

  league::ImportReport rep = r.Import();
  EXPECT_EQ(rep.applied, 2);
  EXPECT_EQ(rep.refused, 0);
  // Changed months are reported as year × 100 + month, 202606 for June 2026.
  EXPECT_EQ(rep.monthsChanged, std::vector<int>{202606});
  EXPECT_EQ(r.Names("IN"), (std::set<std::string>{"netmail.pkt", "link.cwl"}));
  std::vector<Packet> stored = league::StoredPackets(r.files, r.config, 2026, 6);
  // The stored packets come back ordered by board id, B2 then B3.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].boardId, "B2");
  EXPECT_EQ(stored[1].boardId, "B3");
  const std::string storeB2 = r.dir.Read(league::StoredPacketPath("B2", 2026, 6));

  // The same packet again, an older one, and a bad one: refused, the store unchanged.
  r.Drop("again.cwl", MakePacket(l, 1, 2026, 6, 5, DigestOf(0xAA), {Player("BOB", 300, 1, 300)}),
         1);
  // Sequence 4 is older than the stored 5, so it is refused as a replay though its players differ.
  r.Drop("older.cwl", MakePacket(l, 1, 2026, 6, 4, DigestOf(0xAA), {Player("BOB", 900, 1, 900)}),
         1);
  // B2's packet signed with B3's key: the sequence 9 is the newest, but the signature check
  // refuses it first.
  r.Drop("forged.cwl", MakePacket(l, 1, 2026, 6, 9, DigestOf(0xAA), {Player("BOB", 9900, 1, 9900)}),
         2);
  rep = r.Import();
  EXPECT_EQ(rep.applied, 0);
  EXPECT_EQ(rep.refused, 3);
  EXPECT_TRUE(rep.monthsChanged.empty());
  // The refused packets leave B2's stored file byte for byte unchanged.
  EXPECT_EQ(r.dir.Read(league::StoredPacketPath("B2", 2026, 6)), storeB2);
  EXPECT_EQ(r.Names("IN"), (std::set<std::string>{"netmail.pkt", "link.cwl"}));
  const std::set<std::string> refused = r.Names(league::kRefusedDir);
  EXPECT_EQ(refused.size(), 3u);
  // A refused file keeps its name with the import's timestamp appended.
  EXPECT_EQ(refused.count("again.cwl.06202026120000"), 1u);

  const std::string log = r.dir.Read(league::kLogFile);
  EXPECT_NE(log.find("APPLIED b2-a.cwl: board B2, month 6/2026, sequence 5, 1 players"),
            std::string::npos)
      << log;
  // An equal sequence counts as a replay: a packet must be strictly newer than the stored one.
  EXPECT_NE(log.find("REFUSED again.cwl: replayed: sequence 5 is not newer than 5"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("REFUSED older.cwl: replayed: sequence 4"), std::string::npos);
  EXPECT_NE(log.find("REFUSED forged.cwl: bad signature for member B2"), std::string::npos);

  // A newer packet replaces the member's month.
  r.Drop("b2-b.cwl", MakePacket(l, 1, 2026, 6, 6, DigestOf(0xAA), {Player("BOB", 700, 1, 700)}), 1);
  // Sequence 6 beats the stored 5, so B2's whole month is replaced by BOB's 700.
  EXPECT_EQ(r.Import().applied, 1);
  stored = league::StoredPackets(r.files, r.config, 2026, 6);
  EXPECT_EQ(stored[0].players[0].monthScore, game::Currency::Points(700));
}

// Entries that are links, directories, fifos or names with path characters must neither stop the
// import nor reach the store; each is logged once.
TEST(LeagueImport, HostileInboundEntriesAreLoggedOnceAndNeverStopTheImport) {
  const League l(2);
  Receiver r(l, 0);
  r.Drop("b2.cwl", MakePacket(l, 1, 2026, 6, 5, DigestOf(0xAA), {Player("BOB", 300, 1, 300)}), 1);
  const Bytes store = league::EncodePacket(
      MakePacket(l, 1, 2026, 6, 1, DigestOf(0xAA), {Player("OLD", 100, 1, 100)}),
      l.members[1].keys.secretKey);
  // A stored B2 packet at sequence 1, which the link below points at from the inbound directory.
  r.dir.Write("CWLEAGUE/202606-B2.cwl", std::string(store.begin(), store.end()));
  const fs::path in = r.dir.path() / "IN";
  // A name holding DOS path characters, another pointing into the store, a link loop, a
  // link into the store, a directory and a fifo with packet names.
  r.dir.Write("IN/x\\y.cwl", "junk");
  // A name whose backslashes spell a DOS path into the store; it is read only as an inbound file,
  // refused as junk, and its refused copy has each backslash turned into an underscore.
  r.dir.Write("IN/..\\CWLEAGUE\\202606-B2.cwl", "junk");
  // A link to itself, which can never be opened.
  fs::create_symlink("loop.cwl", in / "loop.cwl");
  fs::create_symlink(r.dir.path() / "CWLEAGUE/202606-B2.cwl", in / "store.cwl");
  fs::create_directory(in / "dir.cwl");
  // A fifo would block a reader, so it must be skipped, not opened.
  ASSERT_EQ(mkfifo((in / "fifo.cwl").c_str(), 0600), 0);
  // binkd's name for a second file of one name.
  r.Drop("b2.cwl.1", MakePacket(l, 1, 2026, 6, 6, DigestOf(0xAA), {Player("BOB", 400, 1, 400)}), 1);

  // Applied are b2.cwl at sequence 5 and b2.cwl.1 at 6; refused are the two junk files; skipped
  // are the loop, the store link, the directory and the fifo.
  league::ImportReport rep = r.Import();
  EXPECT_EQ(rep.applied, 2);
  EXPECT_EQ(rep.refused, 2) << "the two junk files";
  EXPECT_EQ(rep.skipped, 4);
  EXPECT_EQ(r.Names("IN"), (std::set<std::string>{"loop.cwl", "store.cwl", "dir.cwl", "fifo.cwl"}));
  EXPECT_EQ(
      r.Names(league::kRefusedDir),
      (std::set<std::string>{"x_y.cwl.06202026120000", ".._CWLEAGUE_202606-B2.cwl.06202026120000"}))
      << "a refused copy's name holds no path characters";
  const std::vector<Packet> stored = league::StoredPackets(r.files, r.config, 2026, 6);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].sequence, 6u) << "the store was read only as a packet of B2";

  // The next import says nothing more of what it left.
  const std::string log = r.dir.Read(league::kLogFile);
  // A second import counts nothing and writes no log lines for the entries it left behind.
  rep = r.Import();
  EXPECT_EQ(rep.applied + rep.refused + rep.skipped, 0);
  EXPECT_EQ(r.dir.Read(league::kLogFile), log);
  for (const char* name : {"loop.cwl", "store.cwl", "dir.cwl", "fifo.cwl"}) {
    EXPECT_NE(log.find(std::string("SKIPPED ") + name), std::string::npos) << name << "\n" << log;
  }
  // The refused copies are not made again either.
  EXPECT_EQ(r.Names(league::kRefusedDir).size(), 2u) << "nothing is copied again";
}

TEST(LeagueImport, AnUnreadableFileIsLoggedOnceAndLeft) {
  // Root can read a file of mode 0, so the test could not see an unreadable file.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const League l(2);
  Receiver r(l, 0);
  r.dir.Write("IN/closed.cwl", "x");
  chmod((r.dir.path() / "IN/closed.cwl").c_str(), 0);
  // The first import skips and logs the unopenable file; the second counts it no more.
  EXPECT_EQ(r.Import().skipped, 1);
  EXPECT_EQ(r.Import().skipped, 0);
  const std::string log = r.dir.Read(league::kLogFile);
  EXPECT_NE(log.find("SKIPPED closed.cwl: cannot be opened"), std::string::npos) << log;
  // Searching past the first "SKIPPED" finds no second one, so it was logged once.
  EXPECT_EQ(log.find("SKIPPED", log.find("SKIPPED") + 1), std::string::npos) << log;
}

TEST(LeagueImport, AnOversizedFileIsMovedAsideUnread) {
  const League l(2);
  Receiver r(l, 0);
  r.dir.Write("IN/big.cwl", std::string(league::kMaxPacketBytes + 10, 'x'));
  // A file over kMaxPacketBytes is refused on its size.
  const league::ImportReport rep = r.Import();
  EXPECT_EQ(rep.refused, 1);
  EXPECT_NE(r.dir.Read(league::kLogFile).find("REFUSED big.cwl: oversized"), std::string::npos);
  // Nothing of the refused file reaches the store for B2's month.
  EXPECT_FALSE(fs::exists(r.dir.path() / league::kStoreDir / "202606-B2.cwl"));
}

TEST(LeagueImport, WithoutAnInboundDirectoryNothingHappens) {
  const League l(2);
  Receiver r(l, 0);
  // The inbound directory named here does not exist, so the import has nothing to read.
  r.config.inbound = "NOWHERE";
  EXPECT_EQ(r.Import().applied + r.Import().refused, 0);
  // Not even the log file is created.
  EXPECT_FALSE(fs::exists(r.dir.path() / league::kLogFile));
}

// ---- The league's decks ----------------------------------------------------------------

TEST(LeagueDecks, EveryMemberShufflesTheSameDecksNobodyElseCan) {
  // The month's deck state must be the same for every member of a league, below 2^24, and must
  // change with the month, the year and the deck secret.
  const League l(2);
  const League stranger(2);  // another deck secret
  const uint32_t june = league::DeckState(l.Config(0), 2026, 6);
  EXPECT_EQ(june, league::DeckState(l.Config(1), 2026, 6));
  EXPECT_LT(june, 1u << 24);
  EXPECT_NE(june, league::DeckState(l.Config(0), 2026, 7));
  EXPECT_NE(june, league::DeckState(l.Config(0), 2027, 6));
  EXPECT_NE(june, league::DeckState(stranger.Config(0), 2026, 6));

  // One record of HandsRecord::kSize bytes per day of the month, 30 for June.
  const Bytes file = league::LeagueHandsFile(l.Config(0), 2026, 6, 30);
  ASSERT_EQ(file.size(), 30u * game::HandsRecord::kSize);
  // Every day's record must decode to a day that IsSoundDay accepts.
  for (int day = 1; day <= 30; ++day) {
    EXPECT_TRUE(game::IsSoundDay(game::DecodeHands(std::span<const uint8_t>(file).subspan(
        (day - 1) * game::HandsRecord::kSize, game::HandsRecord::kSize))));
  }
  const league::LeagueConfig c = l.Config(0);
  // Both members get the same digest of June's decks, and July's decks give another.
  EXPECT_EQ(league::HandsDigest(c, file),
            league::HandsDigest(l.Config(1), league::LeagueHandsFile(l.Config(1), 2026, 6, 30)));
  EXPECT_NE(league::HandsDigest(c, file),
            league::HandsDigest(c, league::LeagueHandsFile(c, 2026, 7, 30)));
}

TEST(LeagueDecks, FromNewDecksFromOnTheKeyedStreamEarlierMonthsTheOldDeal) {
  const League l(2);
  // Passing an empty extra gives the same config as Config(0).
  const league::LeagueConfig a = l.Config(0, "");
  league::LeagueConfig b = l.Config(1);
  league::LeagueConfig upgraded = a;
  // Months are kept as year × 100 + month, so 202607 puts June 2026 before new_decks_from while
  // the fixture's 2000-01 puts every tested month after it.
  upgraded.newDecksFrom = 202607;
  // Two members with one league file deal identical decks.
  EXPECT_EQ(league::LeagueHandsFile(a, 2026, 7, 31), league::LeagueHandsFile(b, 2026, 7, 31));
  // Before new_decks_from: the old generator at the month's 24-bit state, as every member
  // dealt it before the upgrade; from it on, the keyed stream.
  const Bytes oldJune = game::EncodeMonth(
      game::ShuffleDays(game::OldGeneratorDraws(league::DeckState(a, 2026, 6)), 30, nullptr));
  // Before new_decks_from, the hands file is the old generator's deal seeded with the month's deck
  // state.
  EXPECT_EQ(league::LeagueHandsFile(upgraded, 2026, 6, 30), oldJune);
  // With the fixture's 2000-01, June is dealt on the keyed stream, so it differs from the old
  // deal.
  EXPECT_NE(league::LeagueHandsFile(a, 2026, 6, 30), oldJune);
  EXPECT_EQ(league::LeagueHandsFile(upgraded, 2026, 7, 31),
            league::LeagueHandsFile(a, 2026, 7, 31));
  // Another league id with the same secret deals other decks.
  league::LeagueConfig renamed = a;
  renamed.leagueId = "OTHER";
  // The league id changes the decks even with the same deck secret.
  EXPECT_NE(league::LeagueHandsFile(renamed, 2026, 7, 31), league::LeagueHandsFile(a, 2026, 7, 31));
  // The keyed digest says nothing without the secret: it is not the plain digest.
  const Bytes july = league::LeagueHandsFile(a, 2026, 7, 31);
  Digest plain{};
  // A plain, unkeyed generichash of July's file; HandsDigest must differ from it and from another
  // league's digest, so only holders of the deck secret can compute it.
  crypto_generichash(plain.data(), plain.size(), july.data(), july.size(), nullptr, 0);
  EXPECT_NE(league::HandsDigest(a, july), plain);
  const League stranger(2);
  EXPECT_NE(league::HandsDigest(a, july), league::HandsDigest(stranger.Config(0), july));
}

// ---- Standings ---------------------------------------------------------------------------

TEST(LeagueStandings, RankAllMembersPlayersWithTheLeaguesDayBonusInAStableOrder) {
  // RankLeague joins every member's players into one standing, adds the league's day bonus, and
  // picks a champion for each day.
  const League l(3);
  const league::LeagueConfig c = l.Config(0);
  // Day 2: ZED of B1 and AMY of B3 both score 800 (tied, no bonus); day 5: BOB alone best.
  const std::vector<Packet> packets = {
      MakePacket(l, 0, 2026, 6, 1, {}, {Player("ZED", 1000, 2, 800), Player("YAN", 6000)}),
      MakePacket(l, 1, 2026, 6, 1, {}, {Player("BOB", 1000, 5, 900), Player("ZOE", 0)}),
      MakePacket(l, 2, 2026, 6, 1, {}, {Player("AMY", 1000, 2, 800), Player("ABE", 1000)}),
  };
  // The empty digests play no part in ranking.
  const league::LeagueMonth m = league::RankLeague(c, packets);
  ASSERT_EQ(m.standings.size(), 6u);
  std::vector<std::string> order;
  for (const auto& r : m.standings) order.push_back(r.name + "@" + r.boardId);
  // BOB: 1000 + 5000 = 6000, level with YAN's 6000 but a lower month score; then the three
  // of 1000 by board id, then name.
  EXPECT_EQ(order,
            (std::vector<std::string>{"YAN@B1", "BOB@B2", "ZED@B1", "ABE@B3", "AMY@B3", "ZOE@B2"}));
  // BOB alone is best on day 5 and gets a bonus of 5000, so his total is 1000 + 5000 = 6000.
  EXPECT_EQ(m.standings[1].bonus, game::Currency::Points(5000));
  EXPECT_EQ(m.standings[1].total, game::Currency::Points(6000));
  EXPECT_EQ(m.standings[1].boardName, "Board 2");
  // ZED ties AMY on day 2 at 800, so neither gets the bonus.
  EXPECT_EQ(m.standings[2].bonus, game::Currency());

  // Champions are indexed by day of the month.
  EXPECT_EQ(m.champions[5].name, "BOB");
  EXPECT_EQ(m.champions[5].boardName, "Board 2");
  EXPECT_EQ(m.champions[5].score, game::Currency::Points(900));
  EXPECT_TRUE(m.champions[2].tied);
  EXPECT_EQ(m.champions[2].name, "Player's Tied");
  EXPECT_EQ(m.champions[2].score, game::Currency::Points(800));
  // Day 1 has no scores, so its champion is named "Nobody Yet".
  EXPECT_EQ(m.champions[1].name, "Nobody Yet");

  // The same packets in another order give the same standings.
  const league::LeagueMonth again = league::RankLeague(c, {packets[2], packets[0], packets[1]});
  // Ranking the packets in another order must give the same names, so no tie depends on packet
  // order.
  for (size_t i = 0; i < m.standings.size(); ++i) {
    EXPECT_EQ(again.standings[i].name, m.standings[i].name) << i;
  }
}

TEST(LeagueChampionFile, KeepsLastMonthsChampion) {
  cwtest::TempDir dir;
  platform::Files files(dir.path());
  // With no champion file, the champion read back has an empty name.
  EXPECT_TRUE(league::ReadChampion(files).name.empty());
  // The fields go in the order year, month, name, board name, total.
  league::WriteChampion(files, {2026, 5, "ALICE", "Board 1", game::Currency::Points(12000)});
  const league::LeagueChampion c = league::ReadChampion(files);
  EXPECT_EQ(c.year, 2026);
  EXPECT_EQ(c.month, 5);
  EXPECT_EQ(c.name, "ALICE");
  EXPECT_EQ(c.boardName, "Board 1");
  EXPECT_EQ(c.total, game::Currency::Points(12000));
}

TEST(LeagueFlowFiles, NameTheMembersFloFileAsBinkdLooksForIt) {
  struct Case {
    const char* address;
    int zone;
    const char* path;
  };
  // The node's net and node go in four hex digits each: 5020 is 139c and 101 is 0065. A point gets
  // its own .pnt directory with an eight-digit file. Zone 1 differs from the given zone 2, so it
  // gets outbound ".001", with 250 as 00fa and 12 as 000c. A domain after "@" is ignored; an
  // address with no node, with path characters or with a ";" gives an empty path.
  const Case cases[] = {
      {"2:5020/101", 2, "/ob/139c0065.flo"},
      {"2:5020/101.7", 2, "/ob/139c0065.pnt/00000007.flo"},
      {"1:250/12", 2, "/ob.001/00fa000c.flo"},
      {"2:5020/101@fidonet", 2, "/ob/139c0065.flo"},
      {"2:5020", 2, ""},
      {"../../etc/passwd", 2, ""},
      {"2:5020/101;rm", 2, ""},
  };
  // The trailing slash of "/ob/" is not kept, as "/ob.001" shows for another zone.
  for (const Case& c : cases)
    EXPECT_EQ(league::FlowFilePath("/ob/", c.zone, c.address), c.path) << c.address;
}

}  // namespace
