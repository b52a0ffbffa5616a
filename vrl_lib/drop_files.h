// BBS drop files: the small text files in which the BBS tells the door who is calling, how
// long the caller may stay, what the terminal shows and on which line the caller is. Six
// kinds are read; pure text in, facts out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vrl {

// Lines of a drop file the door keeps; no kind reads past line 36.
inline constexpr size_t kDropFileLines = 60;

enum class DropFileKind { kCallInfo, kSfDoors, kDoorSys, kChainTxt, kDorInfo, kDoor32 };

// The kind of drop file the configured name stands for: "CALLINFO.BBS", "SFDOORS.DAT",
// "DOOR.SYS", "CHAIN.TXT" and "DOOR32.SYS" in any case, or a name starting with "DORINFO"
// in capitals exactly as configured; nothing for any other name.
std::optional<DropFileKind> DropFileKindOf(const std::string& dropFileName);

// The file's lines, each whole and unchanged: CR LF, LF alone or CR alone end a line, a last
// line without an ending counts, and lines after the 60th are dropped.
std::vector<std::string> DropFileLines(std::span<const uint8_t> bytes);

// The caller's line a DOOR32.SYS hands over (its comm type 1 or 2), or none.
enum class HandedLine { kNone, kTty, kSocket };

// Lines a DOOR32.SYS has.
inline constexpr size_t kDoor32Lines = 11;

// What a drop file says about the run.
struct DropFileFacts {
  std::string UserName;  // the player's name (or alias) as the file holds it
  int Minutes = 0;       // time allowed, rounded to whole minutes (halves to even)
  int GraphicsMode = 0;  // 1 ANSI colour, 0 not reported
  bool Local = false;    // the BBS ran the door at its own console
  std::string BaudText;  // "Local" for a local run, else the speed the file gives ("" if none)
  HandedLine Handed = HandedLine::kNone;  // DOOR32.SYS: the inherited line's kind
  int Handle = -1;                        // DOOR32.SYS: its descriptor
  bool Malformed = false;  // DOOR32.SYS: lines missing, or a comm type or handle out of range
  std::string MalformedReason = "";  // DOOR32.SYS: what is wrong, line by line ("" when nothing)
};

// Reads the facts from the lines of a file of `kind` (missing lines read as empty ones; a
// DOOR32.SYS without all its lines is malformed). With `useAlias` the kinds that carry an
// alias play under it when it is not blank.
DropFileFacts ReadDropFile(DropFileKind kind, const std::vector<std::string>& lines, bool useAlias);

// The speed text of a CALLINFO.BBS speed code (the number in its line 2, rounded), or
// nothing for a code outside 0 to 7.
std::optional<std::string> CallInfoSpeed(const std::string& line);

// The player's name as the door keeps it: control characters (0-31 and 127) removed, blanks
// trimmed at both ends, a-z in capitals. A name from outside can then put no escape sequence
// on a screen, in a bulletin or in the log.
std::string CleanUserName(const std::string& name);

// The value of leading hexadecimal digits (blanks skipped; none give 0), as the node table's
// port field is read.
int HexValue(const std::string& text);

}  // namespace vrl
