// The editor's edits over the files: what each writes, what it refuses, and how it behaves
// against the game's nodes (a record changed meanwhile, a node maintaining, a file held).
#include <gtest/gtest.h>

#include "edit/tournament_edits.h"
#include "records/bulletins.h"
#include "records/text.h"
#include "tests/edit/edit_fixture.h"

namespace {

using edit::Outcome;
using edittest::EditFixture;
using platform::Lock;
using platform::RecordFile;

// The stored name of a record, trimmed.
std::string Name(const game::PlayerRecord& p) {
  return game::TrimBlanks(p.Name);
}

TEST_F(EditFixture, RenameTakesTheDayChampionsAlongAndLeavesTheOtherRecordsAsTheyWere) {
  // Marking BOB as visited today is what makes the result message say that his own run writes the
  // old name back, which is checked below.
  players[1].LastVisitDate = edittest::kToday;
  Store();
  const std::string before = PlayerFile();
  // The record number and the bytes shown to the sysop go in together; the new name arrives padded
  // and mixed-case, and is stored trimmed and in capitals.
  const edit::EditResult r = edit::RenamePlayer(Context(), 2, Shown(2), "  Robert Smith ");
  ASSERT_EQ(r.outcome, Outcome::kDone) << r.message;
  EXPECT_NE(r.message.find("writes the old name back"), std::string::npos)
      << "BOB visited today: " << r.message;

  const std::string after = PlayerFile();
  // A rename rewrites in place, so the file keeps its length of three 504-byte records.
  ASSERT_EQ(after.size(), before.size());
  // Record 2 starts at byte 504, and its name is its first 30 bytes, blank-padded: bytes 504 to
  // 534.
  EXPECT_EQ(after.substr(504, 30), game::FixedText("ROBERT SMITH", 30))
      << "stored in capitals, as the game stores names";
  EXPECT_EQ(after.substr(0, 504), before.substr(0, 504));
  // Everything outside bytes 504 to 534 must be unchanged: all of record 1, the rest of record 2
  // and all of record 3.
  EXPECT_EQ(after.substr(534), before.substr(534)) << "only the name of record 2 changed";
  const game::ChampionsRecord c = StoredChampions();
  // Days 3 to 5 name record 2, so they follow the rename. Day 6 holds the tie text rather than a
  // player, so it keeps it.
  for (int day : {3, 4, 5}) EXPECT_EQ(game::TrimBlanks(c.DayChampName[day]), "ROBERT SMITH");
  EXPECT_EQ(game::TrimBlanks(c.DayChampName[6]), game::kPlayersTied);
}

TEST_F(EditFixture, RenameRefusesNamesTheGameCouldNotUse) {
  const struct {
    std::string name;
    const char* why;
  } cases[] = {
      {"  ann ", "another player's name in other case and blanks"},
      {"CY", "another player's name"},
      {"     ", "only blanks"},
      {"", "empty"},
      {"Bo\x01", "a control character"},
      {"\x1b[2J", "an escape sequence"},
      {std::string(31, 'X'), "31 characters"},
  };
  // Both files are read once before the loop. Every case is refused, so neither file may differ
  // afterwards.
  const std::string players = PlayerFile(), champions = ChampionsFile();
  for (const auto& c : cases) {
    const edit::EditResult r = edit::RenamePlayer(Context(), 2, Shown(2), c.name);
    EXPECT_EQ(r.outcome, Outcome::kRefused) << c.why;
    EXPECT_FALSE(r.message.empty()) << c.why;
  }
  EXPECT_EQ(PlayerFile(), players);
  EXPECT_EQ(ChampionsFile(), champions);
  // This name differs from the stored Bob only in case and a trailing blank. The name clash check
  // leaves out the record being renamed, so it goes through.
  EXPECT_EQ(edit::RenamePlayer(Context(), 2, Shown(2), "BOB ").outcome, Outcome::kDone)
      << "a player may keep the own name in another case";
}

TEST_F(EditFixture, HandsAreGivenUpToTenAndOnlyUnplayedOnesTakenBack) {
  // ANN has been dealt 3 of 5 allowed hands on day 5, which sets the floor for lowering.
  players[0].HandsPlayed[5] = 3;
  players[0].HandsAllowed[5] = 5;
  Store();
  // Raising to the limit of 10 and lowering to exactly the 3 dealt sit at the two edges of the
  // accepted range.
  EXPECT_EQ(edit::SetHandsAllowed(Context(), 1, Shown(1), 5, 10).outcome, Outcome::kDone);
  EXPECT_EQ(Stored(1).HandsAllowed[5], 10);
  EXPECT_EQ(edit::SetHandsAllowed(Context(), 1, Shown(1), 5, 3).outcome, Outcome::kDone);
  EXPECT_EQ(Stored(1).HandsAllowed[5], 3);

  const std::string before = PlayerFile();
  const struct {
    int day, allowed;
    const char* why;
  } refused[] = {{5, 11, "past the limit of 10"},
                 {5, 2, "fewer than the 3 hands dealt"},
                 {31, 3, "June has no day 31"},
                 {0, 3, "no day 0"}};
  // Each case is refused: 11 is over 10, 2 is under the 3 dealt, day 31 lies past the end of the
  // fixture's 30-day month, and day 0 comes before day 1.
  for (const auto& c : refused) {
    EXPECT_EQ(edit::SetHandsAllowed(Context(), 1, Shown(1), c.day, c.allowed).outcome,
              Outcome::kRefused)
        << c.why;
  }
  EXPECT_EQ(PlayerFile(), before);
}

TEST_F(EditFixture, APlayerInTheDoorNowIsNamedWithTheNodeInsteadOfTheVisit) {
  // BOB is both marked visited today and reported in the door, so the test shows which of the two
  // messages wins.
  players[1].LastVisitDate = edittest::kToday;
  Store();
  edit::EditContext c = Context();
  // The lookup compares game::NameKey values, so it answers node 3 for BOB's name and reports no
  // node for any other.
  c.nodeOf = [](const std::string& name) -> std::optional<int> {
    if (game::NameKey(name) == game::NameKey("BOB")) return 3;
    return std::nullopt;
  };
  const edit::EditResult r = edit::RenamePlayer(c, 2, Shown(2), "Robert");
  ASSERT_EQ(r.outcome, Outcome::kDone) << r.message;
  EXPECT_NE(r.message.find("in the door now on node 3: that run writes the old name back"),
            std::string::npos)
      << r.message;
  // The node message replaces the visited-today one rather than being added to it.
  EXPECT_EQ(r.message.find("visited today"), std::string::npos) << r.message;
}

TEST_F(EditFixture, RemovalLeavesAVacantRecordAndWorksOutTheDaysItHeldAgain) {
  players[1].LastVisitDate = edittest::kToday;
  Store();
  // BOB holds days 3 to 5, so removing him forces those three champions to be worked out again
  // from the day scores left.
  const edit::EditResult r = edit::RemovePlayer(Context(), 2, Shown(2));
  ASSERT_EQ(r.outcome, Outcome::kDone) << r.message;
  EXPECT_NE(r.message.find("saves over the vacant record"), std::string::npos)
      << "the player visited today: " << r.message;

  const std::string file = PlayerFile();
  // Removal keeps record 2 in its slot, so the file stays 3 × 504 = 1512 bytes and record 3 keeps
  // its number.
  ASSERT_EQ(file.size(), 3u * 504) << "the record keeps its place";
  EXPECT_EQ(file.substr(504, 30), std::string(30, ' '));
  // The vacant record's layout: 30 blank name bytes, 398 zero bytes from offset 30 to 428, a
  // 10-blank visit date from 428 to 438, and 66 zero bytes up to 504.
  EXPECT_EQ(file.substr(534, 398), std::string(398, '\0')) << "scores and counts are zero";
  EXPECT_EQ(file.substr(504 + 428, 10), std::string(10, ' ')) << "no visit date";
  EXPECT_EQ(file.substr(504 + 438, 66), std::string(66, '\0'));
  EXPECT_TRUE(game::IsVacant(Stored(2)));
  EXPECT_EQ(Name(Stored(3)), "Cy");

  const game::ChampionsRecord c = StoredChampions();
  // Day 3: ANN and CY are left with 500 each.
  EXPECT_EQ(c.DayChampRecord[3], 0);
  EXPECT_EQ(game::TrimBlanks(c.DayChampName[3]), game::kPlayersTied);
  EXPECT_EQ(c.DayChampScore[3], game::Currency::Points(500));
  // Day 4: ANN's 700 is the best left.
  EXPECT_EQ(c.DayChampRecord[4], 1);
  EXPECT_EQ(game::TrimBlanks(c.DayChampName[4]), "Ann");
  EXPECT_EQ(c.DayChampScore[4], game::Currency::Points(700));
  // Day 5: nobody else scored.
  EXPECT_EQ(c.DayChampRecord[5], 0);
  EXPECT_EQ(game::TrimBlanks(c.DayChampName[5]), game::kNobodyYet);
  EXPECT_EQ(c.DayChampScore[5], game::Currency());
  // Day 6, a tie BOB had no part in, stays.
  EXPECT_EQ(game::TrimBlanks(c.DayChampName[6]), game::kPlayersTied);

  EXPECT_EQ(edit::RemovePlayer(Context(), 2, Shown(2)).outcome, Outcome::kRefused)
      << "a vacant record cannot be removed again";
}

TEST_F(EditFixture, RemovingOneOfATieMakesTheOtherTheChampion) {
  // CY, record 3, shares day 6 with ANN at 300. With CY gone only ANN is left at the top, so
  // record 1 takes the day.
  const edit::EditResult r = edit::RemovePlayer(Context(), 3, Shown(3));
  ASSERT_EQ(r.outcome, Outcome::kDone) << r.message;
  EXPECT_EQ(r.message.find("saves over"), std::string::npos) << "not visited today";
  const game::ChampionsRecord c = StoredChampions();
  EXPECT_EQ(c.DayChampRecord[6], 1);
  EXPECT_EQ(game::TrimBlanks(c.DayChampName[6]), "Ann");
  // Day 3 was BOB's 800 over CY's 500, so removing CY leaves it as it was.
  EXPECT_EQ(c.DayChampRecord[3], 2) << "BOB still holds day 3";
}

TEST_F(EditFixture, ARecordChangedByACallerSinceItWasShownIsNotOverwritten) {
  const platform::Bytes shown = Shown(1);
  // A node saves ANN's record after a hand meanwhile.
  players[0].MonthScore = game::Currency::Points(1700);
  players[0].DayScore[15] = game::Currency::Points(500);
  tourtest::WritePlayers(dir.path(), players);
  const std::string saved = PlayerFile();

  // Each edit compares the shown bytes with what is stored now. Finding them different, it reports
  // kChanged instead of writing.
  EXPECT_EQ(edit::RenamePlayer(Context(), 1, shown, "Anne").outcome, Outcome::kChanged);
  EXPECT_EQ(edit::SetHandsAllowed(Context(), 1, shown, 15, 6).outcome, Outcome::kChanged);
  EXPECT_EQ(edit::RemovePlayer(Context(), 1, shown).outcome, Outcome::kChanged);
  EXPECT_EQ(PlayerFile(), saved) << "the caller's save stands";
  // Shown again, the edit goes through.
  EXPECT_EQ(edit::RenamePlayer(Context(), 1, Shown(1), "Anne").outcome, Outcome::kDone);
  EXPECT_EQ(Stored(1).MonthScore, game::Currency::Points(1700));
}

TEST_F(EditFixture, NothingIsWrittenWhileANodeMaintainsOrHoldsAFile) {
  dir.Write("CRTWALLS.TMP", "Temp File For Multi-Node Maintenance.\r\n");
  const std::string players = PlayerFile(), champions = ChampionsFile();
  {
    // Another node's maintenance holds the lock file's exclusive lock.
    RecordFile maintaining(files, "CRTWALLS.TMP", 1, RecordFile::Mode::kReadWrite,
                           Lock::kExclusive);
    // While the lock file is held exclusively, rename, removal and the all-time reset all stop
    // with kMaintenance.
    EXPECT_EQ(edit::RenamePlayer(Context(), 1, Shown(1), "Anne").outcome, Outcome::kMaintenance);
    EXPECT_EQ(edit::RemovePlayer(Context(), 2, Shown(2)).outcome, Outcome::kMaintenance);
    EXPECT_EQ(
        edit::ResetAllTimeChampion(Context(), edit::ReadTournament(files).storedChampions).outcome,
        Outcome::kMaintenance);
  }
  {
    // A node reading the player file (shared, as the game's saves do) keeps it busy.
    RecordFile reading(files, "CRTWALLS.DAT", 504, RecordFile::Mode::kRead, Lock::kShared);
    // Reading the record for display still works under the shared lock. Only the write is stopped,
    // and it reports kBusy, not kMaintenance.
    const platform::Bytes shown = Shown(1);
    EXPECT_EQ(edit::RenamePlayer(Context(), 1, shown, "Anne").outcome, Outcome::kBusy);
  }
  // The closing braces destroyed both holders. The files are as they were before either block, and
  // the next rename succeeds.
  EXPECT_EQ(PlayerFile(), players);
  EXPECT_EQ(ChampionsFile(), champions);
  // Once the nodes let go, the sysop tries again and the edit is made.
  EXPECT_EQ(edit::RenamePlayer(Context(), 1, Shown(1), "Anne").outcome, Outcome::kDone);
}

TEST_F(EditFixture, NothingIsWrittenToAMonthThatHasEndedOrIsHalfClosed) {
  const std::string players = PlayerFile();
  // A last-month date in the month before today's means the month has ended without being closed,
  // so the edit is refused.
  champions.LastMonthDate = "05-01-2026";
  Store();
  EXPECT_EQ(edit::RenamePlayer(Context(), 1, Shown(1), "Anne").outcome, Outcome::kMaintenance);
  champions.LastMonthDate = "06-01-2026";
  Store();
  // With the month start current, the presence of CRTWALLS.OLD is the only change, and it alone
  // makes the edit refused again.
  dir.Write("CRTWALLS.OLD", "");
  EXPECT_EQ(edit::RenamePlayer(Context(), 1, Shown(1), "Anne").outcome, Outcome::kMaintenance);
  EXPECT_EQ(PlayerFile(), players);
}

TEST_F(EditFixture, TheAllTimeChampionIsResetUnlessItChangedSinceShown) {
  champions.AllTimeName = game::FixedText("Cheater", 30);
  champions.AllTimeScore = game::Currency::Points(999999);
  Store();
  const platform::Bytes shown = edit::ReadTournament(files).storedChampions;
  ASSERT_EQ(edit::ResetAllTimeChampion(Context(), shown).outcome, Outcome::kDone);
  game::ChampionsRecord c = StoredChampions();
  EXPECT_EQ(game::TrimBlanks(c.AllTimeName), "Nobody");
  EXPECT_EQ(c.AllTimeScore, game::Currency());
  EXPECT_EQ(c.AllTimeDate, edittest::kToday);
  EXPECT_EQ(c.DayChampRecord[3], 2) << "the day entries stay";

  // A caller's hand changes the record after it was shown: shown again instead.
  const platform::Bytes old = edit::ReadTournament(files).storedChampions;
  champions = c;
  Champion(15, 1, "Ann", 100);
  Store();
  EXPECT_EQ(edit::ResetAllTimeChampion(Context(), old).outcome, Outcome::kChanged);
  EXPECT_EQ(StoredChampions().DayChampRecord[15], 1);
}

TEST_F(EditFixture, ADamagedPlayerFileIsReportedAndNeverWritten) {
  // Two stray bytes give a length that is not a multiple of 504: 3 × 504 + 2 = 1514.
  const std::string damaged = PlayerFile() + std::string(2, 'x');
  dir.Write("CRTWALLS.DAT", damaged);
  const edit::TournamentView v = edit::ReadTournament(files);
  ASSERT_EQ(v.problems.size(), 1u);
  EXPECT_EQ(v.problems[0].name, "CRTWALLS.DAT");
  EXPECT_EQ(v.problems[0].size, 3u * 504 + 2);
  EXPECT_EQ(v.players.size(), 3u) << "the whole records are shown";
  EXPECT_EQ(edit::RenamePlayer(Context(), 1, v.stored[0], "Anne").outcome, Outcome::kRefused);
  EXPECT_EQ(PlayerFile(), damaged);

  // A 5-byte champions file is too short for a record, so hasChampions is false and a second
  // problem follows the player file's.
  dir.Write("CRTWALLS.CHP", "short");
  const edit::TournamentView w = edit::ReadTournament(files);
  EXPECT_FALSE(w.hasChampions);
  ASSERT_EQ(w.problems.size(), 2u);
  EXPECT_EQ(w.problems[1].name, "CRTWALLS.CHP");
  EXPECT_EQ(w.problems[1].size, 5u);
  EXPECT_EQ(ChampionsFile(), "short");
}

TEST_F(EditFixture, BulletinsAreRewrittenFromTheFilesWithoutTheVacantRecord) {
  ASSERT_EQ(edit::RemovePlayer(Context(), 2, Shown(2)).outcome, Outcome::kDone);
  config::DoorConfig config;
  EXPECT_EQ(edit::RewriteBulletins(Context(), config).outcome, Outcome::kRefused)
      << "no bulletin paths configured";
  config.AnsiBulletinPath = "CW.ANS";
  config.PlainBulletinPath = "CW.ASC";
  // A 5000-byte plain bulletin, longer than the new text, shows that the rewrite replaces the
  // whole file rather than writing over its start.
  dir.Write("CW.ASC", std::string(5000, 'o'));
  ASSERT_EQ(edit::RewriteBulletins(Context(), config).outcome, Outcome::kDone);
  const game::Bulletins expected =
      game::BuildBulletins(StoredChampions(), edit::ReadTournament(files).players, 15);
  EXPECT_EQ(dir.Read("CW.ANS"), expected.ansi);
  EXPECT_EQ(dir.Read("CW.ASC"), expected.plain) << "the old longer text is gone";
  EXPECT_NE(expected.plain.find("Cy"), std::string::npos);
  // Only ANN and CY are left after the removal, so no third place is listed.
  EXPECT_EQ(expected.plain.find("  3."), std::string::npos) << "two players listed";
}

}  // namespace
