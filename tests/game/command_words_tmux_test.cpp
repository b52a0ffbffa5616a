// The real crtwalls program asked for its command-line words in a tmux terminal, in a new
// door directory that holds nothing but the screen library: every word is listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_door.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

TEST(CommandWordsInTmux, QuestionMarkListsEveryWordWithoutAConfiguration) {
  if (!cwtest::OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  cwtest::TempDir dir;
  fs::copy_file(fs::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB", dir.path() / "CRTWALLS.SLB");
  const std::string program = (fs::path(CW_BINARY_DIR) / "game" / "crtwalls").string();
  const cwtest::TmuxSession tmux(dir.path(), {program, "?"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitFor("ALIAS")) << tmux.Screen();
  const std::string screen = tmux.Screen();
  for (const char* word : {"SETUP", "EDIT", "LOCAL", "LEAGUEKEY", "DROPFILE=", "UTF8", "RAW",
                           "FOSSIL", "SPLIT", "ALIAS", "?  "}) {
    EXPECT_NE(screen.find(std::string("  ") + word), std::string::npos) << word << "\n" << screen;
  }
  EXPECT_EQ(screen.find("cannot start"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(dir.path() / "CRTWALLS.CFG")) << "the list writes nothing";
  EXPECT_FALSE(fs::exists(dir.path() / "CRTWALLS.ERR"));
}

}  // namespace
