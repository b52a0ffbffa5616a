// The node table (DOORINFO.DAT): one 46-byte record per node telling the door which serial
// port the node uses and where the BBS leaves that node's drop file. Pure byte codec,
// shared by the configuration program (which writes it) and the game (which reads it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"

namespace config {

inline constexpr size_t kNodeRecordSize = 46;  // Port 4, Irq 2, DropDir 40
inline constexpr size_t kPortWidth = 4;
inline constexpr size_t kIrqWidth = 2;
inline constexpr size_t kDropDirWidth = 40;
inline constexpr int kNodeTableRecords = 250;  // records in a new table
inline constexpr const char* kNodeTableName = "DOORINFO.DAT";

// One node's record, each field at its full stored width (padded with blanks).
struct NodeRecord {
  std::string Port = "0000";                              // hexadecimal digits; "0000" for none
  std::string Irq = "0 ";                                 // decimal digits; "0 " for none
  std::string DropDir = std::string(kDropDirWidth, ' ');  // directory of the drop file

  // Reads a stored record. Zero bytes (a record beyond the end of the table) read as
  // blanks; a short span counts as zero bytes for what is missing.
  static NodeRecord Decode(std::span<const uint8_t> bytes);
  // The 46 stored bytes: each field cut or padded with blanks to its width.
  platform::Bytes Encode() const;
  bool operator==(const NodeRecord&) const = default;
};

// The record a new table holds for node n (1-based): COM1-COM4 for nodes 1-4, no port after.
NodeRecord DefaultNodeRecord(int node);

// The bytes of a new table: records 1 to 250 in order (11500 bytes).
platform::Bytes NewNodeTable();

// The table's path in directory `dir` (empty for the working directory), as stored:
// the directory text followed by DOORINFO.DAT.
inline std::string NodeTablePath(const std::string& dir) {
  return dir + kNodeTableName;
}

// A directory closed with its separator: unchanged when empty or already ending in "\" or
// "/"; otherwise "/" is added when the path writes its separators as "/" (a Linux path),
// and "\" in every other case.
std::string CloseDirectory(const std::string& dir);

}  // namespace config
