// What the configuration program stands on: the console it draws in, the sysop's keys, the
// clock it waits on and the files it reads and writes, with the small screen chores shared
// by the form and the node-table editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/local_terminal.h"

namespace setup {

// The base name of every data file, as in the game.
inline constexpr const char* kFileBase = "CRTWALLS";

// Text attributes of the program's screens.
inline constexpr uint8_t kAttrPlain = 0x07;     // light grey on black
inline constexpr uint8_t kAttrField = 0x0F;     // a form field at rest
inline constexpr uint8_t kAttrRedField = 0x4F;  // the node-table field at rest, the list highlight
inline constexpr uint8_t kAttrEditing = 0x1F;   // the field being edited

// The help window, blanked before every help text.
inline constexpr int kHelpTop = 18, kHelpLeft = 4, kHelpBottom = 22, kHelpRight = 77;

// Keys as the local terminal hands them over.
inline constexpr std::string_view kEnter = "\r", kEsc = "\x1b", kBackspace = "\b", kTab = "\t";

// True when `key` is the extended key with scan character `scanChar`.
inline bool IsExtended(const std::string& key, char scanChar) {
  return key.size() == 2 && key[0] == '\0' && key[1] == scanChar;
}

// How a run of the program ended.
enum class Ending {
  kSaved,         // the configuration file was written and the closing screen shown
  kLeftUnsaved,   // the sysop answered N to the save prompt
  kNoLibrary,     // the screen library is missing; its message is on the screen
  kFileFailure,   // a file could not be opened or written; the program ends without a word
  kTerminalLost,  // the terminal hung up, reached end of file or failed; nothing was saved
};

// Thrown to end the program from wherever it stands; RunSetup turns it into its result.
struct ProgramEnd {
  Ending how;
};

// The program's seams and the chores every screen of it needs.
struct SetupIo {
  platform::Console& console;
  platform::LocalTerminal& terminal;
  platform::Clock& clock;
  const platform::Files& files;

  // Waits for the next key (the screen is brought up to date first); never spins. Ends the
  // program (ProgramEnd, kTerminalLost) once the terminal has gone.
  std::string WaitKey();
  // Drops every key already typed.
  void DiscardKeys();
  // Waits `ticks` PC clock ticks (18.2 a second), with the screen brought up to date.
  void WaitTicks(int ticks);
  // Shows screen-library entry `entry` straight into the console cells, clearing the
  // screen to light grey on black first when asked. Ends the program (with the library's
  // message when it is missing) when the library cannot be read.
  void ShowSetupScreen(int entry, bool clearFirst);
  // Colours 7 on 0 and the whole screen cleared.
  void ClearScreen();
  // Blanks the help window in light grey on black.
  void BlankHelpWindow();
  // Writes `text` into the cells from (row, col) in `attr`; what falls off the screen is lost.
  void PutText(int row, int col, std::string_view text, uint8_t attr);
};

// A rectangle of screen cells kept to be put back after a pop-up or the node-table editor.
class SavedArea {
 public:
  // Copies rows top..bottom, columns left..right (inclusive).
  SavedArea(const platform::Console& console, int top, int left, int bottom, int right);
  // Puts the copied cells back.
  void Restore(platform::Console& console) const;

 private:
  int top_, left_, bottom_, right_;
  std::vector<platform::Cell> cells_;
};

}  // namespace setup
