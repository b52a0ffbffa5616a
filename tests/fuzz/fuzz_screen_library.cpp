// The screen-library file and its display. Any bytes are a library file: its index reads
// back through the door's entry reader and rebuilds to the same entries; then one entry is
// shown over a test door. Properties: what reaches the caller is bounded by the entry's
// length (macro fields and commands expand by a small factor only), and the cursors of the
// local screen and of the caller's terminal stay on their screens.
#include <cstdint>
#include <string>
#include <vector>

#include "config/screen_library.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/test_door.h"
#include "vrl_lib/end_of_run.h"
#include "vrl_lib/screens.h"

namespace {

// Bytes an entry may send per byte of its text, and for the clearing and colours around it.
constexpr size_t kExpansion = 16;
constexpr size_t kOverhead = 256;

// Checks the index against the door's reader and a rebuilt library.
void CheckIndex(const std::string& library) {
  std::vector<config::SlbEntry> entries;
  try {
    entries = config::ParseLibrary(cwfuzz::AsBytes(library));
  } catch (const config::SlbFormatError&) {
    return;
  }
  for (size_t n = 1; n <= entries.size(); ++n) {
    cwfuzz::Check(
        config::ReadEntry(cwfuzz::AsBytes(library), static_cast<int>(n)) == entries[n - 1].text,
        "the door reads each entry's text");
  }
  const std::vector<uint8_t> rebuilt = config::BuildLibrary(entries);
  cwfuzz::Check(config::ParseLibrary(rebuilt) == entries, "a rebuilt library holds the same");
}

}  // namespace

// The first byte picks the entry (1-64) and whether the screen is cleared; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cwfuzz::FuzzInput in(data, size);
  const uint8_t pick = in.Byte();
  const int entry = pick % 64 + 1;
  const bool clearFirst = pick & 64;
  const std::string library = in.Rest();
  CheckIndex(library);

  cwtest::TestDoor t;
  t.dir.Write("CRTWALLS.SLB", library);
  t.Sent();
  const std::string text = config::ReadEntry(cwfuzz::AsBytes(library), entry);
  try {
    vrl::ShowScreen(t.door, entry, clearFirst);
  } catch (const vrl::EndOfRun&) {
  }
  const std::string sent = t.Sent();
  cwfuzz::Check(sent.size() <= kExpansion * text.size() + kOverhead, "output bounded by text");
  cwfuzz::Check(t.console.row() >= 1 && t.console.row() <= platform::kRows, "local row");
  cwfuzz::Check(t.console.col() >= 1 && t.console.col() <= platform::kCols, "local column");
  cwfuzz::Check(t.caller.row() >= 1 && t.caller.row() <= platform::kRows, "caller's row");
  cwfuzz::Check(t.caller.col() >= 1 && t.caller.col() <= platform::kCols, "caller's column");
  return 0;
}
