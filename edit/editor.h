// The data editor on the sysop's terminal: this month's players as the standings rank them
// with a search by name, one player's card, the champions, last month's results, and the
// edits, each confirmed first. It draws like the configuration program: the same console,
// palette, title bar, help window and key lines.
#pragma once

#include "config/config_file.h"
#include "config/setup_io.h"

namespace edit {

// Runs the editor until the sysop leaves it with Esc from the list of players, or its
// terminal goes away.
void RunEditor(setup::SetupIo& io, const config::DoorConfig& config);

}  // namespace edit
