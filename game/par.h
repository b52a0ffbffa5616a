// Par for the callers: a run starts a detached worker that fills the par file (see
// records/par_file.h) for the days that are over, and the par screen shows it.
#pragma once

#include <string>

#include "game/tournament.h"
#include "records/par_file.h"
#include "vrl_lib/door.h"

namespace game {

// Starts `program PAR today` in the data directory as a detached process of low priority
// when par is due, and never waits for it. True when a process was started.
bool StartParWork(vrl::Door& d, const std::string& program, int today);

// Screen-library entries of the par screen.
namespace slb {
inline constexpr int kScoreMenuPar = 92;  // the par line over the score menu
inline constexpr int kParScreen = 93;     // cleared first: headings and the legend
inline constexpr int kParNotReady = 94;   // some day's par is still being worked out
inline constexpr int kNoDayOver = 95;     // no day of the month is over yet
}  // namespace slb

// The par screen: for every day that is over, the caller's day score, the par of the hands
// the caller dealt, the day's best score and the par of all ten hands; days whose par is
// not known yet show "..." and the screen says so. Never waits for the solver.
void ParScreen(vrl::Door& d, const Tournament& t);

// The child's side: `crtwalls PAR today` in the data directory. Drops every descriptor but
// the standard three, lowers its priority and works out the par. Gives the exit code.
int ParCommand(const platform::Files& files, const std::string& fileBase, const char* today);

}  // namespace game
