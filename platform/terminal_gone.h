// Telling that the sysop's terminal has gone away: hung up, closed on its other side, in
// error, or at end of file. A program that only waits for keys would otherwise wait (or spin
// on end of file) for ever once its terminal is closed.
#pragma once

namespace platform {

// True when the terminal on `fd` has gone. Call it after every key waiting on `fd` has been
// read: a terminal that is readable with nothing to read is at end of file. Never waits;
// false for a descriptor below 0 or one
// that is not open.
bool TerminalGone(int fd);

}  // namespace platform
