// The data editor's view of a data directory and its exports, over any bytes as the player,
// champions and results files. Properties: reading never changes a file; a file that is not
// a whole number of records (the champions file: shorter than its record) is reported;
// an export stops only on a total beyond the money's range; every export has a header and
// rows of its width, the standings list each player that is not vacant once, the CSV has
// one line per row and the JSON is an array.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "edit/exports.h"
#include "edit/tournament_edits.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "records/records.h"
#include "records/tournament_data.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/test_door.h"
#include "tests/support/tournament_files.h"

namespace {

// The files of a data directory the editor reads, with their record sizes.
struct DataFile {
  const char* name;
  size_t recordSize;
};
const DataFile kFiles[] = {{"CRTWALLS.DAT", game::PlayerRecord::kSize},
                           {"CRTWALLS.CHP", game::ChampionsRecord::kSize},
                           {"CRTWALLS.RES", game::ResultRecord::kSize}};

}  // namespace

// Three length-prefixed files (an empty piece: no such file).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cwfuzz::FuzzInput in(data, size);
  cwtest::TempDir dir;
  std::string stored[3];
  for (int i = 0; i < 3; ++i) {
    stored[i] = in.Piece();
    if (!stored[i].empty()) dir.Write(kFiles[i].name, stored[i]);
  }
  const platform::Files files(dir.path());
  edit::TournamentView view;
  try {
    view = edit::ReadTournament(files);
  } catch (const platform::RunError&) {
    return 0;  // a file that cannot be read at all ends the export with its error
  }
  for (int i = 0; i < 3; ++i) {
    cwfuzz::Check(tourtest::ReadFile(dir.path(), kFiles[i].name) == stored[i],
                  "reading changes no file");
    // The champions file is one record: what follows it is not read, as in the game.
    const bool whole = i == 1 ? stored[i].size() >= kFiles[i].recordSize
                              : stored[i].size() % kFiles[i].recordSize == 0;
    const bool reported =
        std::any_of(view.problems.begin(), view.problems.end(),
                    [&](const edit::FileProblem& p) { return p.name == kFiles[i].name; });
    if (!stored[i].empty() && !whole) cwfuzz::Check(reported, "a damaged file is reported");
  }

  size_t present = 0;
  for (const game::PlayerRecord& p : view.players) present += game::IsVacant(p) ? 0 : 1;
  for (const edit::ExportKind kind : {edit::ExportKind::kStandings, edit::ExportKind::kPlayers,
                                      edit::ExportKind::kChampions, edit::ExportKind::kResults}) {
    edit::Table table;
    try {
      table = edit::BuildExport(kind, view, "06-15-2026");
    } catch (const platform::RunError& e) {
      // Only a total beyond the money's range stops an export (the program says so).
      cwfuzz::Check(e.number() == platform::kOverflow, "an export stops only on an overflow");
      continue;
    }
    cwfuzz::Check(!table.columns.empty(), "an export has a header");
    for (const auto& row : table.rows) {
      cwfuzz::Check(row.size() == table.columns.size(), "a row is as wide as the header");
    }
    if (kind == edit::ExportKind::kStandings) {
      cwfuzz::Check(table.rows.size() == present, "the standings list each player once");
    }
    const std::string csv = edit::WriteCsv(table);
    cwfuzz::Check(
        static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n')) == table.rows.size() + 1,
        "one CSV line per row and the header");
    const std::string json = edit::WriteJson(table);
    cwfuzz::Check(!json.empty() && json.front() == '[', "the JSON is an array");
  }
  return 0;
}
