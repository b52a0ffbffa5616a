// The start of a caller's run: the node number and record, the drop file read into the door,
// the caller's line opened, and the notices that stop a start that cannot go on.
#include "vrl_lib/caller_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config/node_table.h"
#include "tests/serial/pty.h"
#include "tests/support/test_door.h"
#include "vrl_lib/closing.h"

namespace {

using config::NodeRecord;
using cwtest::ConsoleRow;
using cwtest::TestDoor;

// A node record with a port and a drop-file directory.
NodeRecord Node(const std::string& port, const std::string& dropDir) {
  // Only Port and DropDir are set; every other field keeps its default.
  NodeRecord r;
  r.Port = port;
  r.DropDir = dropDir;
  return r;
}

// The text of a drop file: `count` lines, empty except those given, each ended by `end`.
std::string DropText(const std::map<int, std::string>& given, int count = 36,
                     const std::string& end = "\r\n") {
  std::string text;
  // Line n holds the given text or stays empty, and every line, the last included, ends with
  // `end`. DropText({{2,"x"}}, 3) gives "\r\nx\r\n\r\n".
  for (int n = 1; n <= count; ++n) {
    const auto it = given.find(n);
    text += (it == given.end() ? "" : it->second) + end;
  }
  return text;
}

// A DOOR.SYS of a caller on COM1 at 38400 with 30 minutes and ANSI.
std::string DoorSys(const std::string& name, const std::string& alias = "") {
  return DropText({{1, "COM1:"}, {2, "38400"}, {10, name}, {19, "30"}, {20, "GR"}, {36, alias}});
}

// A remote run about to read its node table and drop file, over a stand-in for the line:
// the test sees which ports were opened and chooses the FOSSIL driver's answer.
class CallerRun : public ::testing::Test {
 protected:
  CallerRun() {
    // The error trap is installed before any step runs, so a failing step ends in EndOfRun and a
    // notice instead of escaping the test.
    vrl::InstallErrorTrap(d);
    // Notices are recorded by entry number instead of being drawn, so tests compare `shown`
    // against the entry each stage should show.
    d.hooks.showScreen = [this](int entry, bool) { shown.push_back(entry); };
    d.comm = nullptr;
    d.CommOpen = false;
    d.LocalMode = false;
    // Stage 2 is the node step's stage. A node number outside the table then shows notice 13, as
    // the stage table in the closing tests also has it.
    d.ErrorStage = 2;
    d.DropFileName = "DOOR.SYS";
    // The door reads its environment through this hook, so `env` stands in for the process
    // environment and a missing key reads as unset.
    line.environment = [this](const std::string& name) -> std::optional<std::string> {
      const auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    // Each open is recorded as (port, fossil). A FOSSIL open reports fossilAnswer through `status`
    // and yields a connection only when that answer is kFossilReady. A plain open always yields a
    // loopback connection.
    line.open = [this](int port, bool fossil, int& status) {
      opened.push_back({port, fossil});
      std::unique_ptr<serial::Connection> c;
      if (fossil) {
        status = fossilAnswer;
        if (fossilAnswer == serial::kFossilReady)
          c = std::make_unique<serial::LoopbackConnection>();
      } else {
        c = std::make_unique<serial::LoopbackConnection>();
      }
      return c;
    };
  }

  // Writes DOORINFO.DAT into `dir` (relative to the door's directory) with these records.
  void WriteTable(const std::vector<NodeRecord>& records, const std::string& dir = "") {
    // Records are encoded one after another, so record n starts at (n − 1) times the record size.
    // A single record makes a 46-byte file.
    std::string bytes;
    for (const NodeRecord& r : records) {
      const platform::Bytes b = r.Encode();
      bytes.append(b.begin(), b.end());
    }
    // A subdirectory is created in small letters. Tests then name it in capitals to check that the
    // door finds it whatever the case.
    if (!dir.empty()) std::filesystem::create_directories(t.dir.path() / dir);
    t.dir.Write((dir.empty() ? "" : dir + "/") + "DOORINFO.DAT", bytes);
  }
  // Runs a step; true when it ended the run.
  bool Ends(void (*step)(vrl::Door&, vrl::CallerLine&)) {
    // EndOfRun is the only exception turned into `true`; any other exception still fails the test.
    try {
      step(d, line);
    } catch (const vrl::EndOfRun&) {
      return true;
    }
    return false;
  }
  // Runs the node step and then the drop-file step; true when the run ended.
  bool Start() { return Ends(vrl::NodeStep) || Ends(vrl::DropFileStep); }

  TestDoor t;
  vrl::Door& d = t.door;
  // The line state the steps fill in: the node record, the drop-file path and the connection.
  vrl::CallerLine line;
  std::map<std::string, std::string> env;
  // Every port the door tried to open, in order; empty when no line was opened.
  std::vector<std::pair<int, bool>> opened;
  // Tests that need a FOSSIL failure change this before Start().
  int fossilAnswer = serial::kFossilReady;
  std::vector<int> shown;
};

// ---- The node step ------------------------------------------------------------------

struct NodeCase {
  const char* name;
  std::string variable;              // NodeVariable
  std::optional<std::string> value;  // the environment's PCBNODE
  std::string nodeNumber;            // expected
  std::string dropFilePath;          // expected
};

TEST_F(CallerRun, NodeNumberFromTheEnvironmentChoosesTheRecord) {
  WriteTable({Node("03F8", "N1\\"), Node("02F8", "N2\\"), Node("0000", "N3\\")});
  // A blank or unset variable keeps the node number at "1". Padding is trimmed. "2.5" stays as the
  // number's text but selects record 2, a half rounding to even. With no variable configured, the
  // environment is not read.
  const std::vector<NodeCase> cases = {
      {"PCBNODE 3", "PCBNODE", "3", "3", "N3\\DOOR.SYS"},
      {"PCBNODE unset", "PCBNODE", std::nullopt, "1", "N1\\DOOR.SYS"},
      {"PCBNODE blanks", "PCBNODE", "   ", "1", "N1\\DOOR.SYS"},
      {"PCBNODE padded", "PCBNODE", " 2 ", "2", "N2\\DOOR.SYS"},
      {"a half rounds to even", "PCBNODE", "2.5", "2.5", "N2\\DOOR.SYS"},
      {"no variable configured", "", "3", "1", "N1\\DOOR.SYS"},
  };
  for (const NodeCase& c : cases) {
    // NodeNumber is reset each round, because the step writes its result back into it and the next
    // case must not start from that.
    d.NodeNumber = "1";
    d.NodeVariable = c.variable;
    env.clear();
    if (c.value) env["PCBNODE"] = *c.value;
    EXPECT_FALSE(Ends(vrl::NodeStep)) << c.name;
    EXPECT_EQ(d.NodeNumber, c.nodeNumber) << c.name;
    EXPECT_EQ(line.DropFilePath, c.dropFilePath) << c.name;
  }
}

TEST_F(CallerRun, MissingTableReadsAsBlankFieldsAndIsNotCreated) {
  d.NodeNumber = "2";
  EXPECT_FALSE(Ends(vrl::NodeStep));
  // The port reads as four blanks and the drop directory as forty, the blank widths of the two
  // fields. The drop-file path is then just the file name.
  EXPECT_EQ(line.node.Port, "    ");
  EXPECT_EQ(line.node.DropDir, std::string(40, ' '));
  EXPECT_EQ(line.DropFilePath, "DOOR.SYS");
  EXPECT_TRUE(line.OnStandardIo(d)) << "a blank port is the door's standard input/output";
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "DOORINFO.DAT"));
}

TEST_F(CallerRun, RecordBeyondTheTableReadsAsBlankFields) {
  WriteTable({Node("03F8", "N1\\")});
  d.NodeNumber = "9";
  EXPECT_FALSE(Ends(vrl::NodeStep));
  EXPECT_EQ(line.node.Port, "    ");
  EXPECT_EQ(line.DropFilePath, "DOOR.SYS");
  // Reading record 9 of a one-record table leaves the file at its 46 bytes, so a short table is
  // never extended.
  EXPECT_EQ(std::filesystem::file_size(t.dir.path() / "DOORINFO.DAT"), 46u);
}

TEST_F(CallerRun, NodeNumberOutsideTheTableStopsWithTheConfigurationNotice) {
  WriteTable({Node("03F8", "N1\\")});
  d.NodeVariable = "PCBNODE";
  // Zero, a non-number, a negative number and 40000 all fall outside the one-record table, and
  // each ends the run with notice 13.
  for (const char* value : {"0", "node", "-3", "40000"}) {
    env["PCBNODE"] = value;
    shown.clear();
    // ReportWritten is cleared so each value writes its own report instead of being taken as a
    // second error of the same run.
    d.ReportWritten = false;
    EXPECT_TRUE(Ends(vrl::NodeStep)) << value;
    EXPECT_EQ(shown, std::vector<int>{13}) << value;
  }
  EXPECT_NE(t.dir.Read("CRTWALLS.ERR"), "");
}

TEST_F(CallerRun, TableDirectoryIsClosedAndFoundInAnyCase) {
  WriteTable({Node("0002", "")}, "tables");
  d.NodeTableDir = "TABLES";
  EXPECT_FALSE(Ends(vrl::NodeStep));
  EXPECT_EQ(line.node.Port, "0002");
}

// ---- The drop-file step -------------------------------------------------------------

TEST_F(CallerRun, DoorSysSetsTheCallerAndOpensTheNodesPort) {
  WriteTable({Node("03F8", "NODE1\\")});
  std::filesystem::create_directories(t.dir.path() / "node1");
  // The file is written in small letters under "node1" while the record names NODE1\. The name is
  // trimmed, ESC is dropped and the rest is capitalised, giving "ANN[5M LEE".
  t.dir.Write("node1/door.sys", DoorSys("  ann\x1b[5m lee  "));
  EXPECT_FALSE(Start());
  EXPECT_EQ(d.UserName, "ANN[5M LEE");
  EXPECT_EQ(d.TimeEnd - d.TimeStart, 30 * 60 - 5);
  EXPECT_EQ(d.GraphicsMode, 1);
  EXPECT_EQ(d.BaudText, "38400");
  EXPECT_FALSE(d.LocalMode);
  // Port text "03F8" is read as the hexadecimal 0x3F8 and opened without the FOSSIL driver.
  EXPECT_EQ(opened, (std::vector<std::pair<int, bool>>{{0x3F8, false}}));
  ASSERT_NE(line.connection, nullptr);
  // The door sends through the connection the step opened, and the line keeps ownership of it.
  EXPECT_EQ(d.comm, line.connection.get());
  EXPECT_TRUE(d.CommOpen);
  EXPECT_EQ(d.ErrorStage, 8) << "the stage the time window left";
  EXPECT_TRUE(shown.empty());
}

TEST_F(CallerRun, AliasIsPlayedInCapitalsWhenAskedFor) {
  t.dir.Write("DOOR.SYS", DoorSys("Ann Lee", " Red Fox "));
  d.UseAlias = true;
  EXPECT_FALSE(Start());
  EXPECT_EQ(d.UserName, "RED FOX");
}

TEST_F(CallerRun, LongChainTxtWindowIsCutToNinetyNineMinutes) {
  d.DropFileName = "CHAIN.TXT";
  t.dir.Write("CHAIN.TXT",
              DropText({{3, "Ann Lee"}, {14, "1"}, {16, "6000"}, {20, "2400"}}, 20, "\n"));
  EXPECT_FALSE(Start());
  EXPECT_EQ(d.TimeEnd - d.TimeStart, 99 * 60 - 5);
  EXPECT_EQ(d.BaudText, "2400");
}

TEST_F(CallerRun, DropFileSayingLocalOpensNoLine) {
  t.dir.Write("DOOR.SYS", DropText({{1, "COM0:"}, {10, "Ann Lee"}, {19, "30"}}));
  EXPECT_FALSE(Start());
  EXPECT_TRUE(d.LocalMode);
  EXPECT_EQ(d.BaudText, "Local");
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(d.CommOpen);
  EXPECT_EQ(d.comm, nullptr);
}

TEST_F(CallerRun, StartThatCannotGoOnShowsTheNoticeOfItsStage) {
  struct StopCase {
    const char* name;
    std::string dropFileName;
    std::string fileName;  // "" writes no drop file
    std::string text;
    int stage, entry;
  };
  const std::vector<StopCase> cases = {
      {"no drop file", "DOOR.SYS", "", "", 3, 15},
      {"a kind by a name in small letters", "dorinfo2.def", "dorinfo2.def",
       DropText({{7, "Ann"}, {8, "Lee"}}), 10, 11},
      {"a name of control characters only", "DOOR.SYS", "DOOR.SYS", DoorSys(" \x1b\x07\x7f "), 4,
       16},
      {"no name at all", "DORINFO1.DEF", "DORINFO1.DEF", DropText({{4, "COM1"}, {5, "2400"}}), 4,
       16},
  };
  for (const StopCase& c : cases) {
    // DOOR.SYS is removed each round so the "no drop file" case finds none, whatever an earlier
    // round wrote.
    std::filesystem::remove(t.dir.path() / "DOOR.SYS");
    if (!c.fileName.empty()) t.dir.Write(c.fileName, c.text);
    d.DropFileName = c.dropFileName;
    d.ReportWritten = false;
    shown.clear();
    opened.clear();
    EXPECT_TRUE(Start()) << c.name;
    EXPECT_EQ(d.ErrorStage, c.stage) << c.name;
    EXPECT_EQ(shown, std::vector<int>{c.entry}) << c.name;
    // Every case stops before a port is opened.
    EXPECT_TRUE(opened.empty()) << c.name;
  }
}

TEST_F(CallerRun, FossilDriverThatAnswersIsAnnouncedOnTheLocalScreen) {
  t.dir.Write("DOOR.SYS", DoorSys("Ann Lee"));
  WriteTable({Node("0001", "")});
  d.UseFossil = true;
  EXPECT_FALSE(Start());
  // With the FOSSIL driver the record's "0001" is passed as port 1 with fossil set, not read as an
  // address.
  EXPECT_EQ(opened, (std::vector<std::pair<int, bool>>{{1, true}}));
  EXPECT_EQ(ConsoleRow(t.console, 1), "Using Dectected Fossil...");
  // The announcement stays on the local screen for one second of virtual time before the run goes
  // on.
  EXPECT_DOUBLE_EQ(t.clock.waited(), 1.0);
  EXPECT_TRUE(d.CommOpen);
  EXPECT_EQ(d.comm, line.connection.get());
}

TEST_F(CallerRun, FossilAtTheDefaultAddressFailsWithTheFossilMessagesAndTheReport) {
  t.dir.Write("DOOR.SYS", DoorSys("Ann Lee"));
  WriteTable({config::DefaultNodeRecord(1)});
  d.UseFossil = true;
  line.open = nullptr;  // the real line: driver port 3F7 has no device
  std::vector<std::string> before;
  // The console is sampled at 4.5 s, inside the 5 s the failure messages stay up, because by the
  // end the error report has replaced them.
  t.clock.After(4.5, [&] {
    for (int row = 1; row <= 2; ++row) before.push_back(ConsoleRow(t.console, row));
  });
  EXPECT_TRUE(Start());
  EXPECT_EQ(before, (std::vector<std::string>{
                        "Fossil Error #" + std::to_string(ENODEV) + " / Shutting Down Door...",
                        "Try Door Using Standard COM Port Addressing..."}));
  EXPECT_DOUBLE_EQ(t.clock.waited(), 5.0);
  // The FOSSIL failure writes report ERROR 57 and shows no start-up notice.
  EXPECT_TRUE(shown.empty()) << "stage 0: the error report, no notice";
  EXPECT_NE(t.dir.Read("CRTWALLS.ERR").find("ERROR 57 "), std::string::npos);
  EXPECT_FALSE(d.CommOpen);
}

TEST_F(CallerRun, PortWithoutADeviceEndsInTheReportNotTheTimeNotice) {
  t.dir.Write("DOOR.SYS", DoorSys("Ann Lee"));
  WriteTable({Node("0005", "")});
  line.open = nullptr;
  EXPECT_TRUE(Start());
  EXPECT_TRUE(shown.empty());
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += ConsoleRow(t.console, row) + "\n";
  // The two lines of the report must be on consecutive rows of the local console.
  EXPECT_NE(screen.find("Comm Port I/O Error\nPlease notify SYSOP"), std::string::npos) << screen;
  EXPECT_NE(t.dir.Read("CRTWALLS.ERR").find("ERROR 57 "), std::string::npos);
}

TEST_F(CallerRun, AStartThatFailsSaysWhyInTheErrorFileAndToTheSysop) {
  std::vector<std::string> told;
  // The reason passed to tellSysop must equal the one in the error file, one call per failed
  // start.
  d.hooks.tellSysop = [&](const std::string& reason) { told.push_back(reason); };
  const std::string doorSys = (t.dir.path() / "DOOR.SYS").string();
  const struct {
    const char* name;
    std::string port;      // of node 1
    bool dropFile;         // a DOOR.SYS is there
    std::string dropName;  // the configured drop file
    std::string reason;
    std::string procedure;
  } cases[] = {
      {"no drop file", "0000", false, "DOOR.SYS", "drop file not found: " + doorSys,
       "ParaInitialize"},
      {"no such kind", "0000", true, "DOOR.TXT", "drop file DOOR.TXT is not a kind the door reads",
       "ParaInitialize"},
      {"a port without a device", "03F9", true, "DOOR.SYS",
       "node 1 uses serial port 03F9, which has no device here", "ParaInitialize"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(t.dir.path() / "CRTWALLS.ERR");
    std::filesystem::remove(t.dir.path() / "DOOR.SYS");
    std::filesystem::remove(t.dir.path() / "DOOR.TXT");
    if (c.dropFile) t.dir.Write(c.dropName, DoorSys("Ann Lee"));
    // Port "0000" stands for the door's standard input/output in the first two cases, so only the
    // drop file can fail there. 03F9 is a port with no device.
    WriteTable({Node(c.port, "")});
    d.DropFileName = c.dropName;
    d.ReportWritten = false;
    d.ErrorReason.clear();
    told.clear();
    line.open = nullptr;  // the real line
    EXPECT_TRUE(Start());
    const std::string err = t.dir.Read("CRTWALLS.ERR");
    // The first report line holds the date and time, so only the text after its CRLF is compared
    // exactly.
    const size_t second = err.find("\r\n") + 2;
    EXPECT_EQ(err.substr(second),
              "Last Precedure Was: " + c.procedure + "\r\nReason: " + c.reason + "\r\n");
    EXPECT_EQ(told, std::vector<std::string>{c.reason});
  }
}

// ---- Through ParaInitialize ---------------------------------------------------------

TEST_F(CallerRun, ParaInitializeRunsBothStepsForACaller) {
  // The table's directory as an absolute path in capitals: the door finds it all the same.
  WriteTable({Node("03F8", ""), Node("02F8", "")}, "nodes");
  // The table directory is given as an absolute path turned to capitals, while the directory on
  // disk is in small letters.
  std::string tableDir = (t.dir.path() / "nodes").string() + "/";
  for (char& c : tableDir) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string config;
  const std::vector<std::string> entries = {"The Court BBS", "Ann Lee", "N", "LOG", "Wildcat",
                                            "door.sys",      "",        "",  "",    "pcbnode",
                                            tableDir,        "3",       "2", "15"};
  // Each configuration entry is one CRLF-ended line, in the order ParaInitialize reads them.
  for (const std::string& entry : entries) config += entry + "\r\n";
  t.dir.Write("CRTWALLS.CFG", config);
  t.dir.Write("DOOR.SYS", DoorSys("Ann Lee", "Red Fox"));
  env["PCBNODE"] = "2";
  vrl::StartSteps steps = vrl::CallerRunSteps(line);
  // ParaInitialize reads the configuration and then runs both steps. PCBNODE=2 selects record 2,
  // whose 02F8 port is opened, and the alias is used.
  vrl::ParaInitialize(d, "alias", steps);
  EXPECT_EQ(d.NodeNumber, "2");
  EXPECT_EQ(d.UserName, "RED FOX");
  EXPECT_EQ(opened, (std::vector<std::pair<int, bool>>{{0x2F8, false}}));
  EXPECT_FALSE(line.OnStandardIo(d));
}

// ---- DOOR32.SYS: the BBS hands over the line -------------------------------------------

// A DOOR32.SYS for Ann Lee with 45 minutes and ANSI, handing over `handle` as `commType`.
std::string Door32(const std::string& commType, int handle, const std::string& name = "Ann Lee") {
  return DropText({{1, commType},
                   {2, std::to_string(handle)},
                   {3, "115200"},
                   {4, "The Court BBS"},
                   {6, name},
                   {9, "45"},
                   {10, "1"},
                   {11, "1"}},
                  11);
}

// The BBS's connection to the caller: the end the door inherits and the caller's end.
class Door32Run : public CallerRun {
 protected:
  Door32Run() {
    // sockets[0] is the descriptor handed to the door through the drop file, and sockets[1] is the
    // caller's end the test reads from.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    d.DropFileName = "DOOR32.SYS";
    WriteTable({Node("03F8", "")});  // the node's port plays no part
  }
  ~Door32Run() override {
    // The door's connection is released before the descriptors are closed, so it never works on a
    // closed descriptor.
    line.connection.reset();
    for (int fd : sockets) close(fd);
  }
  // What has reached the caller within a moment.
  std::string Got() {
    std::string got;
    // Reading goes on while data arrives within 100 ms of the last read, so Got() returns
    // everything the door has sent up to a quiet moment.
    pollfd p{sockets[1], POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      char buf[512];
      const ssize_t n = read(sockets[1], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  int sockets[2] = {-1, -1};
};

TEST_F(Door32Run, ATelnetSocketBecomesTheCallersLine) {
  t.dir.Write("door32.sys", Door32("2", sockets[0]));
  EXPECT_FALSE(Start());
  EXPECT_FALSE(d.LocalMode);
  EXPECT_EQ(d.UserName, "ANN LEE");
  EXPECT_EQ(d.BaudText, "115200");
  EXPECT_EQ(d.GraphicsMode, 1);
  EXPECT_EQ(d.TimeEnd - d.TimeStart, 45 * 60 - 5);
  EXPECT_TRUE(opened.empty()) << "no port of the node table is opened";
  ASSERT_TRUE(d.CommOpen);
  ASSERT_EQ(d.comm, line.connection.get());
  EXPECT_FALSE(line.OnStandardIo(d));
  // Comm type 2 makes the door open with TELNET option offers before anything else it sends.
  EXPECT_EQ(Got().substr(0, 3), "\xFF\xFB\x01") << "the TELNET offers come first";
  d.comm->Send("hi\xFF");
  // A 0xFF byte the door sends is doubled on a TELNET line, as the protocol requires for data
  // bytes of that value.
  EXPECT_EQ(Got(), "hi\xFF\xFF");
}

TEST_F(Door32Run, RawAndUtf8ShapeTheLineAndTheName) {
  t.dir.Write("DOOR32.SYS", Door32("2", sockets[0], "Zo\xC3\xAB \xE6\x9D\x8E"));
  d.UseRaw = true;
  d.UseUtf8 = true;
  EXPECT_FALSE(Start());
  // The two-byte UTF-8 letter becomes one code page 437 byte, 0x89. The three-byte character has
  // no code page 437 form and becomes '?'.
  EXPECT_EQ(d.UserName, "ZO\x89 ?") << "the name in code page 437";
  d.comm->Send("\x03");
  // UseRaw sends no offers. With UseUtf8, byte 3 goes out as the UTF-8 form of its code page 437
  // glyph.
  EXPECT_EQ(Got(), "\u2665") << "no offers on a plain stream; the suit as UTF-8";
}

TEST_F(Door32Run, ANameThatIsNotUtf8StaysAsItIs) {
  t.dir.Write("DOOR32.SYS", Door32("2", sockets[0], "Zo\x89"));
  d.UseUtf8 = true;
  EXPECT_FALSE(Start());
  // A name whose bytes are not valid UTF-8 is capitalised but not converted.
  EXPECT_EQ(d.UserName, "ZO\x89");
}

TEST_F(Door32Run, ALineThatIsNotWhatTheFileSaysEndsWithTheDropFileNotice) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  // Each case: its file and the reason the error file gives.
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"a closed descriptor", Door32("2", 900),
       "Comm Port I/O Error: handle 900 is not an open socket"},
      {"a pipe for a socket", Door32("2", pipeFds[0]),
       "Comm Port I/O Error: handle " + std::to_string(pipeFds[0]) + " is not an open socket"},
      {"a socket for a terminal", Door32("1", sockets[0]),
       "Comm Port I/O Error: handle " + std::to_string(sockets[0]) + " is not an open terminal"},
      {"comm type out of range", Door32("3", sockets[0]),
       "DOOR32.SYS: line 1 (comm type) is \"3\", not 0, 1 or 2"},
      {"missing lines", Door32("2", sockets[0]).substr(0, 12),
       "DOOR32.SYS: lines 4 to 11 are missing"},
  };
  for (const auto& [name, text, reason] : cases) {
    t.dir.Write("DOOR32.SYS", text);
    std::filesystem::remove(t.dir.path() / "CRTWALLS.ERR");
    d.ReportWritten = false;
    // The line state is reset each round so a connection left by a previous case cannot satisfy
    // the CommOpen check.
    d.CommOpen = false;
    d.comm = nullptr;
    shown.clear();
    EXPECT_TRUE(Start()) << name;
    EXPECT_EQ(d.ErrorStage, 4) << name;
    EXPECT_EQ(shown, std::vector<int>{16}) << name;
    EXPECT_FALSE(d.CommOpen) << name;
    EXPECT_TRUE(std::filesystem::exists(t.dir.path() / "CRTWALLS.ERR")) << name;
    EXPECT_NE(t.dir.Read("CRTWALLS.ERR").find("\r\nReason: " + reason + "\r\n"), std::string::npos)
        << name << "\n"
        << t.dir.Read("CRTWALLS.ERR");
    // A failed start must not create the game's data file.
    EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "CRTWALLS.DAT")) << name;
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST_F(Door32Run, AnInheritedTerminalBecomesTheCallersLine) {
  cwtest::Pty pty;
  t.dir.Write("DOOR32.SYS", Door32("1", pty.slave()));
  EXPECT_FALSE(Start());
  EXPECT_TRUE(opened.empty());
  ASSERT_NE(d.comm, nullptr);
  d.comm->Send("hi");
  // On a terminal the bytes go through unchanged, with no TELNET offers or doubling.
  EXPECT_EQ(cwtest::ReadFd(pty.master(), 2), "hi") << "no TELNET on a terminal";
  line.connection.reset();
  // Releasing the door's connection leaves the inherited descriptor open, because it belongs to
  // the BBS.
  EXPECT_NE(fcntl(pty.slave(), F_GETFD), -1) << "the BBS's descriptor stays open";
}

TEST_F(Door32Run, CommTypeZeroIsALocalRun) {
  // Comm type 0 means a local run, so handle 0 is never checked or used.
  t.dir.Write("DOOR32.SYS", Door32("0", 0));
  EXPECT_FALSE(Start());
  EXPECT_TRUE(d.LocalMode);
  EXPECT_EQ(d.BaudText, "Local");
  EXPECT_FALSE(d.CommOpen);
}

}  // namespace
