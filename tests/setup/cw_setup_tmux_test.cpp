// The real cw_setup on a real terminal: run inside a private tmux server, driven with
// send-keys and read with capture-pane, it fills the form, creates and edits a node table
// and saves; the files it leaves are then checked byte for byte.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/node_table.h"
#include "setup/config_form.h"
#include "tests/setup/setup_fixture.h"

extern char** environ;

namespace setuptest {
namespace {

// What a finished command printed and how it ended.
struct CommandResult {
  int status = -1;
  std::string out;
};

// Runs `argv` without a shell, waits for it and collects its standard output.
CommandResult RunCommand(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  CommandResult result;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) result.out.append(buf, n);
  close(fds[0]);
  if (err != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// True when a program of that name can be found on the PATH.
bool OnPath(const std::string& name) {
  return RunCommand({"sh", "-c", "command -v " + name}).status == 0;
}

// A tmux server of its own (its socket in a directory of its own), with one 80 x 25 session
// running one program; killed at the end.
class TmuxSession {
 public:
  TmuxSession(const std::filesystem::path& workDir, const std::string& program)
      : socket_((socketDir_.path() / "tmux").string()) {
    started_ =
        Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "setup", "-x", "80", "-y", "25", "-c",
              workDir.string(), program, ";", "set-option", "-t", "setup", "remain-on-exit", "on"})
            .status == 0;
  }
  ~TmuxSession() { Tmux({"kill-server"}); }

  bool started() const { return started_; }
  // The screen as text.
  std::string Screen() const { return Tmux({"capture-pane", "-p", "-t", "setup"}).out; }
  // Types text literally.
  void Type(const std::string& text) const { Tmux({"send-keys", "-t", "setup", "-l", text}); }
  // Presses keys by tmux's names (Enter, Escape, Up, M-c ...).
  void Press(const std::string& key, int times = 1) const {
    for (int i = 0; i < times; ++i) Tmux({"send-keys", "-t", "setup", key});
  }
  // Polls the screen until it shows `text`; false after a generous bound.
  bool WaitFor(const std::string& text) const {
    return Poll([&] { return Screen().find(text) != std::string::npos; });
  }
  // Polls until `text` is shown on a red background (the node list's highlight).
  bool WaitForHighlight(const std::string& text) const {
    return Poll([&] {
      return Tmux({"capture-pane", "-e", "-p", "-t", "setup"}).out.find("41m" + text) !=
             std::string::npos;
    });
  }
  // Polls until the program has ended.
  bool WaitForExit() const {
    return Poll([&] {
      return Tmux({"display-message", "-p", "-t", "setup", "#{pane_dead}"}).out == "1\n";
    });
  }

 private:
  // Runs tmux on this test's own server.
  CommandResult Tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-S", socket_});
    return RunCommand(args);
  }
  // Asks `done` every 50 milliseconds for up to 20 seconds.
  template <typename Done>
  static bool Poll(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      const timespec pause{0, 50'000'000};
      nanosleep(&pause, nullptr);
    }
    return done();
  }

  cwtest::TempDir socketDir_;
  std::string socket_;
  bool started_ = false;
};

TEST(CwSetupInTmux, FillsTheFormCreatesANodeTableAndSaves) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const std::string program = std::string(CW_BINARY_DIR) + "/setup/cw_setup";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  cwtest::TempDir dir;
  dir.Write("CRTWALLS.SLB", MarkerLibrary());
  std::filesystem::create_directory(dir.path() / "nodes");
  const std::string nodeDir = (dir.path() / "nodes").string();  // typed in small letters
  if (nodeDir.size() > 40) GTEST_SKIP() << "temporary directory too long for the field";

  TmuxSession tmux(dir.path(), program);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("Configuration File Not Found")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Help for field 1")) << tmux.Screen();

  // Each step: keys, then what the screen shows once they have been taken.
  const auto step = [&](const std::string& text, const std::string& key,
                        const std::string& expect) {
    if (!text.empty()) tmux.Type(text);
    if (!key.empty()) tmux.Press(key);
    ASSERT_TRUE(tmux.WaitFor(expect)) << "waiting for " << expect << "\n" << tmux.Screen();
  };
  step("The Court BBS", "Enter", "Help for field 2");
  step("Ann Lee", "Enter", "Help for field 3");
  step("y", "Enter", "Help for field 4");
  step("n", "Enter", "Help for field 5");
  step("3", "Enter", "PCBNODE");  // PCBoard: DOOR.SYS and PCBNODE come with it
  step("", "Enter", "Help for field 7");
  // C:\BBS does not exist here: leaving fields 7 and 8 says so, and the paths are kept.
  step("c:\\bbs\\cw.asc", "Enter", "No bulletin directory");
  step("x", "", "C:\\BBS\\CW.");
  step("", "End", "Help for field 8");
  step("ANS", "Enter", "No bulletin directory");
  step("x", "", "Help for field 9");
  step("Play fair", "Enter", "Help for field 10");
  step("", "Enter", "Help for field 11");
  step(nodeDir, "Enter", "Create the node table? Y/N");
  step("y", "", "Node list help");
  // The list drops keys typed ahead, so each move waits for the highlight to follow.
  for (const std::string node : {"  002 ", "  003 "}) {
    tmux.Press("Down");
    ASSERT_TRUE(tmux.WaitForHighlight(node)) << tmux.Screen();
  }
  step("", "Enter", "Port help");
  step("0001", "Enter", "IRQ help");
  step("", "Enter", "C:\\PCB\\NODE3\\");  // offered for node 3 of a PCBoard
  tmux.Press("M-c");
  step("/srv/bbs/node3", "Escape", "/SRV/BBS/NODE3/");
  ASSERT_TRUE(tmux.WaitFor("Node list help"));
  step("", "Escape", "Help for field 11");
  step("", "Down", "Help for field 12");
  step("4", "Enter", "Help for field 13");
  step("2", "Enter", "Help for field 14");
  step("10", "Escape", "Save? Y N Esc");
  tmux.Type("y");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Screen();
  // The closing screen stays in view after the terminal is given back.
  EXPECT_NE(tmux.Screen().find("Closing screen"), std::string::npos) << tmux.Screen();

  const std::string upperDir = config::Upper(nodeDir) + "/";
  EXPECT_EQ(dir.Read("CRTWALLS.CFG"),
            "The Court BBS\r\nAnn Lee\r\nY\r\nNOLOG\r\nPCBoard\r\nDOOR.SYS\r\n"
            "C:\\BBS\\CW.ASC\r\nC:\\BBS\\CW.ANS\r\nPlay fair\r\nPCBNODE\r\n" +
                upperDir + "\r\n4\r\n2\r\n10\r\n");
  platform::Bytes table = config::NewNodeTable();
  config::NodeRecord node3 = config::DefaultNodeRecord(3);
  node3.Port = "0001";
  node3.DropDir = setup::Fit("/SRV/BBS/NODE3/", 40);
  const platform::Bytes record = node3.Encode();
  std::copy(record.begin(), record.end(), table.begin() + 2 * 46);
  EXPECT_EQ(dir.Read("nodes/DOORINFO.DAT"), std::string(table.begin(), table.end()));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NODES"));
}

}  // namespace
}  // namespace setuptest
