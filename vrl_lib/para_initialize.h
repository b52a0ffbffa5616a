// The start of every door run: the configuration file, the command line, the sibling
// programs, and the places where the node table and the drop file come in.
#pragma once

#include <functional>
#include <string>

#include "config/config_file.h"
#include "vrl_lib/door.h"

namespace vrl {

// What the command line asks for.
struct CommandOptions {
  // The four exclusive options, tried in this order: SETUP, EDIT, LOCAL, "?" alone.
  enum class Action { kRemote, kSetup, kEdit, kLocal, kHelp };
  Action action = Action::kRemote;
  bool setup = false;   // "SETUP" occurs
  bool local = false;   // "LOCAL" occurs
  bool fossil = false;  // "FOSSIL" occurs: the serial port through the FOSSIL switch
  bool split = false;   // "SPLIT" occurs: the split-screen wipe ends the start-up
  bool alias = false;   // "ALIAS" occurs: play under the caller's alias
  bool utf8 = false;    // "UTF8" occurs: the caller's terminal speaks UTF-8
  bool raw = false;     // "RAW" occurs: an inherited socket is a plain byte stream
  // "DROPFILE=name": the drop file of this run in place of the configured one, so that
  // nodes of different kinds (standard I/O and DOOR32.SYS sockets) share one data directory.
  std::string dropFile;
};

// The command tail of a program run: its arguments joined by blanks.
std::string CommandTail(int argc, const char* const* argv);
// The tail as the options are looked for in it: leading blanks dropped, a-z in capitals,
// ending at the first carriage return.
std::string NormaliseTail(const std::string& tail);
// The options of a command tail (normalised first).
CommandOptions ParseCommandTail(const std::string& tail);

// The steps of the start-up that other parts of the door supply. An empty step is skipped.
struct StartSteps {
  // Step 7: the node number from the environment and the node's record of the node table
  // (the drop file's place). Runs in local runs too.
  std::function<void(Door&)> nodeTable;
  // Step 10, remote runs only: reads the drop file (player, time window, terminal type,
  // local or remote) and opens the caller's line unless the drop file says local.
  std::function<void(Door&)> dropFile;
  // Starts a sibling program by name and waits for it; empty: RunSibling.
  std::function<void(Door&, const std::string&)> runProgram;
};

// The file name of a sibling program: ProgramPrefix and `suffix` in lower case
// ("CW" + "_SETUP" -> "cw_setup").
std::string SiblingName(const Door& d, const std::string& suffix);

// Starts the sibling program `name` without arguments, found in the door's directory, then
// beside the running executable, then on the PATH, with the local terminal handed over while
// it runs, and waits for it. A program that is missing or cannot be started is reported on
// the local screen in one line, which is also returned ("" when the program ran). A program
// that ends with a non-zero status or by a signal is reported on the cleared screen (the
// program, its status, how to read its reason) and the sysop's key is awaited; those lines
// are returned. A hang-up or termination request while it runs is handed on to it.
std::string RunSibling(Door& d, const std::string& name);

// Reads the configuration (entries 1-11) into the door, acts on the command tail and sets
// up a local run (player, "Local", 99 minutes). A DROPFILE= word replaces the configured
// drop-file name for this run; "?" shows its list with or without a configuration. Does
// not return when it starts a sibling
// program, for the help option, or when the configuration cannot be read: the run then
// ends (EndOfRun) after the program or with the notice of its stage. SETUP and EDIT start
// their programs whatever state the configuration file is in. Without a configuration
// file LOCAL starts the configuration program too (the sysop's own terminal); a door
// started for a caller ends with the configuration notice and a line in the error file.
void ParaInitialize(Door& d, const std::string& commandTail, const StartSteps& steps);

// Reads the game settings (entries 12-14) from the configuration file, shared in
// multi-node operation; a file of fewer than fourteen lines goes to the error trap.
config::GameSettings ReadGameSettings(Door& d);

}  // namespace vrl
