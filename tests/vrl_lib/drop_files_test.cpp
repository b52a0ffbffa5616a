// BBS drop files read as text: the kinds by name, the lines, and what each kind says about
// the caller.
#include "vrl_lib/drop_files.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vrl::DropFileFacts;
using vrl::DropFileKind;

// The lines of a drop file: every line empty except those given.
std::vector<std::string> Lines(const std::map<int, std::string>& given, int count = 40) {
  // Lines are numbered from 1 as in the file formats, so the text for line n lands at index n-1;
  // every key must lie between 1 and count (40 by default) or the write goes out of range.
  std::vector<std::string> lines(count);
  for (const auto& [n, text] : given) lines[n - 1] = text;
  return lines;
}

// Reads a string's bytes as the lines of a file.
std::vector<std::string> LinesOf(const std::string& text) {
  // Passes the string's bytes to DropFileLines unchanged, so these tests see the library's own
  // line splitting, including its limit of kDropFileLines lines.
  return vrl::DropFileLines(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// One row of the table: the kind to read, the lines that are not empty, whether the alias is asked
// for, and the facts expected; only UserName, Minutes, GraphicsMode, Local and BaudText are
// compared.
struct FactsCase {
  const char* name;
  DropFileKind kind;
  std::map<int, std::string> lines;
  bool useAlias;
  DropFileFacts expected;
};

TEST(DropFile, EachKindReadsItsColumns) {
  using K = DropFileKind;
  const std::vector<FactsCase> cases = {
      // DOOR.SYS
      {"door.sys remote",
       K::kDoorSys,
       {{1, "COM2:"}, {2, " 38400 "}, {10, "Ann Lee"}, {19, "44.5"}, {20, "GR"}},
       false,
       {"Ann Lee", 44, 1, false, "38400"}},
      {"door.sys COM0: is local",
       K::kDoorSys,
       {{1, "COM0:"}, {2, "38400"}, {10, "Ann Lee"}, {19, "45.5"}, {20, "NG"}},
       false,
       {"Ann Lee", 46, 0, true, "Local"}},
      {"door.sys COM0: and a blank is remote",
       K::kDoorSys,
       {{1, "COM0: "}, {2, "2400"}, {10, "Ann Lee"}, {19, "30"}, {20, "gr"}},
       false,
       {"Ann Lee", 30, 0, false, "2400"}},
      {"door.sys alias asked, blank alias line",
       K::kDoorSys,
       {{1, "COM1:"}, {10, "Ann Lee"}, {19, "30"}, {36, "   "}},
       true,
       {"Ann Lee", 30, 0, false, ""}},
      {"door.sys alias asked, alias given",
       K::kDoorSys,
       {{1, "COM1:"}, {10, "Ann Lee"}, {19, "30"}, {36, "Red Fox"}},
       true,
       {"Red Fox", 30, 0, false, ""}},
      {"door.sys alias given, not asked",
       K::kDoorSys,
       {{1, "COM1:"}, {10, "Ann Lee"}, {19, "30"}, {36, "Red Fox"}},
       false,
       {"Ann Lee", 30, 0, false, ""}},
      // CHAIN.TXT
      {"chain.txt 5399 seconds",
       K::kChainTxt,
       {{2, "Foxy"}, {3, "Ann Lee"}, {14, "1"}, {16, "5399"}, {20, "14400"}},
       false,
       {"Ann Lee", 89, 1, false, "14400"}},
      {"chain.txt 6000 seconds under the alias",
       K::kChainTxt,
       {{2, "Foxy"}, {3, "Ann Lee"}, {14, "0"}, {16, "6000"}, {20, "KB"}},
       true,
       {"Foxy", 100, 0, true, "Local"}},
      {"chain.txt seconds made whole first",
       K::kChainTxt,
       {{3, "Ann Lee"}, {14, " 1 "}, {16, "5399.5"}, {20, " 2400 "}},
       false,
       {"Ann Lee", 90, 1, false, "2400"}},
      // SFDOORS.DAT
      {"sfdoors true in small letters",
       K::kSfDoors,
       {{2, "Ann Lee"}, {5, " 9600 "}, {7, "20"}, {10, " true "}},
       false,
       {"Ann Lee", 20, 1, false, "9600"}},
      {"sfdoors speed 0 is local",
       K::kSfDoors,
       {{2, "Ann Lee"}, {5, "0"}, {7, "20"}, {10, "FALSE"}},
       false,
       {"Ann Lee", 20, 0, true, "Local"}},
      // DORINFO
      {"dorinfo 2 in line 10, speed with settings",
       K::kDorInfo,
       {{4, "COM1"}, {5, "2400 BAUD,N,8,1"}, {7, " Ann "}, {8, " Lee "}, {10, "2"}, {12, "25"}},
       false,
       {"Ann Lee", 25, 1, false, "2400"}},
      {"dorinfo bare speed",
       K::kDorInfo,
       {{4, "COM1"}, {5, " 38400 "}, {7, "Ann"}, {8, "Lee"}, {10, "0"}, {12, "25"}},
       false,
       {"Ann Lee", 25, 0, false, "38400"}},
      {"dorinfo COM0 is local",
       K::kDorInfo,
       {{4, "COM0"}, {5, "0 BAUD"}, {7, "Ann"}, {8, "Lee"}, {10, "1"}, {12, "25"}},
       false,
       {"Ann Lee", 25, 1, true, "Local"}},
      // CALLINFO.BBS
      {"callinfo LOCAL in line 28 whatever line 2 says",
       K::kCallInfo,
       {{1, "Ann Lee"}, {2, "3"}, {5, "15"}, {6, "COLOR"}, {28, "LOCAL"}},
       false,
       {"Ann Lee", 15, 1, true, "Local"}},
      {"callinfo code 5 stays remote",
       K::kCallInfo,
       {{1, "Ann Lee"}, {2, "5"}, {5, "15"}, {6, "Color"}, {28, "REMOTE"}},
       false,
       {"Ann Lee", 15, 0, false, "LOCAL"}},
      {"callinfo unknown code",
       K::kCallInfo,
       {{1, "Ann Lee"}, {2, "9"}, {5, "15"}, {6, "MONO"}},
       false,
       {"Ann Lee", 15, 0, false, ""}},
  };
  for (const FactsCase& c : cases) {
    // Each case gets a fresh 40-line file, so every line it does not name reads as empty.
    const DropFileFacts f = vrl::ReadDropFile(c.kind, Lines(c.lines), c.useAlias);
    EXPECT_EQ(f.UserName, c.expected.UserName) << c.name;
    EXPECT_EQ(f.Minutes, c.expected.Minutes) << c.name;
    EXPECT_EQ(f.GraphicsMode, c.expected.GraphicsMode) << c.name;
    EXPECT_EQ(f.Local, c.expected.Local) << c.name;
    EXPECT_EQ(f.BaudText, c.expected.BaudText) << c.name;
  }
}

// A DOOR32.SYS as BBS software writes it: comm type, handle, speed, BBS name, user number,
// real name, alias, security level, minutes, emulation, node.
std::string Door32(const std::string& commType, const std::string& handle,
                   const std::string& emulation = "1", const std::string& end = "\r\n") {
  // Builds the eleven lines, the node "3" last, and ends every line, the last one too, with `end`.
  return commType + end + handle + end + "38400" + end + "The Court BBS" + end + "17" + end +
         "Ann Lee" + end + "Red Fox" + end + "20" + end + "45" + end + emulation + end + "3" + end;
}

TEST(DropFile, Door32SaysWhichLineItHandsOver) {
  using vrl::HandedLine;
  const struct {
    const char* name;
    std::string text;
    bool alias;
    HandedLine handed;
    int handle;
    bool local;
    int graphics;
    std::string user;
  } cases[] = {
      {"telnet socket", Door32("2", "5"), false, HandedLine::kSocket, 5, false, 1, "Ann Lee"},
      {"serial, LF endings", Door32("1", " 7 ", "0", "\n"), false, HandedLine::kTty, 7, false, 0,
       "Ann Lee"},
      {"local run", Door32("0", "0", "2"), false, HandedLine::kNone, -1, true, 1, "Ann Lee"},
      {"alias asked", Door32("2", "5", "3"), true, HandedLine::kSocket, 5, false, 1, "Red Fox"},
  };
  for (const auto& c : cases) {
    const DropFileFacts f = vrl::ReadDropFile(DropFileKind::kDoor32, LinesOf(c.text), c.alias);
    EXPECT_FALSE(f.Malformed) << c.name;
    EXPECT_EQ(f.Handed, c.handed) << c.name;
    EXPECT_EQ(f.Handle, c.handle) << c.name;
    EXPECT_EQ(f.Local, c.local) << c.name;
    EXPECT_EQ(f.GraphicsMode, c.graphics) << c.name;
    EXPECT_EQ(f.UserName, c.user) << c.name;
    EXPECT_EQ(f.Minutes, 45) << c.name;
    EXPECT_EQ(f.BaudText, c.local ? "Local" : "38400") << c.name;
  }
}

TEST(DropFile, Door32WithoutItsLinesOrWithValuesOutOfRangeIsMalformed) {
  const std::string whole = Door32("2", "5");
  const std::string tenLines = whole.substr(0, whole.rfind("3\r\n"));
  // "3" is as long as "2" and "-1" is one byte longer than "5", so one extra byte keeps the same
  // ten lines of this file.
  const std::string tenLinesBadValues = Door32("3", "-1").substr(0, tenLines.size() + 1);
  // Each case: its file and the reason, which names every line that is wrong and its value.
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"ten lines", tenLines, "line 11 is missing"},
      {"comm type 3", Door32("3", "5"), "line 1 (comm type) is \"3\", not 0, 1 or 2"},
      {"comm type -1", Door32("-1", "5"), "line 1 (comm type) is \"-1\", not 0, 1 or 2"},
      {"comm type telnet", Door32("telnet", "5"),
       "line 1 (comm type) is \"telnet\", not 0, 1 or 2"},
      {"no handle", Door32("2", ""), "line 2 (handle) is \"\", not a descriptor number"},
      {"handle not a number", Door32("2", "5x"),
       "line 2 (handle) is \"5x\", not a descriptor number"},
      {"handle -1", Door32("1", "-1"), "line 2 (handle) is \"-1\", not a descriptor number"},
      {"ten lines, comm type 3, handle -1", tenLinesBadValues,
       "line 11 is missing; line 1 (comm type) is \"3\", not 0, 1 or 2"},
      {"a control sequence", Door32("\x1b[2J" + std::string(30, '9'), "5"),
       "line 1 (comm type) is \"?[2J9999999999999999...\", not 0, 1 or 2"},
      {"empty file", "", "lines 1 to 11 are missing; line 1 (comm type) is \"\", not 0, 1 or 2"},
  };
  // The control-sequence case expects the escape byte shown as "?" and the value cut to 20
  // characters followed by "...". The empty file reports every line missing and then its empty
  // comm type.
  for (const auto& [name, text, reason] : cases) {
    const DropFileFacts f = vrl::ReadDropFile(DropFileKind::kDoor32, LinesOf(text), false);
    EXPECT_TRUE(f.Malformed) << name;
    EXPECT_EQ(f.MalformedReason, "DOOR32.SYS: " + reason) << name;
  }
  // A whole, valid file leaves the reason empty.
  EXPECT_EQ(
      vrl::ReadDropFile(DropFileKind::kDoor32, LinesOf(Door32("2", "5")), false).MalformedReason,
      "");
}

TEST(DropFile, ShortFileReadsMissingLinesAsEmpty) {
  const DropFileFacts f = vrl::ReadDropFile(DropFileKind::kDoorSys, LinesOf("COM1:\r\n2400"), true);
  EXPECT_EQ(f.UserName, "");
  EXPECT_EQ(f.Minutes, 0);
  EXPECT_EQ(f.BaudText, "2400");
}

TEST(DropFile, CallInfoSpeedCodes) {
  // A code with a fraction keeps its whole part (2.5 gives 1200, " 6.5 " gives 38400), an empty or
  // non-numeric line reads as code 0, and codes outside 0 to 7 give no speed.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"0", "2400"},       {"1", "300"},         {"2", "1200"},   {"3", "9600"},
      {"4", "19200"},      {"5", "LOCAL"},       {"6", "38400"},  {"7", "57400"},
      {"8", std::nullopt}, {"-1", std::nullopt}, {"2.5", "1200"}, {" 6.5 ", "38400"},
      {"", "2400"},        {"fast", "2400"}};
  for (const auto& [line, speed] : cases) {
    EXPECT_EQ(vrl::CallInfoSpeed(line), speed) << '"' << line << '"';
  }
}

TEST(DropFile, KindComesFromTheConfiguredName) {
  using K = DropFileKind;
  // Upper and lower case both match DOOR.SYS and DOOR32.SYS, but a blank at either edge does not,
  // and the empty name gives no kind.
  const std::vector<std::pair<std::string, std::optional<K>>> cases = {
      {"DOOR.SYS", K::kDoorSys},      {"door.sys", K::kDoorSys},
      {"CallInfo.BBS", K::kCallInfo}, {"sfdoors.dat", K::kSfDoors},
      {"Chain.Txt", K::kChainTxt},    {"DORINFO1.DEF", K::kDorInfo},
      {"DORINFO", K::kDorInfo},       {"dorinfo2.def", std::nullopt},
      {"DorInfo1.def", std::nullopt}, {"DOOR32.SYS", K::kDoor32},
      {"door32.sys", K::kDoor32},     {"DOOR32.SYS ", std::nullopt},
      {" DOOR.SYS", std::nullopt},    {"", std::nullopt}};
  for (const auto& [name, kind] : cases) {
    EXPECT_EQ(vrl::DropFileKindOf(name), kind) << '"' << name << '"';
  }
}

TEST(DropFile, LinesEndAtCrLfOrLfAndStayWhole) {
  // Both CRLF and LF end a line, and a final line ending adds no empty line. Blanks and commas
  // stay inside the line.
  EXPECT_EQ(LinesOf("COM1:\r\n 2400 \r\n\r\nlast"),
            (std::vector<std::string>{"COM1:", " 2400 ", "", "last"}));
  EXPECT_EQ(LinesOf("a\nb\n\nc\n"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(LinesOf("a,b\r\nc\nd"), (std::vector<std::string>{"a,b", "c", "d"}));
  std::string many;
  // Writes 70 numbered lines so that the kept count can be checked against kDropFileLines.
  for (int i = 1; i <= 70; ++i) many += std::to_string(i) + "\r\n";
  const std::vector<std::string> kept = LinesOf(many);
  ASSERT_EQ(kept.size(), vrl::kDropFileLines);
  // The last line kept is "60", so lines past the limit are dropped rather than folded into the
  // last one.
  EXPECT_EQ(kept.back(), "60");
}

TEST(DropFile, NameLosesControlCharactersBlanksAndSmallLetters) {
  // The escape and bell bytes go, and the rest of the sequence stays as text; ASCII letters are
  // folded while byte 0x94 is kept unchanged.
  EXPECT_EQ(vrl::CleanUserName("  ann\x1b[31m lee\x07 "), "ANN[31M LEE");
  EXPECT_EQ(vrl::CleanUserName("\x7f Bj\x94rn \r"), "BJ\x94RN");
  EXPECT_EQ(vrl::CleanUserName(" \x01\x1b\x7f "), "");
  // Removing the escape leaves " x", so trimming must run after the control bytes are removed.
  EXPECT_EQ(vrl::CleanUserName("\x1b"
                               " x"),
            "X")
      << "blanks left at the edge go too";
}

TEST(DropFile, PortFieldIsReadAsHexadecimal) {
  // Lowercase digits and a trailing blank are accepted, any byte that is not a hex digit ("0G12")
  // gives 0 for the whole field, and blanks or an empty field give 0.
  const std::vector<std::pair<std::string, int>> cases = {
      {"03F8", 0x3F8}, {"0001", 1}, {"2e8 ", 0x2E8}, {"    ", 0}, {"0G12", 0}, {"", 0}};
  for (const auto& [field, value] : cases) {
    EXPECT_EQ(vrl::HexValue(field), value) << '"' << field << '"';
  }
}

}  // namespace
