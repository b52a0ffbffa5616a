/*
 * Writes screen libraries from plain entry texts, and puts a test door's input state where
 * start-up leaves it so that tests start from known bytes.
 */
#include "tests/support/library_files.h"

#include "vrl_lib/input.h"

namespace cwtest {

void WriteLibrary(const TempDir& dir, const std::vector<std::string>& texts,
                  const std::string& name) {
  std::vector<config::SlbEntry> entries;
  for (size_t i = 0; i < texts.size(); ++i) {
    // Entry names count from 1, so texts[0] becomes "E1".
    entries.push_back({"E" + std::to_string(i + 1), texts[i]});
  }
  std::vector<uint8_t> bytes = config::BuildLibrary(entries);
  dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

void StartInput(TestDoor& t, int minutes) {
  t.door.LocalErase = "\x1d \x1d";
  t.door.RemoteErase = "\b \b";
  vrl::SetTimes(t.door, minutes);
  vrl::UpdateTimeLeft(t.door, true, true);
  t.Sent();
}

}  // namespace cwtest
