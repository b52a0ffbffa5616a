#include "vrl_lib/closing.h"

#include "platform/errors.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace vrl {

namespace {

constexpr const char* kLineEnd = "\r\n";
// The longest a normal end waits for the last screen to leave the machine.
constexpr double kDrainSeconds = 2;

// Bytes of a text for appending to a file.
platform::Bytes ToBytes(const std::string& text) {
  return platform::Bytes(text.begin(), text.end());
}

// The lines an error leaves in the error file: the error, the last procedure entered and
// the cause in words.
std::string ErrorFileEntry(Door& d, int number, const std::string& lastProcedure,
                           const std::string& reason) {
  return ErrorFileLine(d, number) + kLineEnd + "Last Precedure Was: " + lastProcedure + kLineEnd +
         "Reason: " + reason + kLineEnd;
}

// The cause of the error being handled, in words: the reason noted for it, else the
// error number's text.
std::string ErrorReasonText(const Door& d, int number) {
  return d.ErrorReason.empty() ? ErrorText(number) : d.ErrorReason;
}

// Appends an error-file entry without the error trap: used where a failure to write it must
// not start another round of the trap (the start-up notices).
void NoteInErrorFile(Door& d, int number) {
  if (d.hooks.tellSysop) d.hooks.tellSysop(ErrorReasonText(d, number));
  try {
    d.files.Append(d.DataFile(".ERR"),
                   ToBytes(ErrorFileEntry(d, number, d.LastProcedure, ErrorReasonText(d, number))),
                   d.SharedLock());
  } catch (const platform::RunError&) {
    // Nowhere left to report it: the notice on the screen still tells the sysop.
  }
}

// Shows a screen-library entry for a notice: through the door's hook when one is installed,
// otherwise straight from the library.
void ShowNotice(Door& d, int entry) {
  if (d.hooks.showScreen) {
    d.hooks.showScreen(entry, false);
  } else {
    ShowScreen(d, entry, false, "");
  }
}

// What tells that nobody waits for the run any more: bit 1 a lost carrier, bit 2 a hang-up
// or termination request.
int GoneSigns(Door& d) {
  const bool lineDown = d.CommOpen && d.comm != nullptr && d.comm->CarrierLost();
  const bool signalled = d.signals != nullptr && d.signals->HangUp();
  return (lineDown ? 1 : 0) | (signalled ? 2 : 0);
}

// Ends the run while it waits for a file another node holds, once the caller goes or a
// hang-up or termination request comes: a run at play ends through the closing sequence,
// as a hang-up does; a closing (or a maintenance) gives the file up and ends with its log
// entry (unless the log is the file held). A loss the closing already knew of when the
// wait began keeps the wait, so the record is still saved when it can be.
void EndIfCallerGone(Door& d) {
  const int signs = GoneSigns(d);
  if (signs == 0) return;
  CheckCarrier(d);  // not closing yet: ends the run through the closing sequence
  if ((signs & ~d.GoneWhenWaitBegan) == 0) return;
  if (d.ExitReason == 0) d.ExitReason = kCarrierDropped;
  if (d.LastProcedure != "UserLogOff") UserLogOff(d, d.ExitReason);
  CloseCommPort(d);
}

}  // namespace

std::string LogText(int reason) {
  switch (reason) {
    case kAlreadyPlayed:
      return "Already Played Today";
    case kQuitBeforePlaying:
      return "Quit Before Playing";
    case kNormalExit:
      return "Normal Exit";
    case kNoAnsi:
      return "None ANSI - Aborted Game";
    case kRefusedTimeCut:
      return "Selected No, To Time Adjustment";
    case kNoInput:
      return "No-Input Time-Out";
    case kCarrierDropped:
      return "Carrier Dropped";
    case kTimeLimit:
      return "Time Limit Exceeded";
    case kForcedOff:
      return "Forced Off By Sysop";
    case kMaintenanceLock:
      return "Maintenance Lock Time-Out";
    default:
      return "";
  }
}

std::string ErrorText(int number) {
  switch (number) {
    case platform::kDeviceIo:
      return "Comm Port I/O Error";
    case platform::kBadFileName:
      return "Bad file name specified";
    case platform::kFileNotFound:
      return "File not found";
    case platform::kPermissionDenied:
      return "Permission denied";
    case platform::kPathNotFound:
      return "Path Not Found";
    default:
      return "Unexplainable Error";
  }
}

int StageEntry(int stage) {
  switch (stage) {
    case 1:
      return 10;
    case 2:
      return 13;
    case 3:
      return 15;
    case 4:
      return 16;
    case 8:
      return 17;
    case 10:
      return 11;
    default:
      return 0;
  }
}

std::string MakeInLine(Door& d) {
  return "IN: " + d.UserName + " " + d.clock.TimeText().substr(0, 5) + " " + d.clock.Date() + " " +
         d.BaudText + " " + (d.GraphicsMode == 1 ? "Color" : "Mono");
}

std::string ErrorFileLine(Door& d, int number) {
  const std::string signedNumber = (number >= 0 ? " " : "") + std::to_string(number) + " ";
  return d.GameTitle + " ERROR" + signedNumber + "on " + d.clock.Date() + " at " +
         d.clock.TimeText();
}

void ReportInErrorFile(Door& d, int number, const std::string& reason) {
  const platform::Bytes bytes = ToBytes(ErrorFileEntry(d, number, d.LastProcedure, reason));
  FileOp(d, [&] { d.files.Append(d.DataFile(".ERR"), bytes, d.SharedLock()); });
  d.RetryCount = 0;
}

void NoteInLog(Door& d, const std::string& line) {
  d.LogNotes.push_back(line);
}

void UserLogOff(Door& d, int reason) {
  d.LastProcedure = "UserLogOff";
  if (FoldUpper(d.LogSetting) != "LOG") return;
  std::string notes;
  for (const std::string& note : d.LogNotes) notes += "NOTE: " + note + kLineEnd;
  const std::string entry = std::string(58, '=') + kLineEnd + d.InLine + kLineEnd + notes +
                            "OUT: " + d.clock.TimeText().substr(0, 5) + " " + LogText(reason) +
                            kLineEnd;
  const platform::Bytes bytes = ToBytes(entry);
  FileOp(d, [&] { d.files.Append(d.DataFile(".LOG"), bytes, d.ExclusiveLock()); });
}

void CloseCommPort(Door& d) {
  d.LastProcedure = "CloseCommPort";
  if (d.CommOpen) {
    // A normal end lets the last screen reach the caller; after a hang-up, a termination
    // request or a lost carrier what is pending is dropped.
    const bool hungUp = d.signals != nullptr && d.signals->HangUp();
    if (d.comm != nullptr && !d.LocalMode && !hungUp && !d.comm->CarrierLost()) {
      d.comm->Drain(kDrainSeconds);
    }
    if (d.comm != nullptr) d.comm->Close();
    d.CommOpen = false;
  }
  throw EndOfRun(d.ExitReason);
}

void ErrorTrap(Door& d, int errorNumber) {
  if (errorNumber == platform::kPermissionDenied && d.MultiNode) {
    // The wait keeps the trace pointing at the procedure whose file was locked.
    const std::string lastProcedure = d.LastProcedure;
    if (d.RetryCount == 0) d.GoneWhenWaitBegan = GoneSigns(d);
    EndIfCallerGone(d);
    TimeDelay(d, 1, false);
    d.LastProcedure = lastProcedure;
    EndIfCallerGone(d);
    ++d.RetryCount;
    if (d.RetryCount > kMaxRetries) ErrorReport(d, errorNumber);
    return;  // the failed operation is tried again
  }
  ErrorStop(d, errorNumber);
}

void ErrorStop(Door& d, int errorNumber, const std::string& reason) {
  d.ErrorReason = reason;
  ErrorStop(d, errorNumber);
}

void ErrorStop(Door& d, int errorNumber) {
  d.Closing = true;        // a lost carrier is only noted from here on
  if (!d.ReportWritten) {  // a second error leaves the first one's text on the screen
    d.console.Color(7, 0);
    d.console.ClearWindow();
  }
  if (d.ErrorStage <= 0) ErrorReport(d, errorNumber);

  if (!d.ReportWritten) {
    d.ReportWritten = true;
    // A failed start leaves a trace even where nobody watches the local screen; the help
    // asked for on the command line is no failure.
    const bool helpAsked = d.ErrorStage == 1 && errorNumber == 0;
    if (!helpAsked) NoteInErrorFile(d, errorNumber);
    if (const int entry = StageEntry(d.ErrorStage); entry != 0) ShowNotice(d, entry);
  }
  d.console.Color(7, 0);
  throw EndOfRun(0);
}

void ErrorReport(Door& d, int errorNumber) {
  d.Closing = true;
  if (!d.ReportWritten) {
    d.ReportWritten = true;
    const std::string lastProcedure = d.LastProcedure;
    for (int i = 0; i < 23; ++i) {
      d.OutLine.clear();
      PrintAt(d, 0, 0, 0, 0, 1);
    }
    d.OutLine = ErrorText(errorNumber);
    PrintAt(d, 0, 0, 15, 0, 1);
    d.OutLine = "Please notify SYSOP of program failure in " + d.GameTitle;
    PrintAt(d, 0, 0, 15, 0, 1);
    if (d.hooks.tellSysop) d.hooks.tellSysop(ErrorReasonText(d, errorNumber));
    const platform::Bytes bytes =
        ToBytes(ErrorFileEntry(d, errorNumber, lastProcedure, ErrorReasonText(d, errorNumber)));
    FileOp(d, [&] { d.files.Append(d.DataFile(".ERR"), bytes, d.SharedLock()); });
  }
  CloseCommPort(d);
}

void InstallErrorTrap(Door& d) {
  d.hooks.errorTrap = [&d](const platform::RunError& e) {
    d.ErrorReason = e.what();
    ErrorTrap(d, e.number());
    d.ErrorReason.clear();  // retried: the operation is tried again, nothing was reported
  };
}

}  // namespace vrl
