// The start of a caller's run: the node number, the node's record of the node table, the
// BBS's drop file and the caller's line. These are the node and drop-file steps of
// ParaInitialize.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/node_table.h"
#include "serial/connection.h"
#include "vrl_lib/door.h"
#include "vrl_lib/para_initialize.h"

namespace vrl {

// Opens the caller's line for a node's port number with or without the FOSSIL switch; see
// serial::OpenForNode for `status`.
using LineOpener =
    std::function<std::unique_ptr<serial::Connection>(int port, bool fossil, int& status)>;
// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// What the node and drop-file steps find and open, kept for the whole run: the door's
// `comm` points at `connection` once the line is open.
struct CallerLine {
  config::NodeRecord node;                         // the node's record ("0000": standard I/O)
  std::string DropFilePath;                        // where the BBS left this node's drop file
  std::unique_ptr<serial::Connection> connection;  // the caller's line, once opened
  LineOpener open;                                 // empty: serial::OpenForNode
  EnvironmentLookup environment;                   // empty: the program's environment

  // True when the caller's line is the door's own standard input/output: the node's port
  // is 0000, the FOSSIL switch is off and the drop file is no DOOR32.SYS (which hands over
  // a line of its own).
  bool OnStandardIo(const Door& d) const;
};

// The node step, in every run: NodeNumber from the environment variable named by
// NodeVariable ("1" when that gives nothing), the node's record read from the node table
// (a missing table, or a record past its end, reads as blank fields and no file is made)
// and the drop file's path. A node number below 1 or beyond 32767 goes to the error trap.
void NodeStep(Door& d, CallerLine& line);

// The drop-file step, in a remote run: reads the drop file of the configured kind (found
// whatever the case of its name on disk), sets the player, the time window, the terminal
// type and local-or-remote, and opens the caller's line unless the file says local: the
// node's port, or the descriptor a DOOR32.SYS hands over. With UTF8 a name in valid UTF-8
// is turned into code page 437 and the line speaks UTF-8. A missing file, a read failure,
// an empty name or a malformed DOOR32.SYS (or a handed descriptor that is not what it
// says), and a name of no known kind end the run with the notice of their start-up stage
// (3, 4 and 10).
void DropFileStep(Door& d, CallerLine& line);

// The start-up steps of a caller's run, working on `line`, for ParaInitialize.
StartSteps CallerRunSteps(CallerLine& line);

}  // namespace vrl
