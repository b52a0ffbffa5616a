// The configuration file: lines read whole, entries normalised for the door, the game
// settings converted and limited, and the fourteen lines written back.
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

using config::ConfigFile;

// The bytes of a text.
platform::Bytes B(const std::string& text) {
  // Each character becomes one byte unchanged, so any CR or LF in the text reaches the parser
  // exactly as written.
  return platform::Bytes(text.begin(), text.end());
}

// A file of the given lines, each ended by `end`.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  // Every line gets `end`, the last one too, so a file built here always finishes with a line end;
  // ALastLineWithoutItsEndStillCounts depends on the default "\r\n" being two bytes.
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The fourteen lines of a typical installation.
std::vector<std::string> Typical() {
  // Position in this list is the entry's line: index 0 is BBSName, 5 DropFileName, 8 CommentLine,
  // 10 NodeTableDir, and the last three (11 to 13) are the game settings that ReadGameSettings
  // converts.
  return {"The Court BBS",
          "Ann Lee",
          "N",
          "LOG",
          "Wildcat",
          "DOOR.SYS",
          "C:\\BBS\\CW.TXT",
          "C:\\BBS\\CW.ANS",
          "Welcome, players!",
          "PCBNODE",
          "C:\\BBS\\",
          "3",
          "2",
          "15"};
}

TEST(SplitLines, EndsLinesAtCrLfLfOrCrAndKeepsCommas) {
  // A lone CR ends a line just as CRLF and LF do, and a comma never splits an entry.
  EXPECT_EQ(config::SplitLines(B("a,b\r\nc\nd\re")),
            (std::vector<std::string>{"a,b", "c", "d", "e"}));
  // Empty lines between line ends are kept as empty entries, but the final line end opens no
  // further line, so this gives three entries, not four.
  EXPECT_EQ(config::SplitLines(B("\r\n\r\nx\r\n")), (std::vector<std::string>{"", "", "x"}));
  EXPECT_TRUE(config::SplitLines(B("")).empty());
}

TEST(ConfigFileParse, ReadsTheFourteenEntriesInOrder) {
  const ConfigFile f = ConfigFile::Parse(B(Lines(Typical())));
  EXPECT_EQ(f.LinesRead, 14);
  EXPECT_EQ(f.BBSName, "The Court BBS");
  EXPECT_EQ(f.DropFileName, "DOOR.SYS");
  EXPECT_EQ(f.CommentLine, "Welcome, players!");
  EXPECT_EQ(f.NodeTableDir, "C:\\BBS\\");
  EXPECT_EQ(f.AheadFromDay, "15");
}

TEST(ConfigFileParse, AFileEditedOnLinuxReadsTheSame) {
  const std::vector<std::string> lines = Typical();
  const ConfigFile dos = ConfigFile::Parse(B(Lines(lines)));
  const ConfigFile lfOnly = ConfigFile::Parse(B(Lines(lines, "\n")));
  // Serialize is compared because it writes CRLF whatever the input used, so equal output means
  // the two files were read alike.
  EXPECT_EQ(lfOnly.Serialize(), dos.Serialize());
  EXPECT_EQ(lfOnly.LinesRead, 14);
}

TEST(ConfigFileParse, AnElevenLineFileLeavesTheGameSettingsMissing) {
  std::vector<std::string> lines = Typical();
  // Eleven lines keep everything through NodeTableDir and drop the three game settings.
  lines.resize(11);
  const ConfigFile f = ConfigFile::Parse(B(Lines(lines)));
  EXPECT_EQ(f.LinesRead, 11);
  EXPECT_EQ(f.NodeTableDir, "C:\\BBS\\");
  // An entry past the file's end is an empty string; only LinesRead tells it apart from an entry
  // that was written empty.
  EXPECT_EQ(f.HandsPerDay, "");
  // For this eleven-line file ReadGameSettings reports a RunError with kInputPastEnd instead of
  // converting the empty entries.
  try {
    config::ReadGameSettings(f);
    ADD_FAILURE() << "no error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.number(), platform::kInputPastEnd);
  }
}

TEST(ConfigFileParse, ALastLineWithoutItsEndStillCounts) {
  std::string text = Lines(Typical());
  // This removes the final "\r\n", so "15" ends at the end of the file.
  text.resize(text.size() - 2);
  const ConfigFile f = ConfigFile::Parse(B(text));
  EXPECT_EQ(f.LinesRead, 14);
  EXPECT_EQ(f.AheadFromDay, "15");
}

TEST(DoorValues, TrimsEveryEntryAndUpperCasesOnlyTheNodeEntries) {
  ConfigFile f;
  f.BBSName = "  The Court BBS ";
  f.SysopName = " Ann Lee";
  f.LogSetting = " log ";
  f.DropFileName = "door.sys ";
  f.NodeVariable = " pcbnode ";
  f.NodeTableDir = " c:\\bbs\\ ";
  const config::DoorConfig c = config::DoorValues(f);
  EXPECT_EQ(c.BBSName, "The Court BBS");
  EXPECT_EQ(c.SysopName, "Ann Lee");
  EXPECT_EQ(c.LogSetting, "log");
  EXPECT_EQ(c.DropFileName, "door.sys");
  EXPECT_EQ(c.NodeVariable, "PCBNODE");
  EXPECT_EQ(c.NodeTableDir, "C:\\BBS\\");
}

// Only the trimmed entry "Y" or "y" counts; "yes" and "1" do not.
TEST(DoorValues, MultiNodeOnlyForASingleY) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Y", true},  {" y", true}, {"y  ", true}, {"yes", false},
      {"N", false}, {"", false},  {"1", false}};
  for (const auto& [entry, expected] : cases) {
    ConfigFile f;
    f.MultiNode = entry;
    EXPECT_EQ(config::DoorValues(f).MultiNode, expected) << '"' << entry << '"';
  }
}

TEST(DoorValues, TheCommentIsCutToFiftyCharactersAfterTrimming) {
  ConfigFile f;
  // Sixty characters; the three leading spaces are trimmed before the cut, so all fifty kept
  // characters come from the text itself.
  const std::string sixty = "0123456789abcdefghijABCDEFGHIJ0123456789abcdefghijKLMNOPQRST";
  f.CommentLine = "   " + sixty;
  EXPECT_EQ(config::DoorValues(f).CommentLine, sixty.substr(0, 50));
}

struct SettingsCase {
  std::string hands, otherDays, ahead;
  int expectedHands, expectedOtherDays, expectedAhead;
};

// From these expectations: hands are held to 1..5 ("9" gives 5, "0" and "-7" give 1), other days
// go up to 32767, and ahead outside 1..31 or empty becomes 31. Halves round to even ("2.5" gives
// 2, "3.5" gives 4), spaces inside a number are skipped ("1 2" gives 12), reading stops at the
// first non-number ("2abc" gives 2), an exponent counts ("1e1" gives 10), and text with no number
// reads as 0 before the limits apply.
TEST(GameSettings, ConvertedRoundedAndLimited) {
  const std::vector<SettingsCase> cases = {
      {"0", "0", "0", 1, 0, 31},        {"3", "2", "15", 3, 2, 15},
      {"9", "7", "31", 5, 7, 31},       {"x", "none", "32", 1, 0, 31},
      {"2.5", "3.5", "14.5", 2, 4, 14}, {" 4 ", "1 2", "-3", 4, 12, 31},
      {"2abc", "1e1", "", 2, 10, 31},   {"-7", "99999", "+20", 1, 32767, 20},
  };
  for (const SettingsCase& c : cases) {
    // Every case starts from a full fourteen-line parse so LinesRead is 14 and ReadGameSettings
    // reaches the conversion.
    ConfigFile f = ConfigFile::Parse(B(Lines(Typical())));
    f.HandsPerDay = c.hands;
    f.OtherDaysPerDay = c.otherDays;
    f.AheadFromDay = c.ahead;
    const config::GameSettings s = config::ReadGameSettings(f);
    EXPECT_EQ(s.HandsPerDay, c.expectedHands) << c.hands;
    EXPECT_EQ(s.OtherDaysPerDay, c.expectedOtherDays) << c.otherDays;
    EXPECT_EQ(s.AheadFromDay, c.expectedAhead) << c.ahead;
  }
}

TEST(ConfigFileSerialize, WritesFourteenLinesEndedByCrLf) {
  const ConfigFile f = ConfigFile::Parse(B(Lines(Typical())));
  // Parsing and serializing a CRLF file gives back the same bytes.
  EXPECT_EQ(f.Serialize(), B(Lines(Typical())));
}

TEST(ConfigFileSerialize, EmptyEntriesAreEmptyLinesAndLineBreaksInsideAnEntryAreDropped) {
  ConfigFile f;
  // The CR and LF inside the entry are dropped rather than written, so it stays a single line.
  f.BBSName = "Two\r\nLines";
  f.AheadFromDay = "9";
  const platform::Bytes bytes = f.Serialize();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "TwoLines\r\n" + Lines(std::vector<std::string>(12, "")) + "9\r\n");
  // Empty entries still end with CRLF, so the written file reads back as fourteen lines.
  EXPECT_EQ(ConfigFile::Parse(bytes).LinesRead, 14);
}

}  // namespace
