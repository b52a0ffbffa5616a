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

// Rewrites both bulletin files when both paths are configured: each whole under a
// temporary name when that keeps its links, owner, group and mode, else in place
// (exclusive in multi-node operation), never leaving one empty. Only reads the
// champions and player files: a missing champions file is not created, and the bulletins
// then show the initial champions.
void WriteBulletins(vrl::Door& d, const Tournament& t);

// Ends the run for ExitReason: saves the caller's record and rewrites the bulletins (every
// reason but 2, 3, 5 and 6), says goodbye, writes the log entry and closes the line.
[[noreturn]] void CloseDoor(vrl::Door& d, Tournament& t);

// Makes CloseDoor the door's closing sequence for tournament `t` (every EndRun goes there).
void InstallClosing(vrl::Door& d, Tournament& t);

}  // namespace game
