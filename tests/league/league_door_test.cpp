// The league in the game's run, over two member boards' data directories: the same decks
// on both, packets sent when a run ends and imported at the next start, the month's
// closing with a late packet, the league screens and bulletins.
#include "league/league_door.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/maintenance.h"
#include "game/tournament.h"
#include "records/records.h"
#include "tests/league/league_fixture.h"
#include "tests/support/test_door.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/end_of_run.h"

namespace {

namespace fs = std::filesystem;
using leaguetest::League;

// One member board: a door over its own data directory with the shipped screen library,
// the game's maintenance and the league installed as the program installs it.
struct MemberBoard {
  MemberBoard(const League& l, size_t self, const std::string& date, double seconds,
              const std::string& extra = "") {
    fs::copy_file(fs::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB", t.dir.path() / "CRTWALLS.SLB");
    fs::create_directories(t.dir.path() / "IN");
    l.WriteFile(t.dir, self, extra);
    t.clock.Set(date, seconds);
    flow.services.dayMaintenance = [](vrl::Door& d, game::Tournament& tour) {
      game::DayMaintenance(d, tour);
    };
    league::InstallLeague(flow, run);
  }
  // A start of the game: the board's maintenance, then the league's.
  void Start() { flow.services.dayMaintenance(t.door, T()); }
  // The players of this board's month, written as the game writes them.
  void Players(const std::vector<std::pair<std::string, int64_t>>& players, int day) {
    std::string bytes;
    for (const auto& [name, points] : players) {
      game::PlayerRecord p = game::NewPlayerRecord(name, 3);
      p.MonthScore = game::Currency::Points(points);
      p.DayScore[day] = p.MonthScore;
      p.DaysPlayed = 1;
      p.HandsPlayed[day] = 1;
      const platform::Bytes b = game::Encode(p);
      bytes.append(b.begin(), b.end());
    }
    t.dir.Write("CRTWALLS.DAT", bytes);
  }
  // The end of a caller's run: the closing's hook after the records are saved.
  void EndRun() { T().hooks.recordsSaved(t.door, T()); }
  game::Tournament& T() { return flow.play.tournament; }
  // The league's ranking of a month as stored here.
  league::LeagueMonth Month(int year, int month) {
    return league::RankLeague(*run.config,
                              league::StoredPackets(t.files, *run.config, year, month));
  }

  cwtest::TestDoor t;
  game::MainFlow flow;
  league::LeagueRun run;
};

// Carries every packet in `from`'s outbound folder for `to` into `to`'s inbound directory,
// as a mailer would.
int Carry(const MemberBoard& from, const std::string& toId, const MemberBoard& to) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(from.t.dir.path() / "OUT" / toId, ec)) {
    fs::copy_file(e.path(), to.t.dir.path() / "IN" / e.path().filename());
    fs::remove(e.path());
    ++n;
  }
  return n;
}

// Names of a ranking, in order, with their totals.
std::vector<std::string> Ranking(const league::LeagueMonth& m) {
  std::vector<std::string> out;
  for (const auto& r : m.standings) out.push_back(r.name + "/" + r.boardId + "/" + r.total.Text());
  return out;
}

TEST(LeagueRun, TwoMembersDealTheSameDecksAndRankEachOthersPlayers) {
  const League l(2);
  MemberBoard a(l, 0, "06-10-2026", 43200.0,
                "binkd_outbound = BINKD/outbound\nbinkd_zone = 2\n"
                "bulletin_ansi = LEAGUE.ANS\nbulletin_plain = LEAGUE.TXT\n");
  MemberBoard b(l, 1, "06-10-2026", 51234.5);  // another time of day: other decks alone
  a.Start();
  b.Start();
  const std::string hands = a.t.dir.Read("CRTWALLS.HND");
  ASSERT_EQ(hands.size(), 30u * game::HandsRecord::kSize);
  EXPECT_EQ(hands, b.t.dir.Read("CRTWALLS.HND"));
  const platform::Bytes expected = league::LeagueHandsFile(*a.run.config, 2026, 6, 30);
  EXPECT_EQ(hands, std::string(expected.begin(), expected.end()));

  a.Players({{"ALICE", 1500}}, 10);
  b.Players({{"BOB", 2500}, {"CAROL", 1500}}, 10);
  a.EndRun();
  b.EndRun();
  // One copy per other member, and a flow-file line that has binkd send and delete it.
  const fs::path copy = a.t.dir.path() / "OUT" / "B2" / "B1-202606.cwl";
  ASSERT_TRUE(fs::exists(copy));
  const std::string flow = a.t.dir.Read("BINKD/outbound/139c0066.flo");
  EXPECT_EQ(flow, "^" + fs::absolute(copy).string() + "\n");
  a.EndRun();  // a newer packet takes the copy's place; the flow line stays single
  EXPECT_EQ(a.t.dir.Read("BINKD/outbound/139c0066.flo"), flow);

  EXPECT_EQ(Carry(a, "B2", b), 1);
  EXPECT_EQ(Carry(b, "B1", a), 1);
  a.Start();
  b.Start();
  // BOB is the day's best in the league: 2500 + 5000. ALICE and CAROL tie at 1500: board
  // id decides.
  const std::vector<std::string> expectedRanking = {"BOB/B2/7500", "ALICE/B1/1500",
                                                    "CAROL/B2/1500"};
  EXPECT_EQ(Ranking(a.Month(2026, 6)), expectedRanking);
  EXPECT_EQ(Ranking(b.Month(2026, 6)), expectedRanking);
  EXPECT_TRUE(fs::is_empty(a.t.dir.path() / "IN"));
  EXPECT_NE(a.t.dir.Read(league::kLogFile).find("APPLIED B2-202606.cwl: board B2"),
            std::string::npos);

  const std::string plain = a.t.dir.Read("LEAGUE.TXT");
  EXPECT_NE(plain.find("BOB               Board 2"), std::string::npos) << plain;
  EXPECT_NE(plain.find("7,500"), std::string::npos);
  EXPECT_NE(plain.find("Last Months League Champion is Nobody Yet"), std::string::npos);
  EXPECT_NE(a.t.dir.Read("LEAGUE.ANS").find("\x1b[1;33mBOB"), std::string::npos);

  // The standings screen, as a caller sees it.
  a.t.line.Type("x");
  league::LeagueStandingsScreen(a.t.door, a.T(), a.run);
  a.t.Sent();
  EXPECT_NE(a.t.caller.Row(1).find("League Standings"), std::string::npos);
  EXPECT_EQ(a.t.caller.Row(10),
            "   1.  BOB               Board 2          2,500    5,000      7,500     0      1");
  EXPECT_EQ(a.t.caller.Text(11, 8, 5), "ALICE");
  EXPECT_EQ(a.t.caller.Text(12, 8, 5), "CAROL");
  EXPECT_NE(a.t.caller.Row(5).find("Test League: 2 boards, 3 players"), std::string::npos);

  a.t.line.Type("x");
  league::LeagueChampionsScreen(a.t.door, a.T(), a.run);
  a.t.Sent();
  EXPECT_EQ(a.t.caller.Text(9, 42, 38), "10  BOB             Board 2      2,500");
  EXPECT_EQ(a.t.caller.Text(5, 2, 14), " 1  Nobody Yet");
}

TEST(LeagueRun, TheMonthsClosingKeepsItsChampionAndALatePacketStillCounts) {
  const League l(2);
  MemberBoard a(l, 0, "05-20-2026", 43200.0);
  a.Start();
  a.Players({{"ALICE", 4000}}, 20);
  a.EndRun();

  // June 3rd: the month is closed at the first start; BOB's May packet arrives late.
  const platform::Bytes mayDecks = league::LeagueHandsFile(*a.run.config, 2026, 5, 31);
  const league::Packet late =
      leaguetest::MakePacket(l, 1, 2026, 5, 3, league::HandsDigest(*a.run.config, mayDecks),
                             {leaguetest::Player("BOB", 9000, 3, 9000)});
  const platform::Bytes bytes = league::EncodePacket(late, l.members[1].keys.secretKey);
  a.t.dir.Write("IN/late.cwl", std::string(bytes.begin(), bytes.end()));
  a.t.clock.Set("06-03-2026", 43200.0);
  a.Start();

  const platform::Bytes juneDecks = league::LeagueHandsFile(*a.run.config, 2026, 6, 30);
  EXPECT_EQ(a.t.dir.Read("CRTWALLS.HND"), std::string(juneDecks.begin(), juneDecks.end()));
  const league::LeagueChampion c = league::ReadChampion(a.t.files);
  EXPECT_EQ(c.month, 5);
  EXPECT_EQ(c.name, "BOB");
  EXPECT_EQ(c.boardName, "Board 2");
  EXPECT_EQ(c.total, game::Currency::Points(14000)) << "day 3's league bonus";
  // May stays in the store for the late days; June starts with this board's empty packet.
  EXPECT_EQ(Ranking(a.Month(2026, 5)), (std::vector<std::string>{"BOB/B2/14000", "ALICE/B1/9000"}));
  EXPECT_TRUE(a.Month(2026, 6).standings.empty());

  // After the seventh day last month's packets are refused.
  a.t.dir.Write("IN/later.cwl", std::string(bytes.begin(), bytes.end()));
  a.t.clock.Set("06-08-2026", 43200.0);
  a.Start();
  EXPECT_NE(a.t.dir.Read(league::kLogFile).find("REFUSED later.cwl: wrong month 5/2026"),
            std::string::npos);
}

TEST(LeagueRun, ThePacketCarriesEveryPlayerOnceWithTheBoardsOwnBonus) {
  const League l(2);
  MemberBoard a(l, 0, "06-10-2026", 43200.0);
  a.Start();
  a.Players({{"ALICE", 1500}, {" alice ", 700}, {"\x1b[5mBOB", 900}}, 10);
  game::ChampionsRecord c = game::ReadChampions(a.t.door);
  c.DayChampRecord[10] = 1;
  c.DayChampRecord[11] = 1;
  game::WriteChampions(a.t.door, c);
  a.EndRun();
  const std::vector<league::Packet> stored =
      league::StoredPackets(a.t.files, *a.run.config, 2026, 6);
  ASSERT_EQ(stored.size(), 1u);
  const league::Packet& p = stored[0];
  // Numbered by the time in microseconds (06-10-2026 12:00:00 on the door's clock, and
  // the seconds the run took).
  const uint64_t noon = 1'781'092'800'000'000u;
  EXPECT_GT(p.sequence, noon);
  EXPECT_LT(p.sequence, noon + 60'000'000u);
  ASSERT_EQ(p.players.size(), 2u) << "the second record of one name is left out";
  EXPECT_EQ(p.players[0].name, "ALICE");
  EXPECT_EQ(p.players[0].bonus, game::Currency::Points(10000));
  EXPECT_EQ(p.players[0].dayScore[10], game::Currency::Points(1500));
  EXPECT_EQ(p.players[1].name, "[5mBOB") << "no control characters";
  EXPECT_EQ(p.handsDigest, league::HandsDigest(
                               *a.run.config, league::LeagueHandsFile(*a.run.config, 2026, 6, 30)));
  const std::string copy = a.t.dir.Read("OUT/B2/B1-202606.cwl");
  EXPECT_TRUE(league::SignatureValid(platform::Bytes(copy.begin(), copy.end()),
                                     l.members[0].keys.publicKey));

  // A lost sequence file a second later: the next packet is still newer than the last.
  std::filesystem::remove(a.t.dir.path() / league::kSequenceFile);
  a.t.clock.Set("06-10-2026", 43260.0);
  a.EndRun();
  const std::vector<league::Packet> later =
      league::StoredPackets(a.t.files, *a.run.config, 2026, 6);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_GT(later[0].sequence, p.sequence);
}

TEST(LeagueRun, TheGraceDaysCompareWithTheDecksReallyDealtLastMonth) {
  const League l(2);
  MemberBoard a(l, 0, "05-20-2026", 43200.0);
  a.Start();
  // This board dealt other decks in May than the league's (it joined in the middle of it).
  const platform::Bytes own =
      game::EncodeMonth(game::ShuffleDays(game::OldGeneratorDraws(7), 31, nullptr));
  a.t.dir.Write("CRTWALLS.HND", std::string(own.begin(), own.end()));
  a.Start();

  const league::Packet late =
      leaguetest::MakePacket(l, 1, 2026, 5, 3, league::HandsDigest(*a.run.config, own),
                             {leaguetest::Player("BOB", 9000, 3, 9000)});
  const platform::Bytes bytes = league::EncodePacket(late, l.members[1].keys.secretKey);
  a.t.dir.Write("IN/late.cwl", std::string(bytes.begin(), bytes.end()));
  a.t.clock.Set("06-03-2026", 43200.0);
  a.Start();
  const std::string log = a.t.dir.Read(league::kLogFile);
  EXPECT_NE(log.find("APPLIED late.cwl: board B2, month 5/2026"), std::string::npos) << log;
}

TEST(LeagueRun, TheLeagueBulletinsKeepTheSysopsLinksAsTheBoardsOwnDo) {
  const League l(2);
  MemberBoard a(l, 0, "06-10-2026", 43200.0,
                "bulletin_ansi = LEAGUE.ANS\nbulletin_plain = LEAGUE.TXT\n");
  // The sysop's BBS shows the plain bulletin under a second name of the same file.
  a.t.dir.Write("LEAGUE.TXT", "old bulletin");
  fs::create_hard_link(a.t.dir.path() / "LEAGUE.TXT", a.t.dir.path() / "BBSMENU.TXT");
  a.Start();
  EXPECT_NE(a.t.dir.Read("BBSMENU.TXT").find("Court Walls League"), std::string::npos)
      << "written in place, as the board's own bulletins";
  EXPECT_EQ(a.t.dir.Read("BBSMENU.TXT"), a.t.dir.Read("LEAGUE.TXT"));
}

TEST(LeagueRun, PacketsMoveOnlyUnderTheLeagueLock) {
  const League l(2);
  MemberBoard a(l, 0, "06-10-2026", 43200.0);
  a.Start();
  const std::string stored = a.t.dir.Read(league::StoredPacketPath("B1", 2026, 6));
  {
    // Another node holds the lock: nothing is numbered, written or imported.
    platform::RecordFile other(a.t.files, league::kLockFile, 1,
                               platform::RecordFile::Mode::kReadWrite, platform::Lock::kExclusive);
    try {
      a.EndRun();
      ADD_FAILURE() << "went on without the lock";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), platform::kPermissionDenied);
    }
    EXPECT_EQ(a.t.dir.Read(league::StoredPacketPath("B1", 2026, 6)), stored);
  }
  a.EndRun();
  EXPECT_NE(a.t.dir.Read(league::StoredPacketPath("B1", 2026, 6)), stored);
}

TEST(LeagueRun, ABoardDealingOtherHandsADayThanItsLeagueIsStoppedAtLoad) {
  const League l(2);
  MemberBoard a(l, 0, "06-10-2026", 43200.0);
  a.T().HandsPerDay = 4;
  try {
    a.Start();
    ADD_FAILURE() << "the run went on";
  } catch (const league::LeagueError& e) {
    EXPECT_EQ(e.number(), platform::kBadData);
    EXPECT_NE(std::string(e.what()).find("set hands per day to 3"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(a.t.dir.path() / "CRTWALLS.HND"));
  EXPECT_EQ(a.t.door.LastProcedure, "LoadLeague");
}

TEST(LeagueRun, AnOutboundCopyReplacesALinkPlantedThereAndNeverWritesThroughIt) {
  const League l(2);
  MemberBoard a(l, 0, "06-10-2026", 43200.0);
  cwtest::TempDir elsewhere;
  elsewhere.Write("victim.txt", "the sysop's own file");
  fs::create_directories(a.t.dir.path() / "OUT" / "B2");
  fs::create_symlink(elsewhere.path() / "victim.txt", a.t.dir.path() / "OUT/B2/B1-202606.cwl");
  a.Start();
  EXPECT_EQ(elsewhere.Read("victim.txt"), "the sysop's own file");
  EXPECT_FALSE(fs::is_symlink(a.t.dir.path() / "OUT/B2/B1-202606.cwl"));
  const std::string copy = a.t.dir.Read("OUT/B2/B1-202606.cwl");
  EXPECT_TRUE(league::SignatureValid(platform::Bytes(copy.begin(), copy.end()),
                                     l.members[0].keys.publicKey));
}

TEST(LeagueRun, AFailureOfTheLeaguesMaintenanceNamesItsProcedure) {
  const League l(2);
  MemberBoard a(l, 0, "06-10-2026", 43200.0);
  a.t.dir.Write("OUT", "a file where the outbound directory should be");
  vrl::InstallErrorTrap(a.t.door);
  a.t.door.ErrorStage = 0;
  EXPECT_THROW(a.Start(), vrl::EndOfRun);
  const std::string errors = a.t.dir.Read("CRTWALLS.ERR");
  EXPECT_NE(errors.find("LeagueMaintenance"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("DaysInMonth"), std::string::npos) << errors;
}

TEST(LeagueBulletins, NoRowPassesEightyColumnsWhateverTheStandingsHold) {
  const League l(2);
  MemberBoard a(l, 0, "06-10-2026", 43200.0);
  a.Start();
  league::LeagueMonth month;
  league::StandingRow huge;
  huge.name = std::string(30, 'N');
  huge.boardName = std::string(40, 'B');
  huge.monthScore = game::Currency::Points(100'000'000'000);
  huge.bonus = game::Currency::Points(155'000'000);
  huge.total = huge.monthScore + huge.bonus;
  huge.handsWon = 32767;
  huge.daysPlayed = 32767;
  month.standings.assign(1200, huge);  // places past 1000 in the screens
  league::LeagueChampion last;
  last.year = 2026;
  last.month = 5;
  last.name = std::string(30, 'C');
  last.boardName = std::string(40, 'D');
  last.total = game::Currency::Points(3'565'000);
  const league::LeagueBulletins b =
      league::BuildLeagueBulletins(a.t.door, *a.run.config, month, last);
  std::istringstream in(b.plain);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_NE(b.plain.find(" *********"), std::string::npos) << "a score too wide shows stars";
  EXPECT_NE(b.plain.find("Last Months League Champion is CCCC"), std::string::npos);
}

TEST(LeagueRun, ALeagueFileOthersMayReadStopsTheStart) {
  const League l(2);
  MemberBoard a(l, 0, "06-10-2026", 43200.0);
  fs::permissions(a.t.dir.path() / league::kLeagueFile, fs::perms::group_read,
                  fs::perm_options::add);
  try {
    a.Start();
    ADD_FAILURE() << "the run went on";
  } catch (const league::LeagueError& e) {
    EXPECT_EQ(e.number(), platform::kBadData);
  }
  EXPECT_FALSE(fs::exists(a.t.dir.path() / "CRTWALLS.HND")) << "nothing done before the check";
  const std::string errors = a.t.dir.Read("CRTWALLS.ERR");
  EXPECT_NE(errors.find("league file refused on 06-10-2026 at 12:00:00: CWLEAGUE.CFG holds a "
                        "league secret and may be read by others"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("(chmod 600 CWLEAGUE.CFG)"), std::string::npos);
}

TEST(LeagueKey, MakesAKeyFileOnceAndPrintsThePublicKey) {
  cwtest::TempDir dir;
  platform::Files files(dir.path());
  std::ostringstream first, second;
  EXPECT_EQ(league::MakeKeyCommand(files, first), 0);
  const std::string key = dir.Read(league::kKeyFile);
  EXPECT_NE(first.str().find("secret_key_file = CWLEAGUE.KEY"), std::string::npos);
  EXPECT_EQ(first.str().find(key.substr(key.find('\n') + 1, 128)), std::string::npos)
      << "the secret key is never shown";
  EXPECT_EQ(league::MakeKeyCommand(files, second), 1) << "a refusal is no success";
  EXPECT_EQ(dir.Read(league::kKeyFile), key) << "never written over";
  EXPECT_NE(second.str().find("no key pair made"), std::string::npos);
}

}  // namespace
