#include "vrl_lib/caller_run.h"

#include <cmath>
#include <cstdlib>

#include "config/config_file.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/drop_files.h"
#include "vrl_lib/input.h"

namespace vrl {

namespace {

// The program's own environment.
std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The record number a node number stands for: its numeric value rounded (halves to even).
// Numbers too large for the table's 16-bit record count are an overflow.
int64_t NodeRecordNumber(const std::string& nodeNumber) {
  const double value = std::nearbyint(config::NumericValue(nodeNumber));
  if (!(value <= 32767)) {
    throw platform::RunError(platform::kOverflow, "node number " + nodeNumber + " too large");
  }
  return static_cast<int64_t>(value < -32768 ? -32768 : value);
}

// Opens the caller's line for the node, with the FOSSIL messages on the local screen.
void OpenCallerLine(Door& d, CallerLine& line) {
  const int port = HexValue(line.node.Port);
  const int irq = static_cast<int>(std::nearbyint(config::NumericValue(line.node.Irq)));
  const LineOpener open = line.open ? line.open : LineOpener(serial::OpenForNode);

  // A line that cannot be opened is reported as what it is ("Comm Port I/O Error"), not
  // with the notice of the time window set just before.
  const int stage = d.ErrorStage;
  d.ErrorStage = 0;
  d.LastProcedure = "ParaInitialize";  // the port is opened by the start-up, not SetTimes
  int status = irq;
  line.connection = FileOp(d, [&] {
    try {
      return open(port, d.UseFossil, status);
    } catch (const platform::RunError& e) {
      // Said as the sysop set it up: which node, which port, and what the system answered.
      const std::string device = serial::ComDevicePath(port);
      throw platform::RunError(
          e.number(),
          "node " + d.NodeNumber + " uses serial port " + config::Trim(line.node.Port) +
              (device.empty() ? ", which has no device here"
                              : " (" + device + "), which cannot be opened: " + e.what()));
    }
  });
  if (d.UseFossil) {
    if (status == serial::kFossilReady && line.connection) {
      d.comm = line.connection.get();
      d.console.Print("Using Dectected Fossil...", true);
      TimeDelay(d, 1, true);
    } else {
      line.connection.reset();
      d.console.Print("Fossil Error #" + std::to_string(status) + " / Shutting Down Door...", true);
      d.console.Print("Try Door Using Standard COM Port Addressing...", true);
      TimeDelay(d, 5, true);
      d.ErrorStage = 0;
      ErrorStop(d, platform::kDeviceIo,
                "node " + d.NodeNumber + ": FOSSIL port " + config::Trim(line.node.Port) +
                    " could not be opened (answer " + std::to_string(status) + ")");
    }
  }
  if (d.UseUtf8) line.connection = serial::WithUtf8(std::move(line.connection));
  d.comm = line.connection.get();
  d.CommOpen = true;
  d.ErrorStage = stage;
}

// Takes over the line a DOOR32.SYS hands over (the node table's port plays no part). A
// descriptor that is not what the file says ends the run with the drop-file notice.
void TakeHandedLine(Door& d, CallerLine& line, const DropFileFacts& facts) {
  const int stage = d.ErrorStage;
  d.ErrorStage = 4;
  serial::LineOptions options;
  options.raw = d.UseRaw;
  line.connection = FileOp(d, [&] {
    return facts.Handed == HandedLine::kTty ? serial::OpenInheritedTty(facts.Handle, options)
                                            : serial::OpenInheritedSocket(facts.Handle, options);
  });
  if (d.UseUtf8) line.connection = serial::WithUtf8(std::move(line.connection));
  d.comm = line.connection.get();
  d.CommOpen = true;
  d.ErrorStage = stage;
}

}  // namespace

bool CallerLine::OnStandardIo(const Door& d) const {
  if (DropFileKindOf(d.DropFileName) == DropFileKind::kDoor32) return false;
  return HexValue(node.Port) == 0 && !d.UseFossil;
}

void NodeStep(Door& d, CallerLine& line) {
  if (!d.NodeVariable.empty()) {
    const EnvironmentLookup env = line.environment ? line.environment : ProcessEnvironment;
    d.NodeNumber = env(d.NodeVariable).value_or("");
  }
  d.NodeNumber = config::Trim(d.NodeNumber);
  if (d.NodeNumber.empty()) d.NodeNumber = "1";

  const std::string tablePath = config::NodeTablePath(config::CloseDirectory(d.NodeTableDir));
  line.node = FileOp(d, [&] {
    const int64_t number = NodeRecordNumber(d.NodeNumber);
    // Only read: a missing table stays missing, so the configuration program still offers
    // to create the standard one.
    platform::RecordFile table(d.files, tablePath, config::kNodeRecordSize,
                               platform::RecordFile::Mode::kRead, d.ExclusiveLock());
    const platform::Bytes record = table.Read(number);
    table.Close();
    return config::NodeRecord::Decode(record);
  });
  const std::string dropDir = config::Trim(line.node.DropDir);
  line.DropFilePath = config::CloseDirectory(dropDir) + d.DropFileName;
}

void DropFileStep(Door& d, CallerLine& line) {
  d.LastProcedure = "ParaInitialize";
  d.ErrorStage = 3;
  if (!FileOp(d, [&] { return d.files.Exists(line.DropFilePath); })) {
    ErrorStop(d, platform::kFileNotFound,
              "drop file not found: " + d.files.Resolve(line.DropFilePath).string());
  }
  d.ErrorStage = 4;
  const std::vector<std::string> lines =
      DropFileLines(FileOp(d, [&] { return d.files.ReadAll(line.DropFilePath, d.SharedLock()); }));

  const std::optional<DropFileKind> kind = DropFileKindOf(d.DropFileName);
  if (!kind) {
    d.ErrorStage = 10;
    ErrorStop(d, platform::kBadData,
              "drop file " + d.DropFileName + " is not a kind the door reads");
  }
  const DropFileFacts facts = ReadDropFile(*kind, lines, d.UseAlias);
  if (facts.Malformed) ErrorStop(d, platform::kBadData, facts.MalformedReason);  // still stage 4
  d.UserName = facts.UserName;
  if (d.UseUtf8) {
    // A UTF-8 terminal's BBS may write the name in UTF-8: it is kept in code page 437.
    if (std::optional<std::string> cp437 = platform::Utf8ToCp437(d.UserName)) {
      d.UserName = *cp437;
    }
  }
  int minutes = facts.Minutes;
  SetTimes(d, minutes);
  d.GraphicsMode = facts.GraphicsMode;
  d.LocalMode = facts.Local;
  d.BaudText = facts.BaudText;

  d.UserName = CleanUserName(d.UserName);
  if (d.UserName.empty()) {
    // An empty name would match the empty records of the player file.
    d.ErrorStage = 4;
    ErrorStop(d, platform::kBadData,
              "drop file " + d.files.Resolve(line.DropFilePath).string() + " names no caller");
  }

  if (d.LocalMode) return;
  if (facts.Handed != HandedLine::kNone) {
    TakeHandedLine(d, line, facts);
  } else {
    OpenCallerLine(d, line);
  }
}

StartSteps CallerRunSteps(CallerLine& line) {
  StartSteps steps;
  steps.nodeTable = [&line](Door& d) { NodeStep(d, line); };
  steps.dropFile = [&line](Door& d) { DropFileStep(d, line); };
  return steps;
}

}  // namespace vrl
