// The door's configuration file (CRTWALLS.CFG): fourteen text lines written by the
// configuration program and read by every run of the game. Pure text in, text out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace config {

// Lines the configuration program always writes.
inline constexpr int kConfigLines = 14;
// Lines the door itself needs at start-up (entries 1 to 11).
inline constexpr int kDoorLines = 11;
// The comment line is cut to this many characters when read.
inline constexpr size_t kCommentWidth = 50;

// The name of the configuration file for a data-file base name ("CRTWALLS" -> "CRTWALLS.CFG").
inline std::string ConfigFileName(const std::string& fileBase) {
  return fileBase + ".CFG";
}

// Splits text into lines. CR LF ends a line, and so do a lone LF (a file edited on Linux)
// and a lone CR; a last line without an ending still counts; commas are ordinary characters.
std::vector<std::string> SplitLines(std::span<const uint8_t> bytes);

// The fourteen entries as they stand in the file, one per line, nothing normalised.
struct ConfigFile {
  std::string BBSName;            // 1
  std::string SysopName;          // 2
  std::string MultiNode;          // 3: "Y" or "N"
  std::string LogSetting;         // 4: "LOG" or "NOLOG"
  std::string BBSType;            // 5
  std::string DropFileName;       // 6
  std::string PlainBulletinPath;  // 7
  std::string AnsiBulletinPath;   // 8
  std::string CommentLine;        // 9
  std::string NodeVariable;       // 10
  std::string NodeTableDir;       // 11
  std::string HandsPerDay;        // 12
  std::string OtherDaysPerDay;    // 13
  std::string AheadFromDay;       // 14
  int LinesRead = kConfigLines;   // entries the file held (0-14); the rest are empty

  // Reads the file's bytes: one entry per line, each line whole. Lines past the
  // fourteenth are ignored; missing ones leave their entries empty and LinesRead short.
  static ConfigFile Parse(std::span<const uint8_t> bytes);
  // The file's bytes: the fourteen entries, each ended by CR LF. A CR or LF inside an
  // entry is left out, so every entry stays on its own line.
  platform::Bytes Serialize() const;
};

// The configuration values the door keeps for the whole run, normalised as read.
struct DoorConfig {
  std::string BBSName, SysopName, LogSetting, BBSType, DropFileName;  // blanks trimmed
  std::string PlainBulletinPath, AnsiBulletinPath;                    // blanks trimmed
  std::string CommentLine;   // blanks trimmed, cut to 50 characters
  std::string NodeVariable;  // blanks trimmed, upper case
  std::string NodeTableDir;  // blanks trimmed, upper case
  bool MultiNode = false;    // entry 3, trimmed and upper-cased, is exactly "Y"
};

// Normalises entries 1 to 11 the way the door holds them.
DoorConfig DoorValues(const ConfigFile& file);

// The three game settings of entries 12 to 14, converted and limited.
struct GameSettings {
  int HandsPerDay = 1;      // 1..5
  int OtherDaysPerDay = 0;  // not limited (16-bit range)
  int AheadFromDay = 31;    // 1..31, anything else 31
};

// Converts entries 12 to 14: each is read as a number (leading numeric part, blanks
// ignored, non-numeric text 0), rounded to the nearest integer with halves to the even
// neighbour, then limited. Throws RunError 62 (input past end) when the file held fewer
// than fourteen lines.
GameSettings ReadGameSettings(const ConfigFile& file);

// The numeric value of a text as a BASIC-style number reader sees it: blanks anywhere are
// skipped, then an optional sign, digits, a decimal part and an exponent (E or D); reading
// stops at the first other character; no digits give 0.
double NumericValue(const std::string& text);

// Text without blanks at either end (other white space stays).
std::string Trim(const std::string& text);
// Text with the letters a-z folded to upper case.
std::string Upper(std::string text);

}  // namespace config
