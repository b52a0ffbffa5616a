// Files shipped with the programs: the data directory's own copies first, the installed
// copies for what it lacks, and the one line that says neither place holds a library.
#include "config/shipped_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/screen_library.h"
#include "platform/errors.h"
#include "tests/support/library_files.h"
#include "tests/support/test_door.h"

namespace {

using cwtest::TempDir;
using cwtest::WriteLibrary;

// A data directory and an installed directory, seen through one file seam.
struct TwoPlaces {
  TempDir data, installed;
  platform::Files files{data.path(), installed.path()};
};

// The bytes of a library holding `texts` as entries 1..n.
platform::Bytes Library(const std::vector<std::string>& texts) {
  std::vector<config::SlbEntry> entries;
  for (size_t i = 0; i < texts.size(); ++i)
    entries.push_back({"E" + std::to_string(i + 1), texts[i]});
  return config::BuildLibrary(entries);
}

TEST(FindShippedFile, TakesTheDataDirectorysCopyFirstThenTheInstalledOne) {
  TwoPlaces p;
  EXPECT_FALSE(config::FindShippedFile(p.files, "CRTWALLS.ANS"));
  p.installed.Write("CRTWALLS.ANS", "installed");
  EXPECT_EQ(config::FindShippedFile(p.files, "CRTWALLS.ANS"),
            (p.installed.path() / "CRTWALLS.ANS").string());
  p.data.Write("crtwalls.ans", "the sysop's own");  // found whatever its case, as data files are
  EXPECT_EQ(config::FindShippedFile(p.files, "CRTWALLS.ANS"), "CRTWALLS.ANS");
}

TEST(FindShippedFile, ADirectoryOfThatNameOrNoInstalledPlaceFindsNothing) {
  TwoPlaces p;
  std::filesystem::create_directory(p.data.path() / "CRTWALLS.SLB");
  std::filesystem::create_directory(p.installed.path() / "CRTWALLS.SLB");
  EXPECT_FALSE(config::FindShippedFile(p.files, "CRTWALLS.SLB"));
  const platform::Files onlyData(p.data.path());
  p.installed.Write("CRTWALLS.ASC", "installed");
  EXPECT_FALSE(config::FindShippedFile(onlyData, "CRTWALLS.ASC"));
}

TEST(LibraryEntryCount, CountsTheIndexRecordsBeforeTheFirstText) {
  EXPECT_EQ(config::LibraryEntryCount(Library({"one", "two", "three"})), 3);
  EXPECT_EQ(config::LibraryEntryCount(Library({"one", "", "three"})), 3);  // an empty entry counts
  EXPECT_EQ(config::LibraryEntryCount(Library({"", ""})), 2);
  EXPECT_EQ(config::LibraryEntryCount({}), 0);
  const platform::Bytes shortFile(27, 0);
  EXPECT_EQ(config::LibraryEntryCount(shortFile), 0);
  // A first record whose text lies inside the index is no index at all.
  platform::Bytes broken = Library({"one", "two"});
  broken[0] = 2;  // position 2: inside the first record
  EXPECT_EQ(config::LibraryEntryCount(broken), 0);
}

// Which library an entry comes from: the data directory's when its index holds the entry.
struct EntryCase {
  std::vector<std::string> data;       // entries of the data directory's library; none: no file
  std::vector<std::string> installed;  // entries of the installed library; none: no file
  int entry;
  std::string expected;
};

class ReadShippedEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ReadShippedEntry, TakesEachEntryFromTheRightLibrary) {
  const EntryCase& c = GetParam();
  TwoPlaces p;
  if (!c.data.empty()) WriteLibrary(p.data, c.data);
  if (!c.installed.empty()) WriteLibrary(p.installed, c.installed);
  EXPECT_EQ(config::ReadShippedEntry(p.files, "CRTWALLS.SLB", c.entry, platform::Lock::kShared),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadShippedEntry,
    ::testing::Values(
        EntryCase{{"own 1", "own 2"}, {"new 1", "new 2", "new 3"}, 2, "own 2"},
        EntryCase{{"own 1", "own 2"}, {"new 1", "new 2", "new 3"}, 3, "new 3"},  // older copy
        EntryCase{{"own 1", ""}, {"new 1", "new 2"}, 2, ""},  // emptied by the sysop: kept
        EntryCase{{}, {"new 1", "new 2"}, 1, "new 1"},
        EntryCase{{"own 1"}, {}, 2, ""},  // no installed library: beyond the index is empty
        EntryCase{{"own 1"}, {"new 1"}, 5, ""}));

TEST(ReadShippedEntryMissing, NeitherLibraryIsFileNotFound) {
  TwoPlaces p;
  try {
    config::ReadShippedEntry(p.files, "CRTWALLS.SLB", 1, platform::Lock::kNone);
    FAIL() << "no error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.number(), platform::kFileNotFound);
  }
}

TEST(MissingLibrary, OneLineNamesBothPlacesOnStandardErrorAndInTheErrorFile) {
  TwoPlaces p;
  platform::VirtualClock clock("03-04-2027", 3600.0 + 2 * 60 + 5);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(config::ReportMissingLibrary(p.files, "CRTWALLS", clock));
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string line = "CRTWALLS.SLB file does not exist and is needed to run: looked in " +
                           p.data.path().string() + " and in " + p.installed.path().string();
  EXPECT_EQ(err, line + "\n");
  EXPECT_EQ(p.data.Read("CRTWALLS.ERR"), line + " (03-04-2027 01:02:05)\r\n");
  EXPECT_EQ(p.installed.Read("CRTWALLS.ERR"), "");
}

TEST(MissingLibrary, EitherPlaceIsEnoughAndNothingIsWritten) {
  for (const bool inData : {true, false}) {
    TwoPlaces p;
    WriteLibrary(inData ? p.data : p.installed, {"one"});
    platform::VirtualClock clock;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(config::ReportMissingLibrary(p.files, "CRTWALLS", clock));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(p.data.path() / "CRTWALLS.ERR"));
  }
}

TEST(MissingLibrary, AnUnwritableDataDirectoryStillGetsTheLineOnStandardError) {
  TwoPlaces p;
  const platform::Files files(p.data.path() / "gone", p.installed.path());
  platform::VirtualClock clock;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(config::ReportMissingLibrary(files, "CRTWALLS", clock));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("CRTWALLS.SLB file does not exist"),
            std::string::npos);
}

TEST(MissingLibrary, WithoutAnInstalledPlaceTheLineSaysSo) {
  TempDir data;
  const platform::Files files(data.path());
  EXPECT_EQ(config::MissingLibraryLine(files, "CRTWALLS.SLB"),
            "CRTWALLS.SLB file does not exist and is needed to run: looked in " +
                data.path().string() + " (the installed copy's directory is unknown)");
}

}  // namespace
