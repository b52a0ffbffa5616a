// The league in a run of the game: read after the door's configuration, the league's decks
// for the month's shuffle, packets imported at every start and written when a run ends, the
// month's closing, the league's screens and bulletins. A board without a league file never
// gets here: its run is the board's own.
#pragma once

#include <optional>
#include <ostream>

#include "game/main_flow.h"
#include "game/tournament.h"
#include "league/league.h"
#include "vrl_lib/door.h"

namespace league {

// Screen-library entries of the league.
namespace slb {
inline constexpr int kStandingsFrame = 90;  // cleared first; rows 3, 5, 10-21, 23 are ours
inline constexpr int kChampionsFrame = 91;  // cleared first; rows 5-20 and 23 are ours
inline constexpr int kMorePrompt = 19;      // continue or abort, shared with the standings
}  // namespace slb

// Players listed in the league bulletins.
inline constexpr int kBulletinPlaces = 10;

// The league of one run, read by the maintenance.
struct LeagueRun {
  std::optional<LeagueConfig> config;
};

// True when the data directory holds a league file.
bool LeagueFilePresent(const platform::Files& files);

// Plugs the league into a run: its decks, its maintenance after the board's, its packet in
// the closing and its two screens on the league's menus.
void InstallLeague(game::MainFlow& f, LeagueRun& run);

// Reads the league file through the error trap: a league file that cannot be used, or one
// whose hands a day differ from `handsPerDay` (0: not checked), ends the run with its message
// in the error report.
void LoadForRun(vrl::Door& d, LeagueRun& run, int handsPerDay = 0);

// After the board's maintenance, under the league lock: closes the league month when the
// month has changed, imports the received packets, writes this board's packet and the
// league bulletins.
void LeagueMaintenance(vrl::Door& d, game::Tournament& t, const LeagueRun& run);

// Writes this board's packet of the month under the league lock: the next sequence number,
// the packet kept in the store and one copy per member in the outbound directory (with a
// flow-file line for binkd when configured); then the league bulletins.
void SendPacket(vrl::Door& d, game::Tournament& t, const LeagueRun& run);

// The league standings of the tournament's month, 12 players a page.
void LeagueStandingsScreen(vrl::Door& d, const game::Tournament& t, const LeagueRun& run);
// The league's champion of every day of the tournament's month.
void LeagueChampionsScreen(vrl::Door& d, const game::Tournament& t, const LeagueRun& run);

// Both league bulletins (ANSI and plain text, lines ending CR LF): the league's best ten
// with each player's board, and last month's league champion.
struct LeagueBulletins {
  std::string ansi;
  std::string plain;
};
LeagueBulletins BuildLeagueBulletins(vrl::Door& d, const LeagueConfig& league,
                                     const LeagueMonth& month, const LeagueChampion& last);

// The LEAGUEKEY word of the command line: makes this board's key pair in CWLEAGUE.KEY
// (mode 0600, never over an existing key) and prints the public key and the lines for the
// league file. Returns the program's exit code: 0, or 1 when no key pair is made.
int MakeKeyCommand(const platform::Files& files, std::ostream& out);

}  // namespace league
