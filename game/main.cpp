// crtwalls: the Court Walls door game.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/shipped_files.h"
#include "game/calendar.h"
#include "game/closing.h"
#include "game/main_flow.h"
#include "game/par.h"
#include "league/league_door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/local_terminal.h"
#include "platform/signals.h"
#include "platform/watch_terminal.h"
#include "vrl_lib/caller_run.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/end_of_run.h"
#include "vrl_lib/para_initialize.h"
#include "vrl_lib/screens.h"
#include "vrl_lib/startup.h"
#include "vrl_lib/sysop.h"
#include "vrl_lib/sysop_stderr.h"

namespace {

// How long the last screen waits for a sysop's terminal that takes nothing.
constexpr double kLastScreenSeconds = 2.0;

// True when `a` and `b` are the same file, or the same terminal reached through two nodes.
bool SameFile(const struct stat& a, const struct stat& b) {
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

// The device number of the controlling terminal (field 7 of /proc/self/stat), or 0.
dev_t ControllingTerminal() {
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (f == nullptr) return 0;
  char buf[1024];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The command name may hold blanks and parentheses: the fields start after the last ')'.
  const char* after = std::strrchr(buf, ')');
  int tty = 0;
  if (after == nullptr || std::sscanf(after + 1, " %*c %*d %*d %*d %d", &tty) != 1) return 0;
  return static_cast<dev_t>(tty);
}

// True when the caller's line is the terminal of standard input/output or the controlling
// terminal (a DOOR32.SYS handle or a serial device naming the sysop's own terminal): the
// console must not be drawn there.
bool CallerOnOwnTerminal(const vrl::CallerLine& line) {
  if (!line.connection) return false;
  struct stat caller {};
  if (line.connection->PollFd() < 0 || fstat(line.connection->PollFd(), &caller) != 0) return false;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && SameFile(st, caller)) return true;
  }
  const dev_t tty = ControllingTerminal();
  return tty != 0 && S_ISCHR(caller.st_mode) && caller.st_rdev == tty;
}

// Puts the console on the terminal of standard input/output where the run's kind asks for
// it. A local run without a terminal cannot be played: it ends at once.
void AttachConsole(vrl::AttachableTerminal& local, bool localRun, bool callerOnStandardIo) {
  const bool drawn = vrl::DrawsOnTerminal(localRun, callerOnStandardIo, isatty(STDIN_FILENO) != 0);
  if (!drawn || local.attached()) return;
  local.Attach(platform::OpenCursesTerminal());
  if (localRun && !local.attached()) {
    std::fputs("crtwalls: a local game needs a terminal on standard input\n", stderr);
    throw vrl::EndOfRun(0);
  }
}

// Offers the console of a caller's run to sysop viewers on the node's watch socket; the
// watch's own events go to the run's log when it keeps one.
void OfferWatch(vrl::AttachableTerminal& local, vrl::Door& d) {
  platform::WatchOptions o;
  const platform::watch::SocketPlace place =
      platform::watch::PlaceFor(std::filesystem::current_path().string());
  o.dir = place.dir;
  o.tag = place.tag;
  try {
    o.node = std::max(1, std::stoi(d.NodeNumber));
  } catch (const std::exception&) {
    o.node = 1;
  }
  o.log = [&d](const std::string& line) {
    if (config::Upper(d.LogSetting) != "LOG") return;
    const std::string text = "WATCH: " + d.clock.TimeText().substr(0, 5) + " " + line + "\r\n";
    try {
      d.files.Append(d.DataFile(".LOG"), std::vector<uint8_t>(text.begin(), text.end()),
                     d.ExclusiveLock());
    } catch (const std::exception&) {
      // A log that cannot take the line costs the line, never the run.
    }
  };
  o.status = [&d] { return platform::WatchStatus{d.UserName, d.MinutesLeft, d.Activity}; };
  local.AttachWatch(std::make_unique<platform::WatchTerminal>(std::move(o)));
}

// True when the command line holds `word` (in any case).
bool HasWord(int argc, char** argv, const std::string& word) {
  for (int i = 1; i < argc; ++i) {
    if (config::Upper(argv[i]) == word) return true;
  }
  return false;
}

}  // namespace

// Runs one door run on the real terminal, clock and files; always exits with 0.
int main(int argc, char** argv) {
  platform::ReportUncaughtExceptions();
  platform::SignalWatch signals;
  platform::SystemClock clock;
  platform::Console console;
  vrl::AttachableTerminal local;
  std::error_code noDirectory;
  const std::filesystem::path here = std::filesystem::current_path(noDirectory);
  if (noDirectory) {
    std::fprintf(stderr, "crtwalls: no run\nReason: the working directory is gone (%s)\n",
                 noDirectory.message().c_str());
    return 1;
  }
  platform::Files files(here, config::InstalledDir());
  // LEAGUEKEY: the sysop makes this board's league signing keys; no run follows.
  if (HasWord(argc, argv, "LEAGUEKEY")) return league::MakeKeyCommand(files, std::cout);
  // PAR day: the detached worker a run starts to work out the par of the days before `day`.
  if (argc == 3 && std::string(argv[1]) == "PAR")
    return game::ParCommand(files, "CRTWALLS", argv[2]);
  // Every screen of the game is in the screen library: without one there is no run.
  if (config::ReportMissingLibrary(files, "CRTWALLS", clock)) return 0;
  vrl::Door d(vrl::DoorSeams{clock, console, local, files});
  d.signals = &signals;

  game::MainFlow flow;
  flow.services = game::TournamentServices();
  // A board in a league (a league file in the data directory) plays the league's decks and
  // menus; any other board's run stays its own.
  league::LeagueRun leagueRun;
  if (league::LeagueFilePresent(files)) league::InstallLeague(flow, leagueRun);
  // Once the files are up to date, the days that are over get their par in the background,
  // unless the sysop set CRTWALLS_PAR=off (a small machine, or a test's own runs).
  const char* parSetting = std::getenv("CRTWALLS_PAR");
  const bool parWorker = parSetting == nullptr || std::string(parSetting) != "off";
  flow.services.dayMaintenance = [maintain = flow.services.dayMaintenance, parWorker](
                                     vrl::Door& door, game::Tournament& t) {
    if (maintain) maintain(door, t);
    if (!parWorker) return;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) game::StartParWork(door, self.string(), t.TodayDay);
  };
  vrl::TerminalState terminal;
  vrl::InstallErrorTrap(d);
  vrl::UseScreenLibrary(d);
  game::InstallClosing(d, flow.play.tournament);
  vrl::UseKeyboardToggle(d, terminal);
  vrl::InstallSysopControls(d);
  game::InstallTimeWarning(d);

  vrl::CallerLine line;
  vrl::StartUpPlan plan;
  plan.commandTail = vrl::CommandTail(argc, argv);
  plan.steps = vrl::CallerRunSteps(line);
  bool localKnown = false;  // the run is known to be the sysop's at the console
  plan.attachConsole = [&local, &line, &localKnown](vrl::Door& door, bool localRun) {
    localKnown = localRun;
    AttachConsole(local, localRun,
                  !localRun && (line.OnStandardIo(door) || CallerOnOwnTerminal(line)));
    if (!localRun) OfferWatch(local, door);
  };
  // Why the run stopped, for the sysop who started it from a shell; said once it is over,
  // and never where a caller could read it.
  std::string toSysop;
  d.hooks.tellSysop = [&](const std::string& reason) {
    if (vrl::StderrMayTellSysop(STDERR_FILENO, line, d, localKnown)) toSysop = reason;
  };

  try {
    try {
      game::RunGame(d, flow, terminal, plan);
    } catch (const platform::RunError& e) {
      vrl::ErrorStop(d, e.number(), e.what());
    } catch (const vrl::EndOfRun&) {
      throw;
    } catch (const std::exception& e) {
      // Nothing else may end a run past the trap: reported, record saved, line restored.
      vrl::ErrorStop(d, platform::kBadData, std::string("unexpected failure: ") + e.what());
    }
  } catch (const vrl::EndOfRun&) {
  } catch (const std::exception&) {
    // An error while the first one was being reported: the run is over all the same.
  }

  // The viewers see the last screen, then the run's end; the socket goes.
  local.Present(console);
  local.AttachWatch(nullptr);
  // The last screen stays on the sysop's terminal, as it stayed on the PC's screen.
  if (local.attached()) {
    local.Present(console);
    local.Detach();
    // A terminal that takes nothing is given the last screen for a moment only.
    std::fflush(stdout);
    platform::WriteWithin(STDOUT_FILENO, vrl::ConsoleText(console), kLastScreenSeconds);
  }
  if (!toSysop.empty()) std::fprintf(stderr, "crtwalls: %s\n", toSysop.c_str());
  return 0;
}
