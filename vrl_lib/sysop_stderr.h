// Whether the sysop's one-line reason for a stopped run may go to standard error: the
// sysop's words must never reach a caller's screen.
#pragma once

#include "vrl_lib/caller_run.h"
#include "vrl_lib/door.h"

namespace vrl {

// True when descriptor `fd` is a TCP socket (IPv4 or IPv6); a Unix socket is not.
bool IsTcpSocket(int fd);

// True when the reason may be written to `errFd` (standard error). Never when it is a TCP
// socket (a caller's connection, whoever handed it over) or the caller's line itself. In a
// caller's run on standard input/output, and in a run whose line is not known yet (the
// start failed before a run known to be local), neither when it is the same file as
// standard input or output. `localKnown`: the run is known to be the sysop's at the
// console (a local command-line word, or a drop file that said local).
bool StderrMayTellSysop(int errFd, const CallerLine& line, const Door& d, bool localKnown);

}  // namespace vrl
