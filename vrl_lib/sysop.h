// The sysop's controls at the local console: the split-screen chat with the caller (F7) and
// sending the caller back to the BBS at once (F10). The keys are served by the key input,
// from the local keyboard only; bytes from the caller never reach them.
#pragma once

#include "vrl_lib/door.h"

namespace vrl {

// Runs a chat until the sysop presses Esc: the sysop writes in rows 7-10, the caller in rows
// 12-15 of the chat frame (screen-library entry 22) on both screens; the screen region under
// the frame is saved first and redrawn on both sides afterwards.
void ChatMode(Door& d);

// Tells the caller the sysop sends them back, writes the log entry ("Forced Off By Sysop")
// and ends the run through CloseCommPort, past the game's closing steps.
[[noreturn]] void ForceUserOff(Door& d);

// Wires ChatMode and ForceUserOff into the door's hooks for F7 and F10.
void InstallSysopControls(Door& d);

}  // namespace vrl
