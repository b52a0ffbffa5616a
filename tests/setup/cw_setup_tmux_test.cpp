// The real cw_setup on a real terminal: run inside a private tmux server, driven with
// send-keys and read with capture-pane, it fills the form, creates and edits a node table
// and saves; the files it leaves are then checked byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/node_table.h"
#include "setup/config_form.h"
#include "tests/setup/setup_fixture.h"
#include "tests/support/tmux_session.h"

namespace setuptest {
namespace {

using cwtest::OnPath;
using cwtest::TmuxSession;

TEST(CwSetupInTmux, FillsTheFormCreatesANodeTableAndSaves) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const std::string program = std::string(CW_BINARY_DIR) + "/setup/cw_setup";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  cwtest::TempDir dir;
  dir.Write("CRTWALLS.SLB", MarkerLibrary());
  std::filesystem::create_directory(dir.path() / "nodes");
  const std::string nodeDir = (dir.path() / "nodes").string();  // typed in small letters
  if (nodeDir.size() > setup::kLongestPath) GTEST_SKIP() << "temporary directory too long";

  TmuxSession tmux(dir.path(), {program});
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
