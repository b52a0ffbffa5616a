// The ways out of a door run: the log entry, closing the caller's line, and the error trap
// with its start-up notices, the retry of files locked by another node and the error report.
#pragma once

#include <string>

#include "vrl_lib/door.h"

namespace vrl {

// Retries of a locked file before the error report.
inline constexpr int kMaxRetries = 25;

// The log text for an exit reason ("Normal Exit", ...); "" for a code without one.
std::string LogText(int reason);
// The text the error report shows for an error number ("File not found", ...).
std::string ErrorText(int number);
// The screen-library entry shown for an error in start-up stage `stage`, or 0 for none.
int StageEntry(int stage);

// The log's entry line: "IN: ", the player, hh:mm, the date, the speed text and "Color"
// (GraphicsMode 1) or "Mono". Built once by the start-up into InLine.
std::string MakeInLine(Door& d);
// The first line of an error-file entry: GameTitle, " ERROR", the number as a signed
// number between a leading sign place and a trailing blank (" 53 "), "on ", the date,
// " at " and the time of day.
std::string ErrorFileLine(Door& d, int number);

// Appends an entry to the error file that says what happened in words: the first line as
// for an error, "Last Precedure Was: " with LastProcedure, and "Reason: " with `reason`.
// Used for a repair the door made of damaged files, so the sysop learns of it.
void ReportInErrorFile(Door& d, int number, const std::string& reason);

// Keeps a line for the run's log entry: something the run left undone that the sysop
// should know of. Written by UserLogOff after the "IN: " line.
void NoteInLog(Door& d, const std::string& line);

// Appends the run's three lines (and its notes) to the log when the configuration says "LOG"
// (any case).
// The log is held by one node at a time in multi-node operation.
void UserLogOff(Door& d, int reason);

// Closes the caller's line if it is open and ends the run (EndOfRun with ExitReason).
[[noreturn]] void CloseCommPort(Door& d);

// The door's error trap. Error 70 in multi-node operation (a file another node holds
// locked) waits a second and returns, so the failed operation is tried again; after 25
// retries, and for any other error, it does not return: a start-up stage shows its notice,
// otherwise the error report ends the run. Number 0 means no error is pending: the
// start-up asks to stop with the notice of the current stage.
void ErrorTrap(Door& d, int errorNumber);

// The error trap for an error that cannot be retried: clears the local screen, then shows
// the notice of the current start-up stage (and notes the error in the error file), or,
// once the start-up is over, gives the error report. Ends the run. An error while a notice
// or report is already under way ends the run at once.
[[noreturn]] void ErrorStop(Door& d, int errorNumber);
// ErrorStop with the cause in words for the error file and standard error.
[[noreturn]] void ErrorStop(Door& d, int errorNumber, const std::string& reason);

// The report of an unexpected error: the text on both screens, three lines in the error
// file (the error, the last procedure, "Reason: " and ErrorReason or the error's text),
// then CloseCommPort. A second error during the report only closes the line and ends.
[[noreturn]] void ErrorReport(Door& d, int errorNumber);

// Makes ErrorTrap the door's trap for every file operation (FileOp).
void InstallErrorTrap(Door& d);

}  // namespace vrl
