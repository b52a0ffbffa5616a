// The readable source of the screen library, as sysops edit it, and its translation to
// and from library entries.
//
// A source file is UTF-8 text. Lines before the first entry header are blank or comments;
// a line starting with "#" is a comment anywhere. An entry begins with a header line
//
//   === 25 MAIN MENU  # anything after " #" is a note for people and tools
//
// giving its number (from 1) and its name (at most 20 characters, stored in the index).
// The lines up to the next header are the entry's text. Line breaks only lay the text
// out: they add nothing to it, and blanks at the end of a line are dropped (write {x20}
// for a blank that must end a line). Characters stand for their code-page-437 bytes,
// including the control glyphs (a smiley is byte 1). Tags in braces stand for the rest:
//
//   {fg yellow} {F14}      foreground colour (name or byte value; {fg black} is "0")
//   {bg blue}   {B1}       background colour
//   {at 5,10}   {P 5,10}   cursor to row 5, column 10
//   {skip 3}    {J3}       cursor 3 columns to the right
//   {nl}                   carriage return and line feed
//   {cr} {lf} {bell} {bs} {tab} {esc}   single control bytes
//   {x1B}                  any byte, in hexadecimal
//   {{ and }}              the braces themselves
//
// Macro fields are written as they are (@GAMENAME@). Colour names: black blue green cyan
// red magenta brown white darkgray brightblue brightgreen brightcyan brightred
// brightmagenta yellow brightwhite, and clear (16, clears the window); "light..." is
// accepted for "bright...".
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "config/screen_library.h"

namespace slc {

// A source that cannot be compiled; the message names the file, line, column and entry.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One source file: its name (for messages) and its UTF-8 content.
struct SourceFile {
  std::string name;
  std::string text;
};

// One entry as written in a source file.
struct SourceEntry {
  int number = 0;
  std::string name;  // code-page-437 bytes
  std::string note;  // the header's note after " #", trimmed
  std::string text;  // code-page-437 bytes of the entry text
  std::string file;
  int line = 0;  // line of the header
};

// The entries of one source file, in the order written.
std::vector<SourceEntry> ParseSource(const SourceFile& file);

// Compiles source files into the entries 1..n of a library; numbers not written get empty
// texts. A number written twice is an error naming both places.
std::vector<config::SlbEntry> CompileSource(const std::vector<SourceFile>& files);

// The readable source of library entries (entry 1 first). Entries with neither name nor
// text are left out, except the last, so compiling the result gives the same entries.
std::string DecompileEntries(const std::vector<config::SlbEntry>& entries);

}  // namespace slc
