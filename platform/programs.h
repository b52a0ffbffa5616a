// Starting the door's sibling programs (the configuration program, the data editor):
// found by name, started directly without a shell and without arguments, waited for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The directory of the running executable (from /proc/self/exe), or empty when unknown.
std::filesystem::path ExecutableDir();

// The directory where an installed package `package` keeps its shared files:
// `../share/<package>` from the executable's directory `exeDir` (empty when that is unknown),
// so an install under any prefix, a staging root or an unpacked package finds its own.
std::filesystem::path InstalledDataDir(const std::filesystem::path& exeDir,
                                       const std::string& package);

// Finds the program `name`: first in `workDir`, then in `exeDir` (skipped when empty), then
// in the directories of `searchPath` (a PATH value, ':'-separated; empty entries skipped).
// Only an executable regular file counts.
std::optional<std::filesystem::path> FindProgram(const std::string& name,
                                                 const std::filesystem::path& workDir,
                                                 const std::filesystem::path& exeDir,
                                                 const std::string& searchPath = "");

// What became of a program started by RunProgram.
struct ProgramRun {
  bool started = false;  // the program was started (and has ended)
  int error = 0;         // errno of a start that failed
  int exitStatus = -1;   // its exit code; -1 when it ended by a signal or did not start
  int signal = 0;        // the signal that ended it, or 0
  int passedOn = 0;      // a hang-up or termination request handed on to it, or 0
};

class SignalWatch;

// Runs `program` with no arguments and the door's environment, with `workDir` as its
// working directory, and waits for it. The child starts in the door's process group (the
// terminal's foreground group when the door is), with no signal blocked and with SIGPIPE,
// SIGHUP and SIGTERM at their default actions, whatever the door has set for itself. A
// hang-up or termination request that reaches the door through `signals` while it waits is
// handed on to the child (the kernel sends a terminal's hang-up to the session leader
// only); a child still running 5 seconds later is killed.
ProgramRun RunProgram(const std::filesystem::path& program, const std::filesystem::path& workDir,
                      SignalWatch* signals = nullptr);

// Starts `program` with `args` (argv[0] included) in `workDir` and does not wait for it: a
// session of its own, so no terminal's hang-up reaches it, standard input and output on
// /dev/null and no signal blocked. False when it could not be started.
bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir);

// Turns the running process into a background worker: every descriptor from 3 up closed (a
// caller's line inherited from the door must not stay open here) and the lowest priority.
void BecomeBackgroundWorker();

}  // namespace platform
