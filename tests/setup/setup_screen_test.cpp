// How the configuration program shows a screen-library entry: straight into the cells, with
// no macro fields and no line ends, colours by the attribute rule, the cursor left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/screen_library.h"
#include "tests/setup/setup_fixture.h"

namespace setuptest {
namespace {

class ShowSetupScreenTest : public SetupFixture {
 protected:
  // Replaces the library by one whose entry 3 is `text`.
  void Library(const std::string& text) const {
    const std::vector<uint8_t> bytes =
        config::BuildLibrary({{"ONE", "x"}, {"TWO", "y"}, {"THREE", text}});
    dir.Write("CRTWALLS.SLB", std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(ShowSetupScreenTest, WritesTextCommandsAndGlyphsIntoTheCells) {
  Library(
      std::string("\x1bP\x05\x03\x1b"
                  "F\x11\x1b"
                  "B\x02"
                  "A\r@X@\x1bJ\x03Z\x1bQ\x1b"
                  "F0k"));
  console.Locate(20, 40);
  io.ShowSetupScreen(3, false);
  const std::string want = std::string("A\r@X@   ZQk");
  EXPECT_EQ(Text(5, 3, want.size()), want);
  for (int c = 3; c < 3 + 10; ++c) EXPECT_EQ(Attr(5, c), 0x80 + 0x20 + 0x01) << c;
  EXPECT_EQ(Attr(5, 13), 0x20);  // foreground "0" is 0
  EXPECT_EQ(console.row(), 20);  // the cursor did not move
  EXPECT_EQ(console.col(), 40);
}

TEST_F(ShowSetupScreenTest, ClearsToLightGreyOnBlackOnlyWhenAsked) {
  Library(
      std::string("\x1bP\x02\x02"
                  "text"));
  io.PutText(10, 10, "kept", 0x1E);
  io.ShowSetupScreen(3, false);
  EXPECT_EQ(Text(10, 10, 4), "kept");
  EXPECT_EQ(Text(2, 2, 4), "text");
  EXPECT_EQ(Attr(2, 2), 0x07);  // an entry begins in light grey on black

  io.ShowSetupScreen(3, true);
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(Attr(10, 10), 0x07);
  EXPECT_EQ(Row(2), " text");
}

TEST_F(ShowSetupScreenTest, EntryBeyondTheIndexShowsNothing) {
  Library("x");
  io.ShowSetupScreen(60, false);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), "") << r;
}

}  // namespace
}  // namespace setuptest
