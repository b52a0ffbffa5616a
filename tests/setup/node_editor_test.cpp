// The node-table editor: a new table, the scrolling list, editing a record's three fields
// and writing it at once, the default drop directories and the closed DropDir.
#include "setup/node_editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/errors.h"
#include "tests/setup/setup_fixture.h"

namespace setuptest {
namespace {

const std::string kBar = "\xB3";  // the list's vertical line

class NodeEditorTest : public SetupFixture {
 protected:
  // Every test starts from a fresh standard table in the working directory (the empty prefix).
  NodeEditorTest() { setup::CreateNodeTable(io, ""); }

  // Runs the editor; true when it returned (Esc), false when it was waiting for a key.
  bool Edit(const std::string& bbsType = "") {
    try {
      setup::EditNodeTable(io, "DOORINFO.DAT", bbsType);
      return true;
    } catch (const OutOfKeys&) {
      return false;
    }
  }
  // Record n as stored in the table now.
  config::NodeRecord Stored(int n) const {
    const std::string table = dir.Read("DOORINFO.DAT");
    // Records are 46 bytes, record n starting at (n - 1) * 46; record 2 starts at byte 46.
    const std::string bytes = table.substr(static_cast<size_t>(n - 1) * 46, 46);
    return config::NodeRecord::Decode(platform::Bytes(bytes.begin(), bytes.end()));
  }
  // The record number shown on a list row.
  int NumberOn(int row) const { return std::stoi(Text(row, 12, 3)); }
  // Expects records first..first+9 on rows 6-15 with `highlightRow` in 4F, the rest in 07.
  void ExpectList(int first, int highlightRow) const {
    // Ten rows show ten records: with `first` 241, row 15 holds record 241 + 15 - 6 = 250.
    for (int row = 6; row <= 15; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      EXPECT_EQ(NumberOn(row), first + row - 6);
      const int want = row == highlightRow ? 0x4F : 0x07;
      // Both ends of the line, columns 10 and 71, are checked so the highlight is seen to span the
      // full width.
      EXPECT_EQ(Attr(row, 10), want);
      EXPECT_EQ(Attr(row, 71), want);
    }
  }
};

TEST_F(NodeEditorTest, NewTableIsTwoHundredFiftyStandardRecords) {
  const std::string table = dir.Read("DOORINFO.DAT");
  // 250 records of 46 bytes each.
  EXPECT_EQ(table.size(), 11500u);
  const platform::Bytes want = config::NewNodeTable();
  EXPECT_EQ(table, std::string(want.begin(), want.end()));

  // A longer table must be replaced whole, not just overwritten in its first 11500 bytes.
  dir.Write("DOORINFO.DAT", std::string(20000, 'x'));  // an old table is replaced
  setup::CreateNodeTable(io, "");
  EXPECT_EQ(dir.Read("DOORINFO.DAT"), std::string(want.begin(), want.end()));
}

TEST_F(NodeEditorTest, NewTableGoesIntoTheDirectoryFoundWithoutRegardToCase) {
  std::filesystem::create_directory(dir.path() / "nodes");
  // The backslash prefix "NODES\" finds the lowercase `nodes`; a prefix naming no directory
  // throws.
  setup::CreateNodeTable(io, "NODES\\");
  EXPECT_EQ(dir.Read("nodes/DOORINFO.DAT").size(), 11500u);
  EXPECT_THROW(setup::CreateNodeTable(io, "MISSING\\"), platform::RunError);
}

TEST_F(NodeEditorTest, OpensWithTheFirstTenRecordsAndTheFirstHighlighted) {
  // With no keys scripted, the editor stops at its opening screen.
  EXPECT_FALSE(Edit());
  EXPECT_EQ(Text(3, 8, 10), "Node table");
  EXPECT_TRUE(HelpShows("Node list help"));
  ExpectList(1, 6);
  EXPECT_EQ(Text(6, 10, 62),
            "  001 " + kBar + " 03F8 " + kBar + "  4  " + kBar + " " + std::string(40, ' ') + " ");
  EXPECT_EQ(Text(12, 10, 5), "  007");
  // Row 12 holds record 7, whose port and IRQ are zero, unlike record 1's.
  EXPECT_EQ(Text(12, 18, 4), "0000");
  EXPECT_EQ(Text(12, 26, 2), "0 ");
}

TEST_F(NodeEditorTest, ListKeysTable) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, int>> keys;  // key, times
    int first, highlightRow;
  } cases[] = {
      {"up on record 1 does nothing", {{kUp, 1}}, 1, 6},
      {"down moves the highlight", {{kDown, 3}}, 1, 9},
      {"ten downs scroll by one", {{kDown, 10}}, 2, 15},
      {"up at the top row scrolls back", {{kDown, 10}, {kUp, 10}}, 1, 6},
      {"end shows the last ten", {{kEnd, 1}}, 241, 15},
      {"down on record 250 does nothing", {{kEnd, 1}, {kDown, 1}}, 241, 15},
      {"home brings back the first ten", {{kEnd, 1}, {kHome, 1}}, 1, 6},
      {"other keys are ignored", {{"x", 1}, {kPgDn, 1}}, 1, 6},
  };
  // The cases share one fixture: each run of the editor starts again from its opening list once
  // the previous one has used up its keys.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [key, times] : c.keys) keys.Press(key, times);
    EXPECT_FALSE(Edit());
    ExpectList(c.first, c.highlightRow);
  }
}

TEST_F(NodeEditorTest, ScrollingMovesOnlyTheListColumns) {
  // Markers just outside the list columns 10 to 71, which scrolling must leave in place.
  io.PutText(6, 9, "<", 0x07);
  io.PutText(15, 72, ">", 0x07);
  // Nine downs reach row 15 and three more scroll by three, so records 4 to 13 are shown.
  keys.Press(kDown, 12);
  EXPECT_FALSE(Edit());
  ExpectList(4, 15);
  EXPECT_EQ(Text(6, 9, 1), "<");
  EXPECT_EQ(Text(15, 72, 1), ">");
}

TEST_F(NodeEditorTest, EscLeavesAndPutsTheScreenBack) {
  // Each of rows 3 to 19 is filled with its own letter in 0x1E, so Esc must restore both
  // characters and attributes.
  for (int r = 3; r <= 19; ++r) io.PutText(r, 8, std::string(66, static_cast<char>('A' + r)), 0x1E);
  keys.Press(kDown, 4).Press(kEsc);
  EXPECT_TRUE(Edit());
  for (int r = 3; r <= 19; ++r) {
    EXPECT_EQ(Text(r, 8, 66), std::string(66, static_cast<char>('A' + r))) << r;
    EXPECT_EQ(Attr(r, 8), 0x1E);
  }
}

TEST_F(NodeEditorTest, DefaultDropDirectoriesByBbsType) {
  const struct {
    std::string type;
    int node;
    std::string want;
  } cases[] = {
      {"Wildcat", 3, "C:\\WC30\\WCWORK\\NODE3\\"},
      {"PCBoard", 12, "C:\\PCB\\NODE12\\"},
      {"GAP", 5, ""},
      {"wildcat", 3, ""},  // the type is compared exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // A fresh table for each half, so a drop directory stored earlier is not the one offered.
    setup::CreateNodeTable(io, "");
    // The first Enter edits the port, the second moves to the IRQ and the third to the drop
    // directory.
    keys.Press(kDown, c.node - 1).Press(kEnter, 3);
    EXPECT_FALSE(Edit(c.type));
    EXPECT_TRUE(HelpShows("Drop directory help"));
    // From record 11 on, the list has scrolled with the highlight on row 15; node 12 gives 6 +
    // min(11, 9) = 15.
    const int row = 6 + std::min(c.node - 1, 9);
    EXPECT_EQ(Text(row, 31, 40), setup::Fit(c.want, 40));  // offered in the field

    setup::CreateNodeTable(io, "");
    // Esc in the drop directory field writes the default that was offered.
    keys.Press(kDown, c.node - 1).Press(kEnter, 3).Press(kEsc);
    EXPECT_FALSE(Edit(c.type));
    EXPECT_EQ(Stored(c.node).DropDir, setup::Fit(c.want, 40));
  }
}

TEST_F(NodeEditorTest, DropDirIsStoredInCapitalsTrimmedAndClosed) {
  const struct {
    std::string typed, want;
  } cases[] = {
      {"c:\\bbs\\node2", "C:\\BBS\\NODE2\\"},
      {"/srv/bbs/node2", "/SRV/BBS/NODE2/"},
      {"  c:\\x\\", "C:\\X\\"},
      {"", ""},
      // The record holds 40 bytes: typing stops there (the door closes such a directory
      // with its separator when it reads it).
      {"/srv/" + std::string(45, 'n'), "/SRV/" + std::string(35, 'N')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Down selects record 2, which shows on row 7, and three Enters reach its drop directory.
    keys.Press(kDown).Press(kEnter, 3).Retype(c.typed).Press(kEsc);
    EXPECT_FALSE(Edit());
    EXPECT_EQ(Stored(2).DropDir, setup::Fit(c.want, 40));
    EXPECT_EQ(Text(7, 31, 40), setup::Fit(c.want, 40));
    EXPECT_EQ(Attr(7, 31), 0x4F);  // the line is highlighted again
    EXPECT_TRUE(HelpShows("Node list help"));
  }
}

TEST_F(NodeEditorTest, EscWhileEditingPortWritesTheRecordAtOnce) {
  // Typing "02" over the first two characters of "03F8" gives "02F8", and the IRQ stays "4 ".
  keys.Press(kEnter).Type("02").Press(kEsc);
  EXPECT_FALSE(Edit());  // still in the list: the record is already in the file
  EXPECT_EQ(Stored(1).Port, "02F8");
  EXPECT_EQ(Stored(1).Irq, "4 ");
  // The other records are left as the new table made them.
  EXPECT_EQ(Stored(2), config::DefaultNodeRecord(2));
  EXPECT_EQ(Text(6, 18, 4), "02F8");
}

TEST_F(NodeEditorTest, FieldKeysMoveBetweenPortIrqAndDropDir) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    std::string help;
  } cases[] = {
      {"enter begins with the port", {kEnter}, "Port help"},
      {"ins also edits the record", {kIns}, "Port help"},
      {"enter moves to the IRQ", {kEnter, kEnter}, "IRQ help"},
      {"after the directory comes the port", {kEnter, kEnter, kEnter, kEnter}, "Port help"},
      {"right at the end moves on", {kEnter, kRight, kRight, kRight, kRight}, "IRQ help"},
      {"left at the start edits the same field", {kEnter, kLeft}, "Port help"},
      {"a full field edits the same field", {kEnter, "1", "2", "3", "4"}, "Port help"},
      {"down ends the record", {kEnter, kDown}, "Node list help"},
      {"up ends the record", {kEnter, kEnter, kUp}, "Node list help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& k : c.keys) keys.Press(k);
    EXPECT_FALSE(Edit());
    EXPECT_TRUE(HelpShows(c.help));
    // Record 1 is still on the first row, so none of these keys scrolled the list.
    EXPECT_EQ(NumberOn(6), 1);
  }
}

TEST_F(NodeEditorTest, IrqTakesDigitsOnly) {
  // Two Enters reach the IRQ; the "x" is refused and "1" replaces the "4".
  keys.Press(kEnter, 2).Type("x1").Press(kEsc);
  EXPECT_FALSE(Edit());
  EXPECT_EQ(Stored(1).Irq, "1 ");
}

TEST_F(NodeEditorTest, RecordsBeyondAShortTableShowBlank) {
  // The table is cut to three records (138 bytes); record 4, on row 9, shows its number with empty
  // fields.
  dir.Write("DOORINFO.DAT", dir.Read("DOORINFO.DAT").substr(0, 3 * 46));
  EXPECT_FALSE(Edit());
  EXPECT_EQ(Text(9, 10, 30),
            "  004 " + kBar + "      " + kBar + "     " + kBar + " " + std::string(9, ' '));
}

TEST_F(NodeEditorTest, TableThatCannotBeOpenedIsThrownWithTheScreenPutBack) {
  io.PutText(10, 20, "under the editor", 0x07);
  // The table's directory does not exist, and the editor throws only after it has put back the
  // screen it covered.
  EXPECT_THROW(setup::EditNodeTable(io, "MISSING/DOORINFO.DAT", ""), platform::RunError);
  EXPECT_EQ(Text(10, 20, 16), "under the editor");
}

}  // namespace
}  // namespace setuptest
