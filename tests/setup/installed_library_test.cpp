// The configuration program over an installed screen library: a data directory without a
// library of its own, or with an older one, still shows every screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/setup/setup_fixture.h"

namespace setuptest {
namespace {

class InstalledLibraryTest : public SetupFixture {
 protected:
  // Replaces the Files the base fixture built over `dir` alone with one over `dir` and
  // `installed`. The base constructor has already written the marker library into `dir`, so a test
  // that wants no library there must remove it.
  InstalledLibraryTest() { files = platform::Files(dir.path(), installed.path()); }
  // The second directory, where a test puts the installed library.
  cwtest::TempDir installed;
};

TEST_F(InstalledLibraryTest, TheFormComesFromTheInstalledLibrary) {
  // With the working directory's copy gone, only the installed library can supply the screens.
  std::filesystem::remove(dir.path() / "CRTWALLS.SLB");
  installed.Write("CRTWALLS.SLB", MarkerLibrary());
  keys.Type("The Court BBS").Press(kEnter);
  ASSERT_FALSE(Run().has_value());
  EXPECT_EQ(Text(1, 2, 10), "Setup form");
  EXPECT_TRUE(HelpShows("Help for field 2"));
  // The installed library is read where it lies and is not copied into the data directory.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "CRTWALLS.SLB"));
}

TEST_F(InstalledLibraryTest, AnOlderLibraryKeepsItsOwnScreensAndBorrowsTheNewerOnes) {
  std::vector<config::SlbEntry> older;
  // Entries 1 to 57 only: entry 56 is the form and 57 the first field's help, so entry 58 (help
  // for field 2) is missing from this library.
  for (int n = 1; n <= 57; ++n) older.push_back({"E", MarkerText(n)});
  older[55].text = MarkerEntry(1, 2, "Sysop's own form");  // entry 56
  const std::vector<uint8_t> bytes = config::BuildLibrary(older);
  dir.Write("CRTWALLS.SLB", std::string(bytes.begin(), bytes.end()));
  installed.Write("CRTWALLS.SLB", MarkerLibrary());
  keys.Press(kEnter);
  ASSERT_FALSE(Run().has_value());
  // The form comes from the older library's entry 56, not the installed library's "Setup form".
  EXPECT_EQ(Text(1, 2, 16), "Sysop's own form");
  EXPECT_TRUE(HelpShows("Help for field 2")) << "entry 58 is only in the installed library";
}

TEST_F(InstalledLibraryTest, NeitherPlaceHoldingALibraryEndsWithItsMessage) {
  std::filesystem::remove(dir.path() / "CRTWALLS.SLB");
  // With no keys scripted, the program ends before it waits for any.
  EXPECT_EQ(Run(), setup::Ending::kNoLibrary);
  EXPECT_EQ(Row(1), "CRTWALLS.SLB file does not exist and is needed to run.");
}

}  // namespace
}  // namespace setuptest
