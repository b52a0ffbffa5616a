// A league of boards for the tests: members with fresh key pairs, league files written with
// the owner-only mode, and packets of given players.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "league/league.h"
#include "tests/support/test_door.h"

namespace leaguetest {

// One member board with its key pair.
struct Board {
  std::string id;
  std::string name;
  std::string address;
  league::KeyPair keys;
};

// A league of boards "B1", "B2", ... with one deck secret.
struct League {
  explicit League(int boards, std::string id = "TESTLEAGUE") : id(std::move(id)) {
    deckSecret = league::MakeDeckSecret();
    for (int i = 1; i <= boards; ++i) {
      members.push_back(Board{"B" + std::to_string(i), "Board " + std::to_string(i),
                              "2:5020/" + std::to_string(100 + i), league::MakeKeyPair()});
    }
  }

  // The league file of member `self` (0-based); `extra` lines are added at the end.
  std::string FileText(size_t self, const std::string& extra = "") const {
    std::string t = "# a test league\nleague_id = " + id + "\nleague_name = Test League\n";
    t += "board_id = " + members[self].id + "\n";
    t += "deck_secret = " + league::Hex(deckSecret) + "\n";
    t += "secret_key = " + league::Hex(members[self].keys.secretKey) + "\n";
    t += "inbound = IN\noutbound = OUT\n";
    t += "new_decks_from = 2000-01\nhands_per_day = 3\n";
    for (const Board& b : members) {
      t += "member = " + b.id + ", " + b.name + ", " + b.address + ", " +
           league::Hex(b.keys.publicKey) + "\n";
    }
    return t + extra;
  }

  // The parsed league file of member `self`.
  league::LeagueConfig Config(size_t self, const std::string& extra = "") const {
    return league::ParseLeague(FileText(self, extra), [](const std::string&) { return ""; });
  }

  // Writes member `self`'s league file into a data directory, readable by its owner only.
  void WriteFile(const cwtest::TempDir& dir, size_t self, const std::string& extra = "") const {
    dir.Write(league::kLeagueFile, FileText(self, extra));
    chmod((dir.path() / league::kLeagueFile).c_str(), 0600);
  }

  std::string id;
  league::DeckSecret deckSecret{};
  std::vector<Board> members;
};

// A player of a packet with a month score (points) and, optionally, one day's score.
inline league::PacketPlayer Player(const std::string& name, int64_t points, int day = 0,
                                   int64_t dayPoints = 0) {
  league::PacketPlayer p;
  p.name = name;
  p.monthScore = game::Currency::Points(points);
  p.daysPlayed = 1;
  if (day > 0) p.dayScore[static_cast<size_t>(day)] = game::Currency::Points(dayPoints);
  return p;
}

// A packet of board `board` of the league for a month.
inline league::Packet MakePacket(const League& l, size_t board, int year, int month,
                                 uint64_t sequence, const league::Digest& digest,
                                 std::vector<league::PacketPlayer> players) {
  league::Packet p;
  p.leagueId = l.id;
  p.boardId = l.members[board].id;
  p.year = year;
  p.month = month;
  p.sequence = sequence;
  p.handsPerDay = 3;
  p.handsDigest = digest;
  p.players = std::move(players);
  return p;
}

}  // namespace leaguetest
