// Sibling programs: found in the door's directory before the game's own, started without a
// shell, waited for. Real small scripts run here, as the point is the process handling.
#include "platform/programs.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/signals.h"
#include "tests/support/test_door.h"

namespace {

using cwtest::TempDir;

// Writes an executable shell script.
void Script(const TempDir& dir, const std::string& name, const std::string& body) {
  dir.Write(name, "#!/bin/sh\n" + body);
  chmod((dir.path() / name).c_str(), 0755);
}

TEST(FindProgram, LooksInTheDoorDirectoryFirstThenBesideTheGame) {
  TempDir work, exe;
  Script(exe, "cw_setup", "");
  EXPECT_EQ(platform::FindProgram("cw_setup", work.path(), exe.path()), exe.path() / "cw_setup");
  Script(work, "cw_setup", "");
  EXPECT_EQ(platform::FindProgram("cw_setup", work.path(), exe.path()), work.path() / "cw_setup");
}

TEST(FindProgram, SkipsWhatCannotBeRun) {
  TempDir work, exe;
  work.Write("cw_edit", "not executable");
  std::filesystem::create_directory(exe.path() / "cw_edit");
  EXPECT_FALSE(platform::FindProgram("cw_edit", work.path(), exe.path()));
  EXPECT_FALSE(platform::FindProgram("cw_edit", work.path(), {}));
  EXPECT_FALSE(platform::FindProgram("../cw_edit", work.path(), {}));
}

TEST(FindProgram, LooksOnThePathLastInItsOrder) {
  TempDir work, exe, first, second;
  Script(second, "cw_setup", "");
  const std::string path = ":" + first.path().string() + "::" + second.path().string() + ":";
  EXPECT_EQ(platform::FindProgram("cw_setup", work.path(), exe.path(), path),
            second.path() / "cw_setup");
  Script(first, "cw_setup", "");
  EXPECT_EQ(platform::FindProgram("cw_setup", work.path(), exe.path(), path),
            first.path() / "cw_setup");
  Script(exe, "cw_setup", "");  // beside the game comes before the PATH
  EXPECT_EQ(platform::FindProgram("cw_setup", work.path(), exe.path(), path),
            exe.path() / "cw_setup");
  EXPECT_FALSE(platform::FindProgram("cw_edit", work.path(), exe.path(), path));
}

TEST(InstalledDataDir, IsShareBesideTheProgramsDirectory) {
  EXPECT_EQ(platform::InstalledDataDir("/usr/bin", "crtwalls"), "/usr/share/crtwalls");
  EXPECT_EQ(platform::InstalledDataDir("/tmp/root/opt/cw/bin/", "crtwalls"),
            "/tmp/root/opt/cw/share/crtwalls");
  EXPECT_EQ(platform::InstalledDataDir("", "crtwalls"), "");
}

TEST(ExecutableDir, IsTheDirectoryOfThisTestProgram) {
  EXPECT_TRUE(std::filesystem::exists(platform::ExecutableDir() / "test_platform"));
}

TEST(RunProgram, RunsInTheDoorDirectoryWithNoArgumentsAndWaits) {
  TempDir dir;
  Script(dir, "cw_setup", "echo \"$# $(pwd)\" > ran.txt\nexit 3\n");
  const platform::ProgramRun run = platform::RunProgram(dir.path() / "cw_setup", dir.path());
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitStatus, 3);
  const std::string expected = "0 " + std::filesystem::canonical(dir.path()).string() + "\n";
  EXPECT_EQ(dir.Read("ran.txt"), expected);
}

TEST(RunProgram, TheChildDoesNotInheritTheDoorsBlockedSignals) {
  TempDir dir;
  // The child terminates itself: with SIGTERM still blocked it would go on and exit 0.
  Script(dir, "cw_edit", "kill -TERM $$\nexit 0\n");
  platform::SignalWatch watch;  // the door blocks SIGTERM for itself
  const platform::ProgramRun run = platform::RunProgram(dir.path() / "cw_edit", dir.path());
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitStatus, -1) << "ended by the signal";
  EXPECT_FALSE(watch.HangUp()) << "the child's signal is not the door's";
}

// The kernel tells only a terminal's session leader of its hang-up: the door hands it on to
// the program it waits for, and kills one that outlives the grace after it.
TEST(RunProgram, AHangUpThatReachesTheDoorIsHandedOnToTheProgram) {
  struct Case {
    std::string body;
    int endedBy;
  };
  const std::vector<Case> cases = {
      {"touch up\nexec sleep 60\n", SIGHUP},
      {"trap '' HUP\ntouch up\nexec sleep 60\n", SIGKILL},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Script(dir, "cw_setup", c.body);
    platform::SignalWatch watch;
    // The hang-up comes once the program is up, as the sysop's window closes.
    std::thread hangUp([&] {
      while (!std::filesystem::exists(dir.path() / "up")) poll(nullptr, 0, 20);
      kill(getpid(), SIGHUP);
    });
    const auto start = std::chrono::steady_clock::now();
    const platform::ProgramRun run =
        platform::RunProgram(dir.path() / "cw_setup", dir.path(), &watch);
    hangUp.join();
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.passedOn, SIGHUP) << c.body;
    EXPECT_EQ(run.signal, c.endedBy) << c.body;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.body;
    EXPECT_TRUE(watch.HangUp()) << "the door ends too";
  }
}

TEST(RunProgram, AProgramThatCannotStartReportsItsError) {
  TempDir dir;
  dir.Write("cw_setup",
            "\x7F"
            "ELF garbage");
  chmod((dir.path() / "cw_setup").c_str(), 0755);
  const platform::ProgramRun run = platform::RunProgram(dir.path() / "cw_setup", dir.path());
  EXPECT_FALSE(run.started);
  EXPECT_NE(run.error, 0);
}

}  // namespace
