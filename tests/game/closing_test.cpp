// The closing sequence and the bulletin files: the month's ten best written byte for byte
// to both files, the screens of the closing by exit reason, and a hang-up signal ending
// the run like a dropped carrier.
#include "game/closing.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/play.h"
#include "game/rules.h"
#include "game/tournament.h"
#include "platform/signals.h"
#include "records/records.h"
#include "tests/support/test_door.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"

namespace {

using cwtest::ConsoleRow;
using cwtest::TestDoor;
using game::Currency;
using game::PlayerRecord;

// ANSI sequences of the bulletin, by colour.
const std::string kY = "\x1b[1;33m";  // yellow
const std::string kW = "\x1b[1;37m";  // white
const std::string kR = "\x1b[1;31m";  // light red
const std::string kC = "\x1b[1;36m";  // light cyan
const std::string kM = "\x1b[0;35m";  // magenta

// The two header lines appear unchanged in both bulletins; in the ANSI file each one is preceded
// by the white sequence.
const std::string kHead1 =
    " Rank       Players            Monthly   Monthly    Total   Hands  Days  Todays";
const std::string kHead2 =
    "  ##         Name               Score  +  Bonus  =  Score    Won  Played  Score";

// A player of the month.
PlayerRecord Player(const std::string& name, int64_t month, int won, int days, int64_t today) {
  // DayScore is filled at index 15 because both fixtures set TodayDay to 15, so this value shows
  // in the last column of the bulletin.
  PlayerRecord p = game::NewPlayerRecord(name, 3);
  p.MonthScore = Currency::Points(month);
  p.HandsWon = static_cast<int16_t>(won);
  p.DaysPlayed = static_cast<int16_t>(days);
  p.DayScore[15] = Currency::Points(today);
  return p;
}

// Writes the player file from records in file order.
void WritePlayers(const TestDoor& t, const std::vector<PlayerRecord>& players) {
  // The records are joined with nothing between them, so record n starts at byte (n-1)*kSize,
  // which StoredPlayer relies on.
  std::string bytes;
  for (const PlayerRecord& p : players) {
    const platform::Bytes b = game::Encode(p);
    bytes.append(b.begin(), b.end());
  }
  t.dir.Write("CRTWALLS.DAT", bytes);
}

// The stored player record `n`.
PlayerRecord StoredPlayer(const TestDoor& t, int n) {
  const std::string file = t.dir.Read("CRTWALLS.DAT");
  // n counts from 1: record 1 is bytes 0 to kSize-1, and record 2 starts at kSize.
  const std::string record = file.substr((n - 1) * PlayerRecord::kSize, PlayerRecord::kSize);
  return game::DecodePlayer(platform::Bytes(record.begin(), record.end()));
}

class Bulletins : public ::testing::Test {
 protected:
  Bulletins() {
    vrl::InstallErrorTrap(d);
    d.ErrorStage = 0;
    std::filesystem::create_directory(t.dir.path() / "bulletins");
    // The ANSI path has a backslash and an upper-case directory, but Ansi() reads
    // bulletins/CW.ANS. The test therefore expects the path to land in the existing lower-case
    // directory, with the file name keeping its case.
    d.AnsiBulletinPath = "BULLETINS\\CW.ANS";
    d.PlainBulletinPath = "bulletins/cw.txt";
    // TodayDay matches the DayScore index that Player fills, so each helper player's today score
    // is the one shown.
    tour.TodayDay = 15;
  }
  // The champions file of the month: BRUNO (record 2) won days 3 and 5.
  void WriteChampions() {
    // Days 3 and 5 both name record 2, which is BRUNO in ElevenPlayers. That gives him the 10,000
    // bonus in kRows, 5,000 per day, and a total of 1,000,000 + 10,000 = 1,010,000.
    game::ChampionsRecord c = game::NewChampionsRecord(d);
    c.AllTimeName = "ANN LEE";
    c.AllTimeScore = Currency::Points(1234567);
    c.LastMonthName = "BOBBIE";
    c.LastMonthScore = Currency::Points(5000);
    c.DayChampRecord[3] = 2;
    c.DayChampRecord[5] = 2;
    game::WriteChampions(d, c);
  }
  // The two bulletins as written.
  std::string Ansi() { return t.dir.Read("bulletins/CW.ANS"); }
  std::string Plain() { return t.dir.Read("bulletins/cw.txt"); }

  TestDoor t;
  vrl::Door& d = t.door;
  game::Tournament tour;
};

// Eleven players; EVE and KARL share the tenth total and KARL, later in the file, is left out.
std::vector<PlayerRecord> ElevenPlayers() {
  // The file order matters here: it decides the tie at 500 in EVE's favour, and the ranking runs
  // by total score, not by position in the file.
  return {
      Player("ALICE", 1234567, 3, 10, 1500),
      Player("BRUNO", 1000000, 12, 14, 0),
      Player("CARLA", 900, 0, 1, 900),
      Player("DAVID", 800000, 5, 7, 0),
      Player("EVE", 500, 0, 1, 500),
      Player("FRANK", 50000, 1, 2, 0),
      Player("GRETA VON DER LANGENSTRASSE", 750000, 4, 6, 250000),
      Player("HANS", 2000, 0, 1, 0),
      Player("IRIS", 300000, 2, 3, 0),
      Player("JONAS", 1000, 0, 1, 1000),
      Player("KARL", 500, 0, 1, 500),
  };
}

// The ten player lines as the plain bulletin holds them.
const std::vector<std::string> kRows = {
    "  1.  ALICE                 1,234,567        0   1,234,567   3    10     1,500",
    "  2.  BRUNO                 1,000,000   10,000   1,010,000  12    14         0",
    "  3.  DAVID                   800,000        0     800,000   5     7         0",
    "  4.  GRETA VON DER LANGEN    750,000        0     750,000   4     6   250,000",
    "  5.  IRIS                    300,000        0     300,000   2     3         0",
    "  6.  FRANK                    50,000        0      50,000   1     2         0",
    "  7.  HANS                      2,000        0       2,000   0     1         0",
    "  8.  JONAS                     1,000        0       1,000   0     1     1,000",
    "  9.  CARLA                       900        0         900   0     1       900",
    " 10.  EVE                         500        0         500   0     1       500",
};

// A plain row with the ANSI file's colours put before each of its columns.
std::string Coloured(const std::string& row) {
  // The cuts split each 78-character row into widths 6, 20, 11, 9, 12, 4, 6 and 10. These follow
  // the header's columns: rank, name, monthly score, bonus, total, hands won, days played and
  // today's score. The name column is 20 wide, so GRETA VON DER LANGENSTRASSE shows as GRETA VON
  // DER LANGEN.
  return kW + row.substr(0, 6) + kY + row.substr(6, 20) + kW + row.substr(26, 11) + kW +
         row.substr(37, 9) + kW + row.substr(46, 12) + kY + row.substr(58, 4) + kY +
         row.substr(62, 6) + kW + row.substr(68, 10);
}

TEST_F(Bulletins, TheMonthsBestTenInBothFilesByteForByte) {
  // The champions file goes first so that BRUNO's two day titles count toward his bonus when the
  // bulletins are built.
  WriteChampions();
  WritePlayers(t, ElevenPlayers());
  game::WriteBulletins(d, tour);

  // Both expected files use the same three rules, 79, 79 and 70 bytes long. The plain file opens
  // with a form feed, and the ANSI file opens with a clear-screen sequence.
  const std::string top(79, '\xDF'), dbl(79, '\xCD'), single(70, '\xC4');
  std::string plain =
      "\f\r\n" + std::string(27, ' ') + "* Court Walls Score Card *\r\n" + top + "\r\n" +
      std::string(18, ' ') + "All Time Champion is ANN LEE with 1,234,567\r\n" + "     " + single +
      "\r\n" + std::string(20, ' ') + "Last Months Champion is BOBBIE with 5,000\r\n" + dbl +
      "\r\n" + kHead1 + "\r\n" + kHead2 + "\r\n" + dbl + "\r\n";
  // Only ten rows follow the eleven players. KARL ties EVE at 500 but comes later in the file, so
  // he is left out.
  for (const std::string& row : kRows) plain += row + "\r\n";
  plain += top + "\r\n";
  EXPECT_EQ(Plain(), plain);

  std::string ansi = "\x1b[2J\r\n" + kY + std::string(27, ' ') + "* " + kW +
                     "Court Walls Score Card" + kY + " *\r\n" + kM + top + "\r\n" +
                     std::string(18, ' ') + kY + "All Time Champion " + kR + "is " + kC +
                     "ANN LEE" + kR + " with " + kC + "1,234,567\r\n" + kM + "     " + single +
                     "\r\n" + std::string(20, ' ') + kY + "Last Months Champion " + kR + "is " +
                     kC + "BOBBIE" + kR + " with " + kC + "5,000\r\n" + kM + dbl + "\r\n" + kW +
                     kHead1 + "\r\n" + kW + kHead2 + "\r\n" + kM + dbl + "\r\n";
  for (const std::string& row : kRows) ansi += Coloured(row) + "\r\n";
  // The ANSI file ends with a reset sequence and one more line break after the closing rule.
  ansi += kM + top + "\r\n\x1b[0m\r\n";
  EXPECT_EQ(Ansi(), ansi);
}

TEST_F(Bulletins, WithoutAChampionsFileTheInitialChampionsShowAndNothingIsCreated) {
  // With neither file present, the header names Nobody and No Champ with 0, no player rows follow,
  // and writing the bulletins creates no champions or player file.
  game::WriteBulletins(d, tour);
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CRTWALLS.CHP"));
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CRTWALLS.DAT"));
  const std::string top(79, '\xDF'), dbl(79, '\xCD');
  const std::string expected = "\f\r\n" + std::string(27, ' ') + "* Court Walls Score Card *\r\n" +
                               top + "\r\n" + std::string(23, ' ') +
                               "All Time Champion is Nobody with 0\r\n" + "     " +
                               std::string(70, '\xC4') + "\r\n" + std::string(20, ' ') +
                               "Last Months Champion is No Champ with 0\r\n" + dbl + "\r\n" +
                               kHead1 + "\r\n" + kHead2 + "\r\n" + dbl + "\r\n" + top + "\r\n";
  EXPECT_EQ(Plain(), expected);
}

TEST_F(Bulletins, KeepTheSysopsLinksAndPermissions) {
  // A symbolic link keeps pointing at the bulletin, which keeps its mode.
  const std::filesystem::path target = t.dir.path() / "shown.ans";
  // 20000 bytes is longer than either new bulletin, so any 'x' or '~' left in them would show that
  // the file was not cut to its new length.
  t.dir.Write("shown.ans", std::string(20000, 'x'));  // longer than the new contents
  chmod(target.c_str(), 0640);
  std::filesystem::create_symlink(target, t.dir.path() / "bulletins" / "CW.ANS");
  // A second hard link must show the new bulletin too, so that file is written in place.
  t.dir.Write("bulletins/cw.txt", std::string(20000, '~'));
  ASSERT_EQ(
      link((t.dir.path() / "bulletins" / "cw.txt").c_str(), (t.dir.path() / "shown.txt").c_str()),
      0);
  struct stat before {};
  // The inode and link count are read before the write, so they can later prove that cw.txt was
  // rewritten in place rather than swapped for a new file.
  stat((t.dir.path() / "shown.txt").c_str(), &before);
  game::WriteBulletins(d, tour);
  // The link must still be a link, and its target must now hold exactly the new ANSI bulletin.
  EXPECT_TRUE(std::filesystem::is_symlink(t.dir.path() / "bulletins" / "CW.ANS"));
  EXPECT_EQ(t.dir.Read("shown.ans"), Ansi());
  EXPECT_EQ(Ansi().substr(0, 6), "\x1b[2J\r\n");
  EXPECT_EQ(Ansi().find('x'), std::string::npos);
  // Only the permission bits are compared, and they must still be 0640.
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  struct stat after {};
  stat((t.dir.path() / "shown.txt").c_str(), &after);
  // The same inode and a link count of two show the data went into the existing file. A
  // replacement file under the same name would have left shown.txt holding the old bytes.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(t.dir.Read("shown.txt"), Plain());
  EXPECT_EQ(Plain().find('~'), std::string::npos) << "cut to the new length";
  EXPECT_EQ(Plain().substr(0, 3), "\f\r\n");
  // Nothing is left beside them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.dir.path() / "bulletins"),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(Bulletins, NeedBothPaths) {
  // With one path empty, not even the ANSI file is written.
  d.PlainBulletinPath.clear();
  game::WriteBulletins(d, tour);
  EXPECT_TRUE(std::filesystem::is_empty(t.dir.path() / "bulletins"));
}

TEST_F(Bulletins, AMissingDirectoryGoesToTheErrorTrap) {
  // No directory named NOWHERE exists, so the write fails and the error trap ends the run.
  d.AnsiBulletinPath = "NOWHERE\\CW.ANS";
  // WriteBulletins must set LastProcedure itself, because the error file names it rather than this
  // earlier value.
  d.LastProcedure = "UserLogOff";  // whatever ran before the bulletins
  EXPECT_THROW(game::WriteBulletins(d, tour), vrl::EndOfRun);
  const std::string err = t.dir.Read("CRTWALLS.ERR");
  EXPECT_NE(err.find("ERROR 76 on"), std::string::npos);
  EXPECT_NE(err.find("Last Precedure Was: WriteBulletins\r\n"), std::string::npos) << err;
}

// ---- The closing sequence --------------------------------------------------------------

class Closing : public ::testing::Test {
 protected:
  Closing() {
    // InstallClosing sets d.hooks.closeDoor, which Close calls. ErrorStage is reset after both
    // traps are installed.
    vrl::InstallErrorTrap(d);
    game::InstallClosing(d, tour);
    d.ErrorStage = 0;
    d.LogSetting = "LOG";
    d.BBSType = "Wildcat";
    d.BBSName = "The Court BBS";
    d.AnsiBulletinPath = "CW.ANS";
    d.PlainBulletinPath = "CW.TXT";
    tour.TodayDay = tour.PlayDay = 15;
    // The stored record holds 100 points while tour.Player holds 600. Reading back 600 proves the
    // closing saved the record; reading 100 proves it did not.
    WritePlayers(t, {Player("TEST CALLER", 100, 0, 1, 100)});
    tour.PlayerRecordNumber = 1;
    tour.Player = Player("TEST CALLER", 600, 0, 1, 600);  // a hand played since
    d.OutLine = "board";
    // The word board on row 10 stands for the screen before closing: a normal exit must clear it,
    // and a dropped carrier must leave it.
    vrl::PrintAt(d, 10, 1, 7, 0, 0);
    // Sent drains the output so far, so later checks see only what the closing sends.
    t.Sent();
  }
  // Ends the run for `reason`; returns the reason the run ended with.
  int Close(int reason) {
    // The closing must end by throwing EndOfRun. If closeDoor returns instead, the test records a
    // failure and returns -1, which no exit reason matches.
    d.ExitReason = reason;
    try {
      d.hooks.closeDoor();
    } catch (const vrl::EndOfRun& end) {
      return end.reason();
    }
    ADD_FAILURE() << "the closing returned";
    return -1;
  }
  // The log file's contents.
  std::string Log() { return t.dir.Read("CRTWALLS.LOG"); }

  TestDoor t;
  vrl::Door& d = t.door;
  game::Tournament tour;
};

TEST_F(Closing, ANormalExitUpdatesSaysGoodbyeLogsAndClosesTheLine) {
  EXPECT_EQ(Close(vrl::kNormalExit), vrl::kNormalExit);
  t.Sent();
  EXPECT_EQ(t.caller.Row(1), "Updating Records & Bulletins.....");
  EXPECT_EQ(t.caller.Row(3), "Closing the Wildcat Door and Returning to The Court BBS...");
  EXPECT_EQ(t.caller.Row(5), "Please Wait...");
  EXPECT_EQ(t.caller.Row(10), "") << "cleared first";
  // Column 10 of row 1 is the R of Records, and column 13 of row 3 is the W of Wildcat. This
  // checks that the two parts of each line get their own colours.
  EXPECT_EQ(t.caller.Fg(1, 1), 14);
  EXPECT_EQ(t.caller.Fg(1, 10), 15);
  EXPECT_EQ(t.caller.Fg(3, 13), 14);
  EXPECT_EQ(t.caller.Fg(5, 1), 7);
  EXPECT_EQ(ConsoleRow(t.console, 3), "Closing the Wildcat Door and Returning to The Court BBS...");
  EXPECT_EQ(StoredPlayer(t, 1).MonthScore, Currency::Points(600));
  // The name column is 20 wide and the monthly score column is 11 wide, right-aligned. That puts 9
  // + 8 = 17 spaces between TEST CALLER and 600.
  EXPECT_NE(t.dir.Read("CW.TXT").find("TEST CALLER" + std::string(17, ' ') + "600"),
            std::string::npos);
  EXPECT_NE(Log().find("OUT: 12:00 Normal Exit\r\n"), std::string::npos);
  EXPECT_TRUE(t.line.closed());
  EXPECT_TRUE(d.Closing);
}

TEST_F(Closing, TheNoInputNoticeStaysReadableBeforeTheClosingScreen) {
  d.OutLine = "No input in 5 minutes! ";
  vrl::PrintAt(d, 1, 1, 15, 0, 0);
  std::string shownAfterTwoSeconds;
  // At 2 seconds into the closing, the notice must still be on screen.
  t.clock.After(2, [&] {
    t.Sent();
    shownAfterTwoSeconds = t.caller.Row(1);
  });
  EXPECT_EQ(Close(vrl::kNoInput), vrl::kNoInput);
  EXPECT_EQ(shownAfterTwoSeconds, "No input in 5 minutes!");
  // The closing waits at least 3 seconds before its own screen replaces the notice.
  EXPECT_GE(t.clock.waited(), 3.0);
  t.Sent();
  EXPECT_EQ(t.caller.Row(1), "Updating Records & Bulletins.....");
}

TEST_F(Closing, QuitBeforePlayingSavesNothingAndWritesNoBulletins) {
  EXPECT_EQ(Close(vrl::kQuitBeforePlaying), vrl::kQuitBeforePlaying);
  t.Sent();
  // Row 1 is empty, so quitting before play shows no updating message, yet row 10 is still
  // cleared.
  EXPECT_EQ(t.caller.Row(1), "");
  EXPECT_EQ(t.caller.Row(10), "");
  EXPECT_EQ(t.caller.Row(3), "Closing the Wildcat Door and Returning to The Court BBS...");
  EXPECT_EQ(StoredPlayer(t, 1).MonthScore, Currency::Points(100));
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CW.TXT"));
  EXPECT_NE(Log().find("OUT: 12:00 Quit Before Playing\r\n"), std::string::npos);
}

TEST_F(Closing, ADroppedCarrierKeepsTheScreenAndStillUpdates) {
  t.line.DropCarrier();
  EXPECT_EQ(Close(vrl::kCarrierDropped), vrl::kCarrierDropped);
  // After the carrier drops, the closing writes only to the local console. Rows 1 and 5 get their
  // messages over the uncleared board.
  EXPECT_EQ(t.Sent(), "") << "nothing reaches a caller who has gone";
  EXPECT_EQ(ConsoleRow(t.console, 10), "board") << "not cleared";
  EXPECT_EQ(ConsoleRow(t.console, 1), "Updating Records & Bulletins.....");
  EXPECT_EQ(ConsoleRow(t.console, 5), "Please Wait...");
  EXPECT_EQ(StoredPlayer(t, 1).MonthScore, Currency::Points(600));
  EXPECT_TRUE(std::filesystem::exists(t.dir.path() / "CW.ANS"));
  EXPECT_NE(Log().find("OUT: 12:00 Carrier Dropped\r\n"), std::string::npos);
}

TEST_F(Closing, AHangUpSignalSavesTheRecordAndLogsCarrierDropped) {
  platform::SignalWatch signals;
  d.signals = &signals;
  // The signal is raised before the key wait starts, so the watch must already hold it. GetKey
  // then ends at once as a carrier drop instead of blocking, and the installed closing still saves
  // the record and logs.
  raise(SIGHUP);
  try {
    vrl::GetKey(d, 0);
    ADD_FAILURE() << "the key wait went on";
  } catch (const vrl::EndOfRun& end) {
    EXPECT_EQ(end.reason(), vrl::kCarrierDropped);
  }
  EXPECT_EQ(StoredPlayer(t, 1).MonthScore, Currency::Points(600));
  EXPECT_NE(Log().find("OUT: 12:00 Carrier Dropped\r\n"), std::string::npos);
  EXPECT_TRUE(t.line.closed());
}

// Another node holds the player file while the closing saves the caller's record.
class ClosingWhileLocked : public Closing {
 protected:
  ClosingWhileLocked() {
    // With MultiNode set, the save has to take the file's lock. The exclusive lock held here
    // blocks it until held is reset.
    d.MultiNode = true;
    held = std::make_unique<platform::RecordFile>(t.files, "CRTWALLS.DAT", PlayerRecord::kSize,
                                                  platform::RecordFile::Mode::kReadWrite,
                                                  platform::Lock::kExclusive);
    d.signals = &watch;
  }
  platform::SignalWatch watch;
  std::unique_ptr<platform::RecordFile> held;
};

class SignalWhileLocked : public ClosingWhileLocked, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWhileLocked, EndsTheWaitAndTheRun) {
  // The signal arrives at 2.5 seconds, and the wait stops at its next check, 3.0 seconds. The run
  // keeps kNormalExit as its reason, and the record stays unsaved.
  t.clock.After(2.5, [] { raise(GetParam()); });
  EXPECT_EQ(Close(vrl::kNormalExit), vrl::kNormalExit);
  EXPECT_DOUBLE_EQ(t.clock.waited(), 3.0) << "not the 25 retries";
  EXPECT_EQ(StoredPlayer(t, 1).MonthScore, Currency::Points(100)) << "the file stayed held";
  EXPECT_NE(Log().find("OUT: 12:00 Normal Exit\r\n"), std::string::npos);
  EXPECT_TRUE(t.line.closed());
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CRTWALLS.ERR")) << "no lock time-out";
}

// The same test runs for SIGTERM and SIGHUP, and the name generator gives each run a readable
// suffix.
INSTANTIATE_TEST_SUITE_P(Closing, SignalWhileLocked, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "Terminate" : "HangUp");
                         });

TEST_F(ClosingWhileLocked, ALossTheClosingBeganWithStillWaitsToSaveTheRecord) {
  t.line.DropCarrier();
  // Unlike a signal during the wait, a carrier already gone when the closing began does not stop
  // the wait. The lock lifts at 4.5 seconds, and the record is then saved.
  t.clock.After(4.5, [&] { held.reset(); });  // the other node lets go
  EXPECT_EQ(Close(vrl::kCarrierDropped), vrl::kCarrierDropped);
  EXPECT_EQ(StoredPlayer(t, 1).MonthScore, Currency::Points(600));
  EXPECT_NE(Log().find("OUT: 12:00 Carrier Dropped\r\n"), std::string::npos);
}

// A run that scored and ends at a hand's prompt (hang-up, no input, time limit) never
// leaves the hand with "Q"; the closing brings the day's champion up to date instead.
class ClosingAfterPlay : public Closing {
 protected:
  ClosingAfterPlay() {
    // A fresh champions file means day 15 starts with no champion.
    game::WriteChampions(d, game::NewChampionsRecord(d));
    play.tournament = tour;
    play.tournament.Player = Player("TEST CALLER", 100, 0, 1, 100);
    // This installs the closing again, over the fixture's, so it works on play.tournament, whose
    // Player starts at 100 points.
    game::InstallClosing(d, play.tournament);
  }
  game::Play play;
};

TEST_F(ClosingAfterPlay, MakesTheRunsScoreOfThePlayDayItsChampion) {
  for (const int reason :
       {vrl::kCarrierDropped, vrl::kNoInput, vrl::kTimeLimit, vrl::kNormalExit}) {
    SCOPED_TRACE(reason);
    game::WriteChampions(d, game::NewChampionsRecord(d));
    // play is shared by all four passes, so the points add up across them. dayScore is read after
    // the points are added and before the close, so it is the score the champion entry must hold.
    game::AddPoints(play, Currency::Points(500));
    const Currency dayScore = play.tournament.Player.DayScore[15];
    EXPECT_EQ(Close(reason), reason);
    const game::ChampionsRecord c = game::ReadChampions(d);
    // Record 1 is TEST CALLER's place in the one-record player file, and the name is stored padded
    // to 30.
    EXPECT_EQ(c.DayChampRecord[15], 1);
    EXPECT_EQ(c.DayChampName[15], game::FixedText("TEST CALLER", 30));
    EXPECT_EQ(c.DayChampScore[15], dayScore);
    EXPECT_EQ(c.AllTimeScore, play.tournament.Player.MonthScore);
    // The bulletins already count the day's bonus.
    EXPECT_NE(t.dir.Read("CW.TXT").find("5,000"), std::string::npos);
  }
}

TEST_F(ClosingAfterPlay, NeverMakesAChampionsFileCutShortWholeAgain) {
  // A champions file shorter than one record must stay exactly as found. The player record is
  // still saved, and the error file gives the reason.
  t.dir.Write("CRTWALLS.CHP", "cut short");
  game::AddPoints(play, Currency::Points(500));
  EXPECT_EQ(Close(vrl::kNormalExit), vrl::kNormalExit) << "the run closes as usual";
  EXPECT_EQ(t.dir.Read("CRTWALLS.CHP"), "cut short");
  EXPECT_EQ(StoredPlayer(t, 1).MonthScore, play.tournament.Player.MonthScore);
  EXPECT_NE(t.dir.Read("CRTWALLS.ERR").find("Reason: champions file CRTWALLS.CHP holds no whole"),
            std::string::npos);
  EXPECT_NE(Log().find("OUT: 12:00 Normal Exit\r\n"), std::string::npos);
}

TEST_F(ClosingAfterPlay, LeavesOutTheRecordAndTheDayOfAMonthClosedMeanwhile) {
  // The run began in June; another node's start closed June meanwhile and began July
  // without a player file.
  play.tournament.Champions = game::NewChampionsRecord(d);
  game::AddPoints(play, Currency::Points(500));
  // The clock moves 60 seconds into the next month's first day, which the log shows as 00:01.
  t.clock.Set("07-01-2026", 60.0);
  const game::ChampionsRecord july = game::NewChampionsRecord(d);
  game::WriteChampions(d, july);
  // Removing the player file stands for the new month that the other node began.
  std::filesystem::remove(t.dir.path() / "CRTWALLS.DAT");
  EXPECT_EQ(Close(vrl::kTimeLimit), vrl::kTimeLimit);
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CRTWALLS.DAT")) << "July has no player";
  // The champions file must match the new month's record byte for byte, so the old day's title is
  // not carried into it.
  EXPECT_EQ(game::Encode(game::ReadChampions(d)), game::Encode(july));
  EXPECT_NE(Log().find("NOTE: Record of TEST CALLER left out: another node closed the month "
                       "meanwhile\r\nOUT: 00:01 Time Limit Exceeded\r\n"),
            std::string::npos)
      << Log();
}

TEST_F(ClosingAfterPlay, LeavesTheChampionsAloneWithoutScoreOrUpdating) {
  // Record 2 holds day 15 with 100 points. That equals TEST CALLER's DayScore[15] from the
  // fixture, so only a rule against unscored runs can keep record 2.
  game::ChampionsRecord held = game::NewChampionsRecord(d);
  held.DayChampRecord[15] = 2;
  held.DayChampName[15] = game::FixedText("OTHER", 30);
  held.DayChampScore[15] = Currency::Points(100);
  game::WriteChampions(d, held);
  // Nothing scored in this run: the equal score read from the file makes no tie.
  EXPECT_EQ(Close(vrl::kCarrierDropped), vrl::kCarrierDropped);
  EXPECT_EQ(game::ReadChampions(d).DayChampRecord[15], 2);
  // A reason that skips the updating saves nothing and crowns nobody.
  game::AddPoints(play, Currency::Points(500));
  EXPECT_EQ(Close(vrl::kQuitBeforePlaying), vrl::kQuitBeforePlaying);
  EXPECT_EQ(game::ReadChampions(d).DayChampRecord[15], 2);
}

}  // namespace
