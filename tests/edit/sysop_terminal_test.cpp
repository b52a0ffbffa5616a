// The sysop's programs on a terminal that goes away, and a failed program's reason, with the
// real programs in a data directory made by the play command's script, on tmux's terminals.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_door.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// A data directory with the configuration, the screen library and links to the programs.
void PrepareData(const cwtest::TempDir& dir) {
  const fs::path build(CW_BINARY_DIR);
  const std::string script = (fs::path(CW_SOURCE_DIR) / "scripts" / "prepare-data.sh").string();
  ASSERT_EQ(cwtest::RunCommand({"bash", script, build.string(), dir.path().string()}).status, 0);
  ASSERT_TRUE(fs::exists(dir.path() / "cw_setup"));
  ASSERT_TRUE(fs::exists(dir.path() / "cw_edit"));
}

// The parent process id and state letter of process `pid`; false when it is gone.
bool ProcessStat(int pid, int& parent, char& state) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  const size_t close = text.rfind(')');  // the name may hold blanks and brackets
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 1));
  return static_cast<bool>(rest >> state >> parent);
}

// Process `pid` and all its descendants.
std::set<int> Family(int pid) {
  std::set<int> family = {pid};
  for (bool grew = true; grew;) {
    grew = false;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      int parent = 0;
      char state = 0;
      const int id = std::stoi(name);
      if (ProcessStat(id, parent, state) && family.count(parent) && !family.count(id)) {
        family.insert(id);
        grew = true;
      }
    }
  }
  return family;
}

// True when process `pid` has ended (gone, or a zombie nobody has reaped yet).
bool Ended(int pid) {
  int parent = 0;
  char state = 0;
  return !ProcessStat(pid, parent, state) || state == 'Z' || state == 'X';
}

// Polls until every process of `pids` has ended; false after `seconds`.
bool AllEnd(const std::set<int>& pids, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    bool all = true;
    for (const int pid : pids) all = all && Ended(pid);
    if (all) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    const timespec pause{0, 50'000'000};
    nanosleep(&pause, nullptr);
  }
}

struct HangUpCase {
  std::string what;
  std::vector<std::string> command;  // run in the data directory
  std::string shown;                 // the program's screen is up
  size_t processes;                  // how many processes run then
};

// The sysop's window closes under cw_setup or cw_edit: every process ends within seconds,
// whether the program was started directly (here with the hang-up signal ignored, so the
// program must see the terminal go) or by crtwalls, which the kernel alone tells of the
// hang-up when it leads the terminal's session.
TEST(SysopTerminal, EveryProcessEndsWhenTheTerminalCloses) {
  if (!cwtest::OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const fs::path build(CW_BINARY_DIR);
  const std::string setup = (build / "setup" / "cw_setup").string();
  const std::string edit = (build / "edit" / "cw_edit").string();
  const std::string crtwalls = (build / "game" / "crtwalls").string();
  const std::string ignoringHangUps = "trap '' HUP; exec \"$0\"";
  const std::vector<HangUpCase> cases = {
      {"cw_setup", {"sh", "-c", ignoringHangUps, setup}, "Esc save and leave", 1},
      {"cw_edit", {"sh", "-c", ignoringHangUps, edit}, "this month's players", 1},
      {"crtwalls SETUP", {crtwalls, "SETUP"}, "Esc save and leave", 2},
      {"crtwalls EDIT", {crtwalls, "EDIT"}, "this month's players", 2},
  };
  for (const HangUpCase& c : cases) {
    SCOPED_TRACE(c.what);
    cwtest::TempDir dir;
    PrepareData(dir);
    cwtest::TmuxSession tmux(dir.path(), c.command);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.WaitFor(c.shown)) << tmux.Screen();
    const int pid = tmux.ProgramPid();
    ASSERT_GT(pid, 0);
    const std::set<int> family = Family(pid);
    ASSERT_EQ(family.size(), c.processes);
    tmux.CloseTerminal();
    if (!AllEnd(family, 10)) {
      ADD_FAILURE() << "still running 10 seconds after the terminal closed";
      for (const int id : family) kill(id, SIGKILL);  // never left spinning
    }
  }
}

// crtwalls EDIT without a configuration: cw_edit says why on standard error and ends with
// status 2; crtwalls takes the screen back, says how the editor ended and waits for a key,
// and the report stays in view once it has ended.
TEST(SysopTerminal, AFailedEditorIsReportedUntilAKeyIsPressed) {
  if (!cwtest::OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  cwtest::TempDir dir;
  PrepareData(dir);
  fs::remove(dir.path() / "CRTWALLS.CFG");
  // The PATH holds no cw_edit: the data directory's own runs.
  const cwtest::TempDir emptyDir;
  cwtest::TmuxSession tmux(dir.path(),
                           {"/usr/bin/env", "PATH=" + emptyDir.path().string(),
                            (fs::path(CW_BINARY_DIR) / "game" / "crtwalls").string(), "EDIT"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("cw_edit ended with status 2.")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Press a key.")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("To read why, run " + (dir.path() / "cw_edit").string()),
            std::string::npos)
      << tmux.Screen();
  tmux.Press("Space");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("cw_edit ended with status 2."), std::string::npos)
      << "the report stays on the sysop's screen\n"
      << tmux.Screen();
}

}  // namespace
