// Ways out of a run: the log entry, closing the line, the error trap's retries of a file
// another node holds, its start-up notices and the error report.
#include "vrl_lib/closing.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "tests/support/test_door.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"

namespace {

using cwtest::ConsoleRow;
using cwtest::TestDoor;
using platform::Lock;
using platform::RecordFile;

// Number of times `part` occurs in `text`.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  // The search restarts one byte past each match, so overlapping matches are counted as well.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// True when some row of the caller's screen reads `text`.
bool CallerShows(const TestDoor& t, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (t.caller.Row(row) == text) return true;
  }
  return false;
}

// True when some row of the local console reads `text`.
bool ConsoleShows(const TestDoor& t, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (ConsoleRow(t.console, row) == text) return true;
  }
  return false;
}

// ---- The log -------------------------------------------------------------------------

class LogOff : public ::testing::Test {
 protected:
  LogOff() {
    vrl::InstallErrorTrap(d);
    d.LogSetting = "LOG";
    d.InLine = "IN: TEST CALLER 11:58 06-15-2026 38400 Color";
    // The clock reads 12:34:56, and the log entry is expected to show 12:34 with the seconds
    // dropped.
    t.clock.Set("06-15-2026", 12 * 3600 + 34 * 60 + 56);
  }
  // The log file's contents.
  std::string Log() { return t.dir.Read("CRTWALLS.LOG"); }

  TestDoor t;
  vrl::Door& d = t.door;
};

TEST_F(LogOff, WritesTheRowTheEntryLineAndTheExitWithTheTimeAsHoursAndMinutes) {
  vrl::UserLogOff(d, vrl::kNormalExit);
  // The entry is a row of 58 '=', the stored IN line and the OUT line, each ended by CRLF.
  EXPECT_EQ(Log(), std::string(58, '=') + "\r\n" +
                       "IN: TEST CALLER 11:58 06-15-2026 38400 Color\r\n"
                       "OUT: 12:34 Normal Exit\r\n");
  EXPECT_EQ(d.LastProcedure, "UserLogOff");
}

TEST_F(LogOff, LogInAnyCaseWritesNoLogWritesNothing) {
  d.LogSetting = "log";
  vrl::UserLogOff(d, vrl::kCarrierDropped);
  vrl::UserLogOff(d, vrl::kMaintenanceLock);
  // Two entries of three CRLF-ended lines each make six. "log" in small letters still turns
  // logging on.
  EXPECT_EQ(Count(Log(), "\r\n"), 6);
  EXPECT_NE(Log().find("OUT: 12:34 Carrier Dropped\r\n"), std::string::npos);
  EXPECT_NE(Log().find("OUT: 12:34 Maintenance Lock Time-Out\r\n"), std::string::npos);

  t.dir.Write("CRTWALLS.LOG", "");
  d.LogSetting = "NOLOG";
  vrl::UserLogOff(d, vrl::kNormalExit);
  EXPECT_EQ(Log(), "");
}

TEST_F(LogOff, WaitsForAnotherNodeThatIsWritingTheLog) {
  d.MultiNode = true;
  // Another node's exclusive lock on the log lasts two virtual seconds, and UserLogOff waits it
  // out instead of failing.
  auto other = std::make_unique<RecordFile>(t.files, "CRTWALLS.LOG", 1,
                                            RecordFile::Mode::kReadWrite, Lock::kExclusive);
  t.clock.After(2, [&] { other.reset(); });
  vrl::UserLogOff(d, vrl::kNormalExit);
  EXPECT_EQ(t.clock.waited(), 2);
  EXPECT_NE(Log().find("Normal Exit"), std::string::npos);
}

TEST(LogTexts, EveryExitReason) {
  const std::vector<std::pair<int, std::string>> cases = {
      {2, "Already Played Today"},
      {3, "Quit Before Playing"},
      {4, "Normal Exit"},
      {5, "None ANSI - Aborted Game"},
      {6, "Selected No, To Time Adjustment"},
      {7, "No-Input Time-Out"},
      {8, "Carrier Dropped"},
      {9, "Time Limit Exceeded"},
      {10, "Forced Off By Sysop"},
      {99, "Maintenance Lock Time-Out"},
  };
  for (const auto& [reason, text] : cases) EXPECT_EQ(vrl::LogText(reason), text) << reason;
}

TEST(InLine, NamesThePlayerTimeDateSpeedAndTerminal) {
  TestDoor t;
  t.clock.Set("01-02-2027", 9 * 3600 + 5 * 60 + 59);
  // 09:05:59 is written as 09:05, cut rather than rounded.
  EXPECT_EQ(vrl::MakeInLine(t.door), "IN: TEST CALLER 09:05 01-02-2027 38400 Color");
  t.door.GraphicsMode = 2;
  // GraphicsMode 2 is logged as Mono, and the ANSI mode of the other tests as Color.
  EXPECT_EQ(vrl::MakeInLine(t.door), "IN: TEST CALLER 09:05 01-02-2027 38400 Mono");
}

// ---- Closing the line ----------------------------------------------------------------

TEST(CloseCommPort, ClosesAnOpenLineAndEndsWithTheExitReason) {
  TestDoor t;
  t.door.ExitReason = vrl::kTimeLimit;
  // CloseCommPort never returns. It ends the run with EndOfRun carrying ExitReason, after it has
  // closed the line.
  try {
    vrl::CloseCommPort(t.door);
    ADD_FAILURE() << "returned";
  } catch (const vrl::EndOfRun& end) {
    EXPECT_EQ(end.reason(), vrl::kTimeLimit);
  }
  EXPECT_TRUE(t.line.closed());
  EXPECT_FALSE(t.door.CommOpen);
  EXPECT_EQ(t.door.LastProcedure, "CloseCommPort");
}

// ---- The error trap's retries ----------------------------------------------------------

// A door whose data file CRTWALLS.DAT another node holds locked for a while.
class Retries : public ::testing::Test {
 protected:
  Retries() {
    vrl::InstallErrorTrap(d);
    d.ErrorStage = 0;
    d.MultiNode = true;
    // Whatever setup sent is read off first, so later checks of the caller's screen see only the
    // report.
    t.Sent();
  }
  // Another node holds the file exclusively for `seconds` of virtual time.
  void HeldFor(double seconds) {
    other_ = std::make_unique<RecordFile>(t.files, "CRTWALLS.DAT", 1, RecordFile::Mode::kReadWrite,
                                          Lock::kExclusive);
    t.clock.After(seconds, [this] { other_.reset(); });
  }
  // Reads the file as the game would, counting the attempts. True when it ended the run.
  bool ReadIt() {
    d.LastProcedure = "FindPlayer";
    try {
      // FileOp repeats the whole lambda on each attempt, so `attempts` counts every try, the first
      // included.
      vrl::FileOp(d, [&] {
        ++attempts;
        return t.files.ReadAll("CRTWALLS.DAT", d.SharedLock());
      });
    } catch (const vrl::EndOfRun&) {
      return true;
    }
    return false;
  }

  TestDoor t;
  vrl::Door& d = t.door;
  int attempts = 0;

 private:
  std::unique_ptr<RecordFile> other_;
};

TEST_F(Retries, AFileFreedAfterThreeSecondsCostsThreeRetriesAndNoReport) {
  HeldFor(3);
  EXPECT_FALSE(ReadIt());
  // A lock freed after 3 s costs one first try and three retries a second apart: 4 attempts and 3
  // s waited.
  EXPECT_EQ(attempts, 4);
  EXPECT_EQ(t.clock.waited(), 3);
  // RetryCount returns to 0 after the success, so the next file operation gets the full number of
  // retries.
  EXPECT_EQ(d.RetryCount, 0) << "starts again after the success";
  EXPECT_EQ(t.dir.Read("CRTWALLS.ERR"), "");
  EXPECT_FALSE(d.ReportWritten);
}

TEST_F(Retries, AFileHeldThirtySecondsEndsInTheReportAfterTheTwentySixthFailure) {
  HeldFor(30);
  EXPECT_TRUE(ReadIt());
  // The run ends after 26 attempts, before the 30 s lock ends. The report's time, 12:00:26, shows
  // how long the retries took.
  EXPECT_EQ(attempts, 26);
  EXPECT_EQ(t.dir.Read("CRTWALLS.ERR"),
            "Court Walls ERROR 70 on 06-15-2026 at 12:00:26\r\n"
            "Last Precedure Was: FindPlayer\r\n"
            "Reason: Permission denied: " +
                (t.dir.path() / "CRTWALLS.DAT").string() + " is in use\r\n");
  t.Sent();
  EXPECT_TRUE(CallerShows(t, "Permission denied"));
  EXPECT_TRUE(t.line.closed());
}

TEST_F(Retries, InSingleNodeOperationTheSameErrorGoesStraightToTheReport) {
  HeldFor(30);
  d.MultiNode = false;
  // Single-node files take no lock, so the other node's lock is met only by a locking open.
  d.LastProcedure = "FindPlayer";
  EXPECT_THROW(vrl::FileOp(d,
                           [&] {
                             ++attempts;
                             return t.files.ReadAll("CRTWALLS.DAT", Lock::kShared);
                           }),
               vrl::EndOfRun);
  // Without MultiNode the locked file is not retried: one attempt, no wait and straight to the
  // report.
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(t.clock.waited(), 0);
  EXPECT_NE(t.dir.Read("CRTWALLS.ERR").find("ERROR 70 on"), std::string::npos);
}

// ---- The error report ----------------------------------------------------------------

class Report : public ::testing::Test {
 protected:
  Report() {
    vrl::InstallErrorTrap(d);
    d.ErrorStage = 0;
    t.Sent();
  }
  // Raises error `number` in a file operation; true when the run ended.
  bool Fail(int number) {
    try {
      vrl::FileOp(d, [&] { throw platform::RunError(number, "test"); });
    } catch (const vrl::EndOfRun&) {
      return true;
    }
    return false;
  }

  TestDoor t;
  vrl::Door& d = t.door;
};

TEST_F(Report, SendsTwentyThreeBlackLinesThenTheTextAndTheNotice) {
  d.LastProcedure = "SavePlayer";
  EXPECT_TRUE(Fail(platform::kFileNotFound));
  std::string expected;
  // Twenty-three black-on-black lines clear the caller's view before the message and the notice
  // are sent in bright white.
  for (int i = 0; i < 23; ++i) expected += "\x1b[0;30m\x1b[40m\r\n";
  expected += "\x1b[1;37m\x1b[40mFile not found\r\n";
  expected += "\x1b[1;37m\x1b[40mPlease notify SYSOP of program failure in Court Walls\r\n";
  EXPECT_EQ(t.Sent(), expected);
  EXPECT_TRUE(ConsoleShows(t, "File not found"));
  EXPECT_TRUE(ConsoleShows(t, "Please notify SYSOP of program failure in Court Walls"));
  EXPECT_EQ(t.dir.Read("CRTWALLS.ERR"),
            "Court Walls ERROR 53 on 06-15-2026 at 12:00:00\r\n"
            "Last Precedure Was: SavePlayer\r\n"
            "Reason: test\r\n");
  EXPECT_TRUE(t.line.closed());
}

TEST_F(Report, ShowsTheTextOfEachErrorNumber) {
  const std::vector<std::pair<int, std::string>> cases = {
      {57, "Comm Port I/O Error"}, {64, "Bad file name specified"}, {53, "File not found"},
      {70, "Permission denied"},   {76, "Path Not Found"},          {61, "Unexplainable Error"},
      {6, "Unexplainable Error"}};
  for (const auto& [number, text] : cases) EXPECT_EQ(vrl::ErrorText(number), text) << number;
}

TEST_F(Report, TheNumberIsWrittenWithASignPlaceAndATrailingBlank) {
  // A positive number is written with a blank in the place of its sign and a blank after it. A
  // negative number such as −3 follows "ERROR" with no blank in between.
  EXPECT_EQ(vrl::ErrorFileLine(d, 53), "Court Walls ERROR 53 on 06-15-2026 at 12:00:00");
  EXPECT_EQ(vrl::ErrorFileLine(d, 255), "Court Walls ERROR 255 on 06-15-2026 at 12:00:00");
  EXPECT_EQ(vrl::ErrorFileLine(d, -3), "Court Walls ERROR-3 on 06-15-2026 at 12:00:00");
}

TEST_F(Report, AnErrorWhileWritingTheReportStartsNoSecondOne) {
  // A directory named CRTWALLS.ERR makes appending the report fail, which raises an error inside
  // the error trap.
  std::filesystem::create_directory(t.dir.path() / "CRTWALLS.ERR");  // cannot be appended to
  EXPECT_TRUE(Fail(platform::kPathNotFound));
  const std::string sent = t.Sent();
  // That second error starts no second report, so the caller is asked to notify the sysop only
  // once.
  EXPECT_EQ(Count(sent, "Please notify SYSOP"), 1);
  EXPECT_TRUE(ConsoleShows(t, "Path Not Found")) << "the first report stays on the screen";
  EXPECT_TRUE(t.line.closed());
}

TEST_F(Report, ACarrierLostDuringTheReportIsOnlyNoted) {
  int closings = 0;
  d.hooks.closeDoor = [&] { ++closings; };
  t.line.DropCarrier();
  // kDiskFull has no text of its own and is reported as 61, "Unexplainable Error".
  EXPECT_TRUE(Fail(platform::kDiskFull));
  // A lost carrier during the report switches the run to local mode without calling the closeDoor
  // hook.
  EXPECT_EQ(closings, 0);
  EXPECT_TRUE(d.LocalMode);
  EXPECT_TRUE(ConsoleShows(t, "Unexplainable Error"));
  EXPECT_NE(t.dir.Read("CRTWALLS.ERR").find("ERROR 61 on"), std::string::npos);
}

// ---- Start-up stages -----------------------------------------------------------------

struct StageCase {
  int stage;
  // Stage 5 is the one stage here with no notice.
  int entry;  // 0: no notice
};

class StageNotice : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageNotice, ShowsItsEntryNotesTheErrorAndLeavesTheLineAlone) {
  TestDoor t;
  vrl::Door& d = t.door;
  vrl::InstallErrorTrap(d);
  std::vector<int> shown;
  d.hooks.showScreen = [&](int entry, bool clear) {
    shown.push_back(entry);
    // Start-up notices are drawn over the screen without clearing it first.
    EXPECT_FALSE(clear);
  };
  d.ErrorStage = GetParam().stage;
  d.LastProcedure = "ParaInitialize";
  try {
    vrl::FileOp(d, [&] { throw platform::RunError(platform::kFileNotFound, "drop file"); });
    ADD_FAILURE() << "returned";
  } catch (const vrl::EndOfRun& end) {
    // A start-up stop ends the run with reason 0 and leaves the line open, but the report is still
    // written.
    EXPECT_EQ(end.reason(), 0);
  }
  if (GetParam().entry != 0) {
    EXPECT_EQ(shown, std::vector<int>{GetParam().entry});
  } else {
    EXPECT_TRUE(shown.empty());
  }
  EXPECT_FALSE(t.line.closed());
  EXPECT_TRUE(d.CommOpen);
  EXPECT_EQ(t.dir.Read("CRTWALLS.ERR"),
            "Court Walls ERROR 53 on 06-15-2026 at 12:00:00\r\n"
            "Last Precedure Was: ParaInitialize\r\n"
            "Reason: drop file\r\n");
}

INSTANTIATE_TEST_SUITE_P(Stages, StageNotice,
                         ::testing::Values(StageCase{1, 10}, StageCase{2, 13}, StageCase{3, 15},
                                           StageCase{4, 16}, StageCase{8, 17}, StageCase{10, 11},
                                           StageCase{5, 0}));

TEST(StageNotice, TheHelpAskedForIsNoError) {
  TestDoor t;
  std::vector<int> shown;
  t.door.hooks.showScreen = [&](int entry, bool) { shown.push_back(entry); };
  t.door.ErrorStage = 1;
  // ErrorStop with error 0 at stage 1 shows that stage's notice, entry 10, and writes no report
  // file.
  EXPECT_THROW(vrl::ErrorStop(t.door, 0), vrl::EndOfRun);
  EXPECT_EQ(shown, std::vector<int>{10});
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CRTWALLS.ERR"));
}

TEST(StageNotice, ALockedFileInMultiNodeStartUpIsRetriedFirst) {
  TestDoor t;
  vrl::InstallErrorTrap(t.door);
  t.door.MultiNode = true;
  t.door.ErrorStage = 4;
  int attempts = 0;
  vrl::FileOp(t.door, [&] {
    // PermissionDenied during a multi-node start-up is retried. Two failures cost two 1-second
    // waits before the third attempt succeeds.
    if (++attempts < 3) throw platform::RunError(platform::kPermissionDenied, "drop file");
  });
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(t.clock.waited(), 2);
}

// ---- Hang-up signals -------------------------------------------------------------------

TEST(HangUpSignal, EndsALocalRunAsALostCarrierDoes) {
  TestDoor t;
  t.MakeLocal();
  platform::SignalWatch signals;
  t.door.signals = &signals;
  int closings = 0;
  t.door.hooks.closeDoor = [&] { ++closings; };
  // Before any signal, CheckCarrier returns normally.
  EXPECT_NO_THROW(vrl::CheckCarrier(t.door));
  raise(SIGHUP);
  EXPECT_THROW(vrl::CheckCarrier(t.door), vrl::EndOfRun);
  // SIGHUP ends even a local run through the closeDoor hook, exactly once, with the lost-carrier
  // exit reason.
  EXPECT_EQ(closings, 1);
  EXPECT_EQ(t.door.ExitReason, vrl::kCarrierDropped);

  t.door.Closing = true;  // inside the closing sequence it is only noted
  // Once Closing is set, a pending hang-up does not call closeDoor again.
  EXPECT_NO_THROW(vrl::CheckCarrier(t.door));
  EXPECT_EQ(closings, 1);
}

TEST(HangUpSignal, StopsARemoteRunSendingToTheCaller) {
  TestDoor t;
  platform::SignalWatch signals;
  t.door.signals = &signals;
  t.door.hooks.closeDoor = [] {};
  raise(SIGTERM);
  int col = 1;
  // SIGTERM stops the run at its next input and switches it to local mode. Output printed later,
  // even during the closing sequence, sends nothing to the caller.
  EXPECT_THROW(vrl::GetInput(t.door, 1, col, 7, 0, 1, 0, 0), vrl::EndOfRun);
  EXPECT_TRUE(t.door.LocalMode);
  t.Sent();
  t.door.Closing = true;  // as the closing sequence that follows
  t.door.OutLine = "after";
  vrl::PrintAt(t.door, 1, 1, 7, 0, 0);
  EXPECT_EQ(t.Sent(), "");
}

}  // namespace
