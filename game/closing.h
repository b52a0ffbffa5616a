// The end of every game run: the caller's record saved, the two bulletin files (ANSI and
// plain text) rewritten with the month's top ten, the goodbye, the log entry and the close.
#pragma once

#include <string>
#include <vector>

#include "game/tournament.h"
#include "records/bulletins.h"
#include "records/records.h"
#include "vrl_lib/door.h"

namespace game {

// Rewrites both bulletin files in place (exclusive in multi-node operation) when both paths
// are configured. Only reads the champions and player files: a missing champions file is
// not created, and the bulletins then show the initial champions.
void WriteBulletins(vrl::Door& d, const Tournament& t);

// Ends the run for ExitReason: saves the caller's record and rewrites the bulletins (every
// reason but 2, 3, 5 and 6), says goodbye, writes the log entry and closes the line.
[[noreturn]] void CloseDoor(vrl::Door& d, Tournament& t);

// Makes CloseDoor the door's closing sequence for tournament `t` (every EndRun goes there).
void InstallClosing(vrl::Door& d, Tournament& t);

}  // namespace game
