// The screen library the build makes from screens/ for the data directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/screen_library.h"
#include "tests/support/test_door.h"
#include "tools/screen_source.h"
#include "vrl_lib/screens.h"

namespace {

// Reads a whole file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The library the build wrote.
std::string ShippedLibrary() {
  return ReadFile(std::filesystem::path(CW_BINARY_DIR) / "data" / "CRTWALLS.SLB");
}

TEST(ShippedLibrary, IsCompiledFromTheScreenSources) {
  const std::string lib = ShippedLibrary();
  ASSERT_FALSE(lib.empty());
  std::vector<slc::SourceFile> sources;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(CW_SOURCE_DIR) / "screens")) {
    if (e.path().extension() == ".src") {
      sources.push_back({e.path().string(), ReadFile(e.path())});
    }
  }
  const auto entries = config::ParseLibrary(std::vector<uint8_t>(lib.begin(), lib.end()));
  EXPECT_EQ(entries, slc::CompileSource(sources));
  EXPECT_GE(entries.size(), 23u);
}

class DoorEntry : public ::testing::TestWithParam<int> {};

TEST_P(DoorEntry, ShowsSomethingInsideTheGameWindow) {
  const int entry = GetParam();
  cwtest::TestDoor t;
  t.dir.Write("CRTWALLS.SLB", ShippedLibrary());
  t.door.MidnightCutMinutes = 17;
  t.door.SysopName = "Ann Lee";
  t.door.BBSName = "Test BBS";
  vrl::ShowScreen(t.door, entry, entry == 1 || entry == 18 || entry == 21 || entry == 23, "");
  t.Sent();
  bool shown = false;
  for (int row = 1; row <= 23; ++row) shown = shown || !t.caller.Row(row).empty();
  EXPECT_TRUE(shown);
  for (int row = 24; row <= 25; ++row) {
    EXPECT_EQ(cwtest::ConsoleRow(t.console, row), "") << "row " << row;
    EXPECT_EQ(t.caller.Row(row), "") << "row " << row;
  }
}

TEST(ShippedLibrary, ThePleaseWaitScreenFitsEveryRebuild) {
  // Shown at the first run, at the turn of a month and when a damaged hands file is made
  // again in the middle of one: it names none of them.
  cwtest::TestDoor t;
  t.dir.Write("CRTWALLS.SLB", ShippedLibrary());
  vrl::ShowScreen(t.door, 34, true, "");
  t.Sent();
  std::string text;
  for (int row = 1; row <= 23; ++row) text += t.caller.Row(row) + "\n";
  EXPECT_EQ(text.find("month has begun"), std::string::npos) << text;
  EXPECT_NE(text.find("Getting the tournament ready"), std::string::npos) << text;
  EXPECT_NE(text.find("every caller deals the same cards"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(ShippedLibrary, DoorEntry,
                         ::testing::Values(1, 3, 9, 10, 11, 13, 15, 16, 17, 18, 19, 20, 21, 22,
                                           23));

}  // namespace
