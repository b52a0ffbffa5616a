// The node table's records: the 46-byte layout, the standard records of a new table and
// the closing separator of a directory.
#include "config/node_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using config::NodeRecord;

// The bytes of a text.
platform::Bytes B(const std::string& text) {
  return platform::Bytes(text.begin(), text.end());
}

// A record is Port (4 bytes), Irq (2) and DropDir (40), 46 bytes in all; shorter values are padded
// with spaces.
TEST(NodeRecord, EncodesPortIrqAndDropDirAtTheirWidths) {
  NodeRecord r;
  r.Port = "03F8";
  r.Irq = "4";
  r.DropDir = "C:\\BBS\\NODE1\\";
  // "4" becomes "4 " and the 13-character directory gets 27 spaces to fill its 40 bytes.
  EXPECT_EQ(r.Encode(), B("03F84 C:\\BBS\\NODE1\\" + std::string(27, ' ')));
  // An overlong Port is cut to "1234" and a 45-character DropDir to 40, so the record stays 46
  // bytes.
  r.Port = "12345";
  r.DropDir = std::string(45, 'D');
  const platform::Bytes cut = r.Encode();
  ASSERT_EQ(cut.size(), config::kNodeRecordSize);
  EXPECT_EQ(std::string(cut.begin(), cut.begin() + 6), "12344 ");
}

TEST(NodeRecord, DecodesStoredBytesAndZeroBytesAsBlanks) {
  // Decoding keeps the padding: Irq keeps its space and DropDir its trailing blanks.
  const NodeRecord r = NodeRecord::Decode(B("02F83 /srv/bbs/node2/" + std::string(25, ' ')));
  EXPECT_EQ(r.Port, "02F8");
  EXPECT_EQ(r.Irq, "3 ");
  EXPECT_EQ(r.DropDir, "/srv/bbs/node2/" + std::string(25, ' '));

  // Zero bytes decode as spaces, so an all-zero record reads as blank fields.
  const NodeRecord beyond = NodeRecord::Decode(platform::Bytes(config::kNodeRecordSize, 0));
  EXPECT_EQ(beyond.Port, "    ");
  EXPECT_EQ(beyond.Irq, "  ");
  EXPECT_EQ(beyond.DropDir, std::string(40, ' '));
  // Four bytes fill Port only; every field they do not reach is blank.
  EXPECT_EQ(NodeRecord::Decode(B("0001")).Irq, "  ");  // a short span: the rest is blank
}

TEST(NodeTable, NewTableHoldsTwoHundredFiftyStandardRecords) {
  const platform::Bytes table = config::NewNodeTable();
  // 250 records of 46 bytes each make 11500 bytes.
  ASSERT_EQ(table.size(), 11500u);
  const std::string blanks(40, ' ');
  const struct {
    int node;
    std::string bytes;
  } want[] = {{1, "03F84 "}, {2, "02F83 "}, {3, "03E84 "},
              {4, "02E83 "}, {5, "00000 "}, {250, "00000 "}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.node);
    // Node n starts at (n - 1) * 46, so node 250 starts at 11454, the table's last record.
    const size_t at = static_cast<size_t>(w.node - 1) * config::kNodeRecordSize;
    EXPECT_EQ(std::string(table.begin() + at, table.begin() + at + 46), w.bytes + blanks);
    EXPECT_EQ(config::DefaultNodeRecord(w.node).Encode(), B(w.bytes + blanks));
  }
}

// The separator added copies the last one already in the path; with none, a backslash is added,
// and an empty directory stays empty.
TEST(CloseDirectory, AddsTheSeparatorThePathUses) {
  const struct {
    std::string dir, want;
  } cases[] = {
      {"", ""},
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"NODES", "NODES\\"},
      {"/srv/bbs", "/srv/bbs/"},
      {"/srv/bbs/", "/srv/bbs/"},
      {"C:\\BBS/", "C:\\BBS/"},
      {"C:\\BBS/NODE1", "C:\\BBS/NODE1/"},  // the last separator written decides
      {"/SRV\\NODE1", "/SRV\\NODE1\\"},
      {"C:", "C:\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(config::CloseDirectory(c.dir), c.want) << c.dir;
}

TEST(NodeTable, PathIsTheDirectoryFollowedByTheTableName) {
  // An empty directory gives the bare table name.
  EXPECT_EQ(config::NodeTablePath(""), "DOORINFO.DAT");
  EXPECT_EQ(config::NodeTablePath("C:\\BBS\\"), "C:\\BBS\\DOORINFO.DAT");
}

}  // namespace
