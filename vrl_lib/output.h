// Output to both screens: the local console and, in a remote run, ANSI text to the caller.
#pragma once

#include <string>

#include "vrl_lib/door.h"

namespace vrl {

// ANSI string for foreground 0-16 ("" for other values), without the leading ESC.
std::string ForegroundAnsi(int fg);
// ANSI string for background 0-7 ("" for other values), without the leading ESC.
std::string BackgroundAnsi(int bg);

// Sets the colours on both sides; -1 leaves one unchanged; fg 16 clears the window.
void ChangeColor(Door& d, int fg, int bg);
// Shows OutLine at (row, col) (row <= 0: at the cursor) in fg/bg, then ends the line as
// lineEnd says (0 stay, 1 new line both sides, 2 remote only, 3 remote only and nothing
// shown locally). Empties OutLine.
void PrintAt(Door& d, int row, int col, int fg, int bg, int lineEnd);
// Shows OutLine at the cursor in these colours.
void PrintColor(Door& d, int fg, int bg);
// Blanks rows firstRow..lastRow from column col to 80 on both sides.
void ClearLine(Door& d, int firstRow, int col, int lastRow);
// Ends the run when the caller has hung up.
void CheckCarrier(Door& d);
// True once the carrier is lost or a hang-up or termination request has come, also after
// CheckCarrier has only noted it (a closing, the maintenance): nobody waits for the run.
bool CallerGone(Door& d);
// Reads one local cell: character, attribute and its colours.
void Attribute(Door& d, int row, int col, int& fg, int& bg, int& attr, int& ch);
// The next key waiting from the caller: one character, or the token of a cursor key
// ("ARROW_UP", ...) sent as an escape sequence; "" when none is whole yet. Never waits: the
// start of a sequence stays held until its rest arrives or its grace is over.
std::string SerialPort(Door& d);
// Sends bytes to the caller (nothing in local mode or when no line is open).
void SendRemote(Door& d, const std::string& bytes);

}  // namespace vrl
