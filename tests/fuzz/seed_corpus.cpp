// Writes the seed inputs of the fuzz targets that need encoded records, from the same
// fixtures the tests use: players, a champions record, results and a month of decks.
//   cw_fuzz_seeds CORPUS_DIR     (CORPUS_DIR holds one folder per target)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/shuffle.h"
#include "game/tournament.h"
#include "league/league.h"
#include "records/records.h"
#include "records/text.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"

namespace {

namespace fs = std::filesystem;

// The bytes as a string.
std::string Text(const platform::Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A piece of a fuzzer input: two length bytes, then the bytes.
std::string Piece(const std::string& bytes) {
  std::string out;
  out.push_back(static_cast<char>(bytes.size() & 0xFF));
  out.push_back(static_cast<char>((bytes.size() >> 8) & 0xFF));
  return out + bytes;
}

// Writes one seed file.
void Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

}  // namespace

// Writes the seeds under argv[1].
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cw_fuzz_seeds CORPUS_DIR\n");
    return 2;
  }
  const fs::path corpus = argv[1];
  cwtest::TestDoor t;
  t.clock.Set("05-01-2026", 43200);
  game::ChampionsRecord may = game::NewChampionsRecord(t.door);
  may.DayChampRecord[3] = 1;
  may.DayChampName[3] = game::FixedText("ANN", 30);
  may.DayChampScore[3] = game::Currency::Points(700);
  may.LastUpdateDay = 30;
  std::vector<game::PlayerRecord> players = {tourtest::Player("ANN", 3000),
                                             tourtest::Player("BOB", 0)};
  players[0].DayScore[3] = game::Currency::Points(700);
  game::ResultRecord result;
  result.Name = game::FixedText("ANN", 30);
  result.MonthTotal = game::Currency::Points(3000);
  const std::vector<game::HandsRecord> month =
      game::ShuffleDays(game::OldGeneratorDraws(game::ShuffleRandom::kStart), 31, nullptr);

  const fs::path records = corpus / "records";
  Write(records, "player", '\0' + Text(game::Encode(players[0])));
  Write(records, "hands", '\1' + Text(game::Encode(month[0])));
  Write(records, "champions", '\2' + Text(game::Encode(may)));
  Write(records, "result", '\3' + Text(game::Encode(result)));

  std::string playerFile, handsFile;
  for (const auto& p : players) playerFile += Text(game::Encode(p));
  for (int day = 0; day < 3; ++day) handsFile += Text(game::Encode(month[day]));
  const fs::path maintenance = corpus / "maintenance";
  // The first start in June (May to close), a new day in May, a closing left half done,
  // and a first run.
  Write(maintenance, "new-month",
        std::string("\5\0", 2) + Piece(Text(game::Encode(may))) + Piece(playerFile) +
            Piece(handsFile));
  Write(maintenance, "same-month",
        std::string("\4\x1e", 2) + Piece(Text(game::Encode(may))) + Piece(playerFile) +
            Piece(handsFile));
  Write(maintenance, "closing-left-half-done",
        std::string("\5\0", 2) + Piece(Text(game::Encode(may))) + Piece("") + Piece("") +
            Piece(playerFile));
  Write(maintenance, "first-run", std::string("\2\x10", 2));

  // The data editor's view: a month with players, champions and last month's results; and
  // a player file cut short.
  const fs::path editView = corpus / "edit_view";
  Write(editView, "month",
        Piece(playerFile) + Piece(Text(game::Encode(may))) + Piece(Text(game::Encode(result))));
  Write(editView, "short-player-file", Piece(playerFile.substr(0, 700)) + Piece("") + Piece(""));

  // A member's score packet with two players.
  league::Packet packet;
  packet.leagueId = "NORTH";
  packet.boardId = "COURT";
  packet.year = 2026;
  packet.month = 5;
  packet.sequence = 7;
  packet.handsPerDay = 3;
  for (const auto& p : players) {
    league::PacketPlayer pl;
    pl.name = game::TrimBlanks(p.Name);
    pl.monthScore = p.MonthScore;
    pl.dayScore[3] = p.DayScore[3];
    packet.players.push_back(pl);
  }
  Write(corpus / "league_packet", "two-players",
        Text(league::EncodePacket(packet, league::MakeKeyPair().secretKey)));
  return 0;
}
