// The screen-library file layout: index records, entry texts and reading them back.
#include "config/screen_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using config::SlbEntry;

// The bytes as a string, for comparisons.
std::string Str(const std::vector<uint8_t>& b) {
  return std::string(b.begin(), b.end());
}

// The bytes of a string.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(ScreenLibrary, IndexRecordsPointAtTheTextsFromPosition1) {
  // Each index record is 28 bytes: a 4-byte text position, a 4-byte length and a 20-byte name; the
  // three texts add 5 + 0 + 2 = 7 bytes.
  const std::string lib = Str(config::BuildLibrary({{"OPENING", "Hello"}, {"", ""}, {"X", "ab"}}));
  ASSERT_EQ(lib.size(), 3 * 28 + 7u);
  // Entry 1: position 85 (1-based, just past the index), length 5, name padded.
  EXPECT_EQ(lib.substr(0, 8), std::string("\x55\0\0\0\x05\0\0\0", 8));
  EXPECT_EQ(lib.substr(8, 20), "OPENING             ");
  // Entry 2 is empty; entry 3 follows the first text.
  EXPECT_EQ(lib.substr(28 + 4, 4), std::string("\0\0\0\0", 4));
  // Entry 3 starts at 85 + 5 = 90 (0x5a), right after "Hello", and is 2 long.
  EXPECT_EQ(lib.substr(56, 8), std::string("\x5a\0\0\0\x02\0\0\0", 8));
  // Texts follow the index in entry order, and the empty entry adds no bytes.
  EXPECT_EQ(lib.substr(84), "Helloab");
}

TEST(ScreenLibrary, ReadEntryFollowsTheIndex) {
  const auto lib = config::BuildLibrary({{"A", "first"}, {"B", ""}, {"C", "third"}});
  EXPECT_EQ(config::ReadEntry(lib, 1), "first");
  EXPECT_EQ(config::ReadEntry(lib, 2), "");
  EXPECT_EQ(config::ReadEntry(lib, 3), "third");
  // Entries count from 1, so entry 0 reads as empty.
  EXPECT_EQ(config::ReadEntry(lib, 0), "");
}

TEST(ScreenLibrary, RecordBeyondTheFileReadsAsEmpty) {
  const auto lib = config::BuildLibrary({{"A", "x"}});
  // An entry past the end of the index reads as empty rather than failing.
  EXPECT_EQ(config::ReadEntry(lib, 500), "");
}

TEST(ScreenLibrary, TextCutByTheEndOfTheFileIsShortened) {
  auto lib = config::BuildLibrary({{"A", "abcdef"}});
  lib.resize(lib.size() - 2);
  // Cutting two bytes off "abcdef" leaves its first four.
  EXPECT_EQ(config::ReadEntry(lib, 1), "abcd");
}

TEST(ScreenLibrary, ParseFindsTheEntryCountWhereTheTextsBegin) {
  // Texts holding an escape, a NUL and 0xFF survive a round trip, and the trailing empty entry is
  // kept because the entry count comes from the first text's position.
  const std::vector<SlbEntry> entries{{"ONE",
                                       "x\x1b"
                                       "F\x0e@GAMENAME@"},
                                      {"", ""},
                                      {"THREE", std::string("\0\xff", 2)},
                                      {"", ""}};
  EXPECT_EQ(config::ParseLibrary(config::BuildLibrary(entries)), entries);
}

TEST(ScreenLibrary, ParseReadsTextsInAnyOrder) {
  // Two entries whose texts are stored in reverse order, the second one first.
  std::string lib = Str(config::EncodeIndexRecord(60, 3, "A")) +
                    Str(config::EncodeIndexRecord(57, 3, "B")) + "bbbaaa";
  const auto entries = config::ParseLibrary(Bytes(lib));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (SlbEntry{"A", "aaa"}));
  EXPECT_EQ(entries[1], (SlbEntry{"B", "bbb"}));
}

TEST(ScreenLibrary, ParseOfAnEmptyFileHasNoEntries) {
  EXPECT_TRUE(config::ParseLibrary({}).empty());
}

struct BadIndexCase {
  const char* name;
  std::string bytes;
  std::string message;
};

class BadIndex : public ::testing::TestWithParam<BadIndexCase> {};

TEST_P(BadIndex, IsRejectedNamingTheEntry) {
  try {
    config::ParseLibrary(Bytes(GetParam().bytes));
    ADD_FAILURE() << "accepted";
  } catch (const config::SlbFormatError& e) {
    // The message names the failing entry by its 1-based number.
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// 29 is just past a single record; a length of 10 runs past the three bytes that follow. In the
// last case, 57 sets the index at two records, and entry 2's position 1 falls inside it.
INSTANTIATE_TEST_SUITE_P(
    ScreenLibrary, BadIndex,
    ::testing::Values(BadIndexCase{"TextPastTheEnd",
                                   Str(config::EncodeIndexRecord(29, 10, "A")) + "abc",
                                   "entry 1: text reaches past the end of the file"},
                      BadIndexCase{"NegativeLength", Str(config::EncodeIndexRecord(29, -1, "A")),
                                   "entry 1: negative text length"},
                      BadIndexCase{"TextInsideTheIndex",
                                   Str(config::EncodeIndexRecord(57, 1, "A")) +
                                       Str(config::EncodeIndexRecord(1, 4, "B")) + "x",
                                   "entry 2: text overlaps the index"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenLibrary, NamesLongerThanTheFieldAreRefused) {
  // A 21-character name is refused with invalid_argument rather than cut, while 20 characters fill
  // the field exactly.
  EXPECT_THROW(config::BuildLibrary({{std::string(21, 'N'), ""}}), std::invalid_argument);
  EXPECT_NO_THROW(config::BuildLibrary({{std::string(20, 'N'), ""}}));
}

}  // namespace
