// cw_edit: the sysop's data editor, and the tournament's data for scripts and web pages.
// With no arguments it runs on the sysop's own terminal; "export WHAT [--json]" writes an
// export to standard output; "--help" says how.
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
#include "edit/par_export.h"
#include "edit/tournament_edits.h"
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
  const std::string text = json ? edit::WriteJson(table) : edit::WriteCsv(table);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? kDone : kReadFailed;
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
  const std::string text = json ? edit::WriteJson(table) : edit::WriteCsv(table);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? kDone : kReadFailed;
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
  const std::vector<std::string> args(argv + 1, argv + argc);
  const platform::Files files(std::filesystem::current_path(), config::InstalledDir());
  if (args.empty()) return Interactive(files);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(edit::HelpText().c_str(), stdout);
    return kDone;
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
