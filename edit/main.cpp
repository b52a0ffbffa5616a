// cw_edit: the sysop's data editor, and the tournament's data for scripts and web pages.
// With no arguments it runs on the sysop's own terminal; "export WHAT [--json]" writes an
// export to standard output; "export page" writes the web page; "--help" says how.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/setup_io.h"
#include "config/shipped_files.h"
#include "edit/editor.h"
#include "edit/exports.h"
#include "edit/page.h"
#include "edit/par_export.h"
#include "edit/tournament_edits.h"
#include "league/league.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/local_terminal.h"
#include "records/text.h"

namespace {

// Exit statuses.
constexpr int kDone = 0, kReadFailed = 1, kUsage = 2;

// The configuration in the working directory, or nothing (with the line on standard error)
// when there is none.
std::optional<config::DoorConfig> ReadConfig(const platform::Files& files) {
  const std::string name = config::ConfigFileName(edit::kFileBase);
  try {
    if (files.Exists(name)) {
      return config::DoorValues(
          config::ConfigFile::Parse(files.ReadAll(name, platform::Lock::kNone)));
    }
  } catch (const platform::RunError& e) {
    std::cerr << "cw_edit: " << name << " cannot be read: " << e.what() << "\n";
    return std::nullopt;
  }
  std::cerr << "cw_edit: no " << name << " here; run cw_edit in the door's data directory.\n";
  return std::nullopt;
}

// Writes `table` to standard output as JSON or CSV; kReadFailed when it could not be written.
int PrintTable(const edit::Table& table, bool json) {
  const std::string text = json ? edit::WriteJson(table) : edit::WriteCsv(table);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? kDone : kReadFailed;
}

// Writes the par of the days that are over to standard output.
int ExportPar(const platform::Files& files, bool json) {
  if (!ReadConfig(files)) return kUsage;
  edit::Table table;
  try {
    platform::SystemClock clock;
    table = edit::ParExport(files, game::ParseDate(clock.Date()).day);
  } catch (const platform::RunError& e) {
    std::cerr << "cw_edit: " << e.what() << " (error " << e.number() << ")\n";
    return kReadFailed;
  }
  return PrintTable(table, json);
}

// Writes one export to standard output.
int Export(const platform::Files& files, const std::string& what, bool json) {
  if (what == "par") return ExportPar(files, json);
  const std::optional<edit::ExportKind> kind = edit::ParseExportKind(what);
  if (!kind) {
    std::cerr << "cw_edit: no export \"" << what
              << "\"; choose standings, players, champions, results or par (cw_edit --help).\n";
    return kUsage;
  }
  if (!ReadConfig(files)) return kUsage;
  edit::TournamentView view;
  edit::Table table;
  try {
    view = edit::ReadTournament(files);
    for (const edit::FileProblem& p : view.problems) {
      std::cerr << "cw_edit: " << p.name << " (" << p.size << " bytes) is damaged: " << p.what
                << "\n";
    }
    platform::SystemClock clock;
    // Scores of a damaged record can overflow a total: error 6, as in the game.
    table = edit::BuildExport(*kind, view, clock.Date());
  } catch (const platform::RunError& e) {
    std::cerr << "cw_edit: " << e.what() << " (error " << e.number() << ")\n";
    return kReadFailed;
  }
  return PrintTable(table, json);
}

// Writes the web page of the month (or of the league) to standard output, or whole to
// `out` under a temporary name and renamed, so a web server never serves half a page.
// A damaged file writes nothing: a page already there stays as it was.
int ExportPage(const platform::Files& files, bool leaguePage, const std::string& out) {
  const std::optional<config::DoorConfig> config = ReadConfig(files);
  if (!config) return kUsage;
  platform::SystemClock clock;
  const edit::PageStamp stamp{clock.Date(), clock.TimeText()};
  std::string page;
  try {
    const edit::TournamentView view = edit::ReadTournament(files);
    for (const edit::FileProblem& p : view.problems) {
      std::cerr << "cw_edit: " << p.name << " (" << p.size << " bytes) is damaged: " << p.what
                << "\n";
    }
    if (!view.problems.empty()) return kReadFailed;
    if (!leaguePage) {
      page = edit::WriteStandingsPage(view, config->BBSName, stamp);
    } else {
      std::optional<std::string> made = edit::WriteLeaguePage(files, view, stamp);
      if (!made) {
        std::cerr << "cw_edit: no " << league::kLeagueFile
                  << " here; --league needs the board's league file.\n";
        return kUsage;
      }
      page = std::move(*made);
    }
    if (!out.empty()) {
      files.ReplaceWhole(out, std::span<const uint8_t>(
                                  reinterpret_cast<const uint8_t*>(page.data()), page.size()));
      return kDone;
    }
  } catch (const platform::RunError& e) {
    std::cerr << "cw_edit: " << e.what() << " (error " << e.number() << ")\n";
    return kReadFailed;
  }
  std::fwrite(page.data(), 1, page.size(), stdout);
  return std::fflush(stdout) == 0 ? kDone : kReadFailed;
}

// The arguments after "export page": --league and -o FILE, in any order; false when
// anything else is there.
bool PageArguments(const std::vector<std::string>& args, bool& leaguePage, std::string& out) {
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--league" && !leaguePage) {
      leaguePage = true;
    } else if (args[i] == "-o" && out.empty() && i + 1 < args.size() && !args[i + 1].empty()) {
      out = args[++i];
    } else {
      return false;
    }
  }
  return true;
}

// The editor on the sysop's terminal.
int Interactive(const platform::Files& files) {
  const std::optional<config::DoorConfig> config = ReadConfig(files);
  if (!config) return kUsage;
  std::unique_ptr<platform::LocalTerminal> terminal = platform::OpenCursesTerminal();
  if (!terminal) {
    std::cerr << "cw_edit: the data editor runs only on the sysop's own terminal; "
                 "\"cw_edit export\" writes the data without one.\n";
    return kUsage;
  }
  platform::Console console;
  platform::SystemClock clock;
  setup::SetupIo io{console, *terminal, clock, files};
  edit::RunEditor(io, *config);
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ReportUncaughtExceptions();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const platform::Files files(std::filesystem::current_path(), config::InstalledDir());
  if (args.empty()) return Interactive(files);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(edit::HelpText().c_str(), stdout);
    return kDone;
  }
  if (args[0] == "export" && args.size() >= 2 && args[1] == "page") {
    bool leaguePage = false;
    std::string out;
    if (PageArguments(args, leaguePage, out)) return ExportPage(files, leaguePage, out);
  }
  if (args[0] == "export" && (args.size() == 2 || (args.size() == 3 && args[2] == "--json"))) {
    return Export(files, args[1], args.size() == 3);
  }
  if (args[0] == "export" && args.size() == 3 && args[1] == "--json") {
    return Export(files, args[2], true);
  }
  std::cerr << "cw_edit: unknown command line; cw_edit --help tells the usage.\n";
  return kUsage;
}
