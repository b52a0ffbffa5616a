#include "vrl_lib/para_initialize.h"

#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/programs.h"
#include "platform/terminal_gone.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"

namespace vrl {

namespace {

// Minutes of a local run.
constexpr int kLocalMinutes = 99;

// True when `word` occurs anywhere in the tail.
bool Holds(const std::string& tail, const char* word) {
  return tail.find(word) != std::string::npos;
}

// The text after `word` up to the next blank, or "" when the word does not occur.
std::string ValueOf(const std::string& tail, const std::string& word) {
  const size_t at = tail.find(word);
  if (at == std::string::npos) return "";
  const size_t start = at + word.size();
  return tail.substr(start, tail.find(' ', start) - start);
}

// Longest wait for the sysop's key under the report of a program that failed.
constexpr double kSysopKeyWait = 600;

// Shows the screen and waits for a local key, for kSysopKeyWait seconds at most; a hang-up,
// a termination request or a terminal that went away ends the wait. No keyboard: no wait.
void WaitForSysopKey(Door& d) {
  if (!d.local.HasKeyboard()) return;
  d.local.Present(d.console);
  double waited = 0, last = d.clock.Now();
  while (waited < kSysopKeyWait) {
    if (!d.local.ReadKey().empty()) return;
    if (d.signals != nullptr && d.signals->HangUp()) return;
    if (platform::TerminalGone(d.local.PollFd())) return;
    const int fds[2] = {d.local.PollFd(), d.signals != nullptr ? d.signals->fd() : -1};
    d.clock.Wait(fds, kSysopKeyWait - waited);
    const double now = d.clock.Now();
    waited += now >= last ? now - last : now - last + 86400;  // past midnight
    last = now;
  }
}

// Starts a sibling program through the given step, or RunSibling; the line saying why it
// could not run, or "" (always "" through the step).
std::string StartProgram(Door& d, const StartSteps& steps, const std::string& suffix) {
  const std::string name = SiblingName(d, suffix);
  if (steps.runProgram) {
    steps.runProgram(d, name);
    return "";
  }
  return RunSibling(d, name);
}

// Runs the configuration program (SETUP) or the data editor (EDIT) for the sysop at the
// console, and ends the run. The editor's screen is cleared afterwards; a line saying the
// editor could not run is shown again on the cleared screen.
[[noreturn]] void RunSysopProgram(Door& d, const StartSteps& steps, CommandOptions::Action action) {
  d.LocalMode = true;
  if (action == CommandOptions::Action::kSetup) {
    d.ErrorStage = 1;
    StartProgram(d, steps, "_SETUP");
    throw EndOfRun(0);
  }
  const std::string failure = StartProgram(d, steps, "_EDIT");
  d.console.Color(7, 0);
  d.console.ClearWindow();
  if (!failure.empty()) {
    d.console.Print(failure, true);
    d.local.Present(d.console);
  }
  throw EndOfRun(0);
}

// Reads the configuration file whole; `need` lines at least, or error 62 goes to the trap.
config::ConfigFile ReadConfig(Door& d, platform::Lock lock, int need) {
  return FileOp(d, [&] {
    config::ConfigFile file = config::ConfigFile::Parse(d.files.ReadAll(d.ConfigPath, lock));
    if (file.LinesRead < need) {
      throw platform::RunError(
          platform::kInputPastEnd,
          d.ConfigPath + ": input past end of file at line " + std::to_string(file.LinesRead + 1));
    }
    return file;
  });
}

}  // namespace

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string NormaliseTail(const std::string& tail) {
  std::string text = tail.substr(0, tail.find('\r'));
  const size_t first = text.find_first_not_of(' ');
  text = first == std::string::npos ? "" : text.substr(first);
  return config::Upper(text);
}

CommandOptions ParseCommandTail(const std::string& tail) {
  const std::string text = NormaliseTail(tail);
  CommandOptions o;
  o.setup = Holds(text, "SETUP");
  o.local = Holds(text, "LOCAL");
  if (o.setup) {
    o.action = CommandOptions::Action::kSetup;
  } else if (Holds(text, "EDIT")) {
    o.action = CommandOptions::Action::kEdit;
  } else if (o.local) {
    o.action = CommandOptions::Action::kLocal;
  } else if (text == "?") {
    o.action = CommandOptions::Action::kHelp;
  }
  o.fossil = Holds(text, "FOSSIL");
  o.split = Holds(text, "SPLIT");
  o.alias = Holds(text, "ALIAS");
  o.utf8 = Holds(text, "UTF8");
  o.raw = Holds(text, "RAW");
  o.dropFile = ValueOf(text, "DROPFILE=");
  return o;
}

std::string SiblingName(const Door& d, const std::string& suffix) {
  std::string name = d.ProgramPrefix + suffix;
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::string RunSibling(Door& d, const std::string& name) {
  const char* searchPath = std::getenv("PATH");
  const std::optional<std::filesystem::path> program = platform::FindProgram(
      name, d.files.base(), platform::ExecutableDir(), searchPath ? searchPath : "");
  std::string failure;
  if (!program) {
    failure = "Cannot run " + name + ": not in the door directory, beside the game or on the PATH";
  } else {
    d.local.Suspend();
    const platform::ProgramRun run = platform::RunProgram(*program, d.files.base(), d.signals);
    d.local.Resume();
    if (!run.started) failure = "Cannot run " + program->string() + ": " + std::strerror(run.error);
    // A program that failed said why on the screen it had; that screen is gone now. After a
    // hang-up there is nobody to tell.
    if (run.started && run.passedOn == 0 && (run.exitStatus > 0 || run.signal != 0)) {
      d.console.Color(7, 0);
      d.console.ClearWindow();
      failure = name +
                (run.signal != 0 ? " ended by signal " + std::to_string(run.signal)
                                 : " ended with status " + std::to_string(run.exitStatus)) +
                ".\r\nTo read why, run " + program->string() + " from a shell in " +
                d.files.base().string() + ".";
      d.console.Print(failure + "\r\nPress a key.", true);
      WaitForSysopKey(d);
      return failure;
    }
  }
  if (!failure.empty()) {
    d.console.Print(failure, true);
    d.local.Present(d.console);
  }
  return failure;
}

void ParaInitialize(Door& d, const std::string& commandTail, const StartSteps& steps) {
  d.LastProcedure = "ParaInitialize";
  d.ConfigPath = config::ConfigFileName(d.FileBase);
  const CommandOptions options = ParseCommandTail(commandTail);

  // The configuration program and the editor exist to repair the files: they are reached
  // whatever state the configuration file is in (missing, short, unreadable).
  if (options.action == CommandOptions::Action::kSetup ||
      options.action == CommandOptions::Action::kEdit) {
    RunSysopProgram(d, steps, options.action);
  }

  // The list of words helps the sysop who has no configuration yet as much as any other.
  if (options.action == CommandOptions::Action::kHelp) {
    d.ErrorStage = 1;
    ErrorStop(d, 0);
  }

  if (!d.files.Exists(d.ConfigPath)) {
    if (options.local) {
      // The sysop at the console sets the door up; the game does not start afterwards.
      d.LocalMode = true;
      d.ErrorStage = 1;
      StartProgram(d, steps, "_SETUP");
      throw EndOfRun(0);
    }
    // Started for a caller: the configuration program chooses paths the door writes, so it
    // is never handed to a caller.
    d.ErrorStage = 2;
    ErrorStop(d, platform::kFileNotFound,
              "configuration file not found: " + d.files.Resolve(d.ConfigPath).string());
  }

  d.ErrorStage = 2;
  const config::DoorConfig c =
      config::DoorValues(ReadConfig(d, platform::Lock::kNone, config::kDoorLines));
  d.BBSName = c.BBSName;
  d.SysopName = c.SysopName;
  d.LogSetting = c.LogSetting;
  d.BBSType = c.BBSType;
  d.DropFileName = options.dropFile.empty() ? c.DropFileName : options.dropFile;
  d.PlainBulletinPath = c.PlainBulletinPath;
  d.AnsiBulletinPath = c.AnsiBulletinPath;
  d.CommentLine = c.CommentLine;
  d.NodeVariable = c.NodeVariable;
  d.NodeTableDir = c.NodeTableDir;
  d.MultiNode = c.MultiNode;

  switch (options.action) {
    case CommandOptions::Action::kSetup:
    case CommandOptions::Action::kEdit:
      RunSysopProgram(d, steps, options.action);
    case CommandOptions::Action::kLocal:
      d.LocalMode = true;
      break;
    case CommandOptions::Action::kHelp:
      d.ErrorStage = 1;
      ErrorStop(d, 0);
    case CommandOptions::Action::kRemote:
      d.LocalMode = false;  // the drop file may still say local
      break;
  }

  if (steps.nodeTable) steps.nodeTable(d);

  d.UseFossil = options.fossil;
  d.SplitScreen = options.split;
  d.UseAlias = options.alias;
  d.UseUtf8 = options.utf8;
  d.UseRaw = options.raw;

  if (d.LocalMode) {
    d.UserName = d.UseAlias ? "SYSOP" : FoldUpper(d.SysopName);
    d.BaudText = "Local";
    int minutes = kLocalMinutes;
    SetTimes(d, minutes);
    return;
  }
  if (steps.dropFile) steps.dropFile(d);
}

config::GameSettings ReadGameSettings(Door& d) {
  if (d.ConfigPath.empty()) d.ConfigPath = config::ConfigFileName(d.FileBase);
  return FileOp(d, [&] {
    const config::ConfigFile file =
        config::ConfigFile::Parse(d.files.ReadAll(d.ConfigPath, d.SharedLock()));
    return config::ReadGameSettings(file);
  });
}

}  // namespace vrl
