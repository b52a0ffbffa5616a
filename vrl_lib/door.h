// The door context: every door global, the time window and the seams to the outside world.
// Nothing else in the program holds mutable state, so tests can run many doors at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/local_terminal.h"
#include "platform/signals.h"
#include "serial/caller_keys.h"
#include "serial/connection.h"
#include "vrl_lib/end_of_run.h"

namespace vrl {

// Exit reasons, the codes written to the log.
enum ExitCode : int {
  kAlreadyPlayed = 2,
  kQuitBeforePlaying = 3,
  kNormalExit = 4,
  kNoAnsi = 5,
  kRefusedTimeCut = 6,
  kNoInput = 7,
  kCarrierDropped = 8,
  kTimeLimit = 9,
  kForcedOff = 10,
  kMaintenanceLock = 99,
};

// Places where the game and later parts of the library plug into the door machinery.
// An empty hook falls back to the plain behaviour documented beside it.
struct DoorHooks {
  // Ends the run through the closing sequence; empty: throw EndOfRun(ExitReason).
  std::function<void()> closeDoor;
  // Shows a screen-library entry (number, clear first); empty: nothing is shown.
  std::function<void(int entry, bool clear)> showScreen;
  // The game's time warning, when fewer than 4 minutes are left.
  std::function<void()> timeWarning;
  // The sysop's chat (F7), forced log-off (F10) and keyboard mark (Alt-K).
  std::function<void()> chatMode;
  std::function<void()> forceUserOff;
  std::function<void()> toggleKeyBoard;
  // The error trap: returns to retry the failed operation, or ends the run.
  // Empty: the error is rethrown.
  std::function<void(const platform::RunError&)> errorTrap;
  // Tells the sysop why the run stopped (the program puts it on standard error unless that
  // is the caller's line), at the moment the error file gets the report. Empty: nothing.
  std::function<void(const std::string& reason)> tellSysop;
};

// The seams a door runs over.
struct DoorSeams {
  platform::Clock& clock;
  platform::Console& console;
  platform::LocalTerminal& local;
  platform::Files& files;
};

class Door {
 public:
  explicit Door(DoorSeams seams)
      : clock(seams.clock), console(seams.console), local(seams.local), files(seams.files) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Seams.
  platform::Clock& clock;
  platform::Console& console;
  platform::LocalTerminal& local;
  platform::Files& files;
  serial::Connection* comm = nullptr;        // the caller's line once opened (owned elsewhere)
  platform::SignalWatch* signals = nullptr;  // hang-up and termination requests (owned elsewhere)
  serial::CallerKeyDecoder CallerKeys;       // caller bytes read from `comm`, not yet keys
  DoorHooks hooks;

  // Door globals.
  std::string OutLine;
  std::string KeyIn;
  bool LocalMode = true;
  int GraphicsMode = 1;  // 0 no ANSI reported, 1 ANSI colour, 2 ANSI monochrome
  int LocalDisplay = 1;  // 1 colour adapter, 2 monochrome
  bool MultiNode = false;
  bool CommOpen = false;
  int CurrentFg = 7, CurrentBg = 0;
  bool PollKeyAfterPrint = false;
  std::string UserName;
  std::string NodeNumber = "1";
  std::string BaudText = "Local";
  std::string GameTitle;
  std::string GameVersion;
  std::string CopyrightLine;
  std::string ProgramPrefix;
  std::string FileBase;
  int ExitReason = 0;
  int RunStage = 1;
  int ErrorStage = 0;
  std::string LastProcedure;
  std::string InLine;                 // the log's entry line, built once at start-up
  std::string Activity = "start";     // what the caller is doing, for the sysop's node listing
  std::vector<std::string> LogNotes;  // lines the log entry adds after the "IN: " line

  // Time window and key input.
  int32_t TimeLeftSecs = 0;
  int32_t TimeStart = 0;
  int32_t TimeEnd = 0;
  int MinutesLeft = 0;
  int LastMinutesShown = 0;
  int32_t MidnightCutMinutes = 0;
  int32_t LastKeyTime = 0;
  double StartMono = 0;    // the monotonic clock when the window was set: time run, not of day
  double LastKeyMono = 0;  // the monotonic clock at the last accepted key: idle time
  bool TimeWarningDue = false;
  bool ShowTimeOnRemote = false;
  int ElapsedRow = 0, ElapsedCol = 0, LeftRow = 0, LeftCol = 0, TimeFg = 0, TimeBg = 0;
  bool ChatEnded = false;
  bool Multitasker = true;
  std::string LocalErase;   // cursor-left, blank, cursor-left
  std::string RemoteErase;  // BS, blank, BS

  // Configuration values, set once by ParaInitialize.
  std::string ConfigPath;
  std::string BBSName, SysopName, LogSetting, BBSType, DropFileName;
  std::string PlainBulletinPath, AnsiBulletinPath, CommentLine, NodeVariable, NodeTableDir;
  bool UseFossil = false, SplitScreen = false, UseAlias = false;
  bool UseUtf8 = false;  // the caller's terminal speaks UTF-8 (command word UTF8)
  bool UseRaw = false;   // an inherited socket carries plain bytes, no TELNET (command word RAW)

  // Screen library: keys that stop a listing while PollKeyAfterPrint is set.
  std::string AbortKeys;

  // Error trap.
  int RetryCount = 0;
  int GoneWhenWaitBegan = 0;  // the signs of a gone caller known when a lock wait began
  bool ReportWritten = false;
  // The cause, in words, of the error the trap is handling ("drop file not found: ..."):
  // the error file's "Reason: " line and the line on standard error. Empty: the error
  // number's own text is used.
  std::string ErrorReason;
  bool Closing = false;  // the closing sequence has begun

  // Data file name for extension `ext` (".DAT" ...): FileBase + ext.
  std::string DataFile(const std::string& ext) const { return FileBase + ext; }
  // The lock a record file takes: shared in multi-node operation, none otherwise.
  platform::Lock SharedLock() const {
    return MultiNode ? platform::Lock::kShared : platform::Lock::kNone;
  }
  // The lock for a deny-all or unqualified open: exclusive in multi-node operation.
  platform::Lock ExclusiveLock() const {
    return MultiNode ? platform::Lock::kExclusive : platform::Lock::kNone;
  }
};

// Blocks until a local key or a caller byte may be waiting, or `seconds` (at most to the
// next whole second, and in a remote run until a held ESC counts alone) have passed. The
// console is brought up to date on the terminal first. This is the only place the door waits.
void WaitForInput(Door& d, double seconds);

// Blocks for `seconds` without watching keys, sending pending output to the caller as the
// line takes it.
void WaitForOutput(Door& d, double seconds);

// Ends the run through the closing sequence (the closeDoor hook), or throws EndOfRun.
[[noreturn]] void EndRun(Door& d);

// Runs a file operation through the error trap: a RunError goes to the trap, which either
// returns (the operation is tried again) or ends the run. Every file access of the door
// passes through here; once the operation succeeds the count of retries starts again.
template <class Op>
auto FileOp(Door& d, Op&& op) -> decltype(op()) {
  for (;;) {
    try {
      if constexpr (std::is_void_v<decltype(op())>) {
        op();
        d.RetryCount = 0;
        return;
      } else {
        decltype(auto) result = op();
        d.RetryCount = 0;
        return result;
      }
    } catch (const platform::RunError& e) {
      if (!d.hooks.errorTrap) throw;
      d.hooks.errorTrap(e);
    }
  }
}

}  // namespace vrl
