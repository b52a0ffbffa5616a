// The configuration program's form: the fourteen entries of the configuration file, the
// rules that follow some fields, the save prompt and the writing of the file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "config/setup_io.h"
#include "platform/files.h"

namespace setup {

inline constexpr int kFormFields = 14;
inline constexpr int kFieldColumn = 28;  // every field starts here
inline constexpr int kNodeTableField = 11;
// The longest path the path entries (7, 8 and 11) take; they scroll sideways in their field.
inline constexpr int kLongestPath = 255;

// Where a form field sits and what it takes.
struct FormField {
  int row;
  int width;  // cells on the screen
  bool capitals;
  bool digitsOnly;
  int length = 0;  // characters it takes when more than its width (a path), else 0

  // The characters the field takes.
  constexpr int Capacity() const { return length > width ? length : width; }
};

// Fields 1 to 14 (index 0 is field 1); field n edits entry n of the configuration file.
inline constexpr std::array<FormField, kFormFields> kFields = {{
    {2, 40, false, false},                // 1 BBSName
    {3, 40, false, false},                // 2 SysopName
    {4, 1, true, false},                  // 3 multi-node switch, Y or N
    {5, 1, true, false},                  // 4 log, Y or N (written as LOG or NOLOG)
    {6, 20, false, false},                // 5 BBSType
    {7, 12, true, false},                 // 6 DropFileName
    {8, 40, true, false, kLongestPath},   // 7 PlainBulletinPath
    {9, 40, true, false, kLongestPath},   // 8 AnsiBulletinPath
    {10, 50, false, false},               // 9 CommentLine
    {11, 20, true, false},                // 10 NodeVariable
    {12, 40, true, false, kLongestPath},  // 11 NodeTableDir
    {14, 1, false, true},                 // 12 HandsPerDay
    {15, 2, false, true},                 // 13 OtherDaysPerDay
    {16, 2, false, true},                 // 14 AheadFromDay
}};

// The working copy: entry n at index n - 1, entry 4 held as "Y" or "N".
using Entries = std::array<std::string, kFormFields>;

// The text cut or padded with blanks to `width`.
std::string Fit(const std::string& text, int width);

// Reads the configuration file's bytes into the working copy: fourteen lines, each kept
// whole (a path longer than a screen line stays one entry), a Ctrl-Z ending a line dropped,
// missing lines empty; a file in the earlier layout (line 7 LOG or NOLOG) is rearranged;
// entry 4 becomes "Y" for LOG and "N" otherwise.
Entries ReadEntries(std::span<const uint8_t> bytes);

// The file's bytes for the working copy: every entry trimmed, entry 4 as LOG or NOLOG,
// fourteen lines each ended by CR LF.
platform::Bytes WriteEntries(const Entries& entries);

// Field 5's rule: a number 1-18 at the start of the entry chooses the BBS software, setting
// entries 5 and 6 and, for two kinds, 10. True when it did.
bool ChooseBbsType(Entries& entries);

// Field 6's rule: a digit 1-6 as the first character chooses the drop file. True when it did.
bool ChooseDropFile(Entries& entries);

// True when the drop-file name is of the DORINFO family (its first seven characters).
bool IsDorinfo(const std::string& dropFileName);

// Field 7's rule: with entry 8 blank, entry 8 becomes entry 7 up to and including the point
// before its file name's extension. True when it did.
bool SuggestAnsiPath(Entries& entries);

// Field 11's directory as entered: trimmed, any DOORINFO.DAT and what follows it cut off,
// closed with its separator when not empty.
std::string NodeTableDirectory(const std::string& entry);

// True when a bulletin path (field 7 or 8) is empty or names a file in a directory that
// exists, the path read as the door reads it.
bool BulletinDirectoryExists(const platform::Files& files, const std::string& entry);

// What lies at a node-table directory.
enum class TablePlace {
  kFound,     // the table is there
  kMissing,   // the directory is there, the table is not
  kUnusable,  // no such directory, or no way to look
};

// Looks for DOORINFO.DAT in `dir` (empty: the working directory), names matched without
// regard to case.
TablePlace LookForNodeTable(const platform::Files& files, const std::string& dir);

// Runs the configuration program from its first screen to its end and says how it ended.
Ending RunSetup(SetupIo& io);

}  // namespace setup
