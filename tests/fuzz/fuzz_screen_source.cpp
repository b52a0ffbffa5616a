// The screen-source compiler. Any bytes are taken twice: as a library file, whose entries
// decompile to a source that compiles back to the same entries and the same library bytes;
// and as a source file, which compiles or is refused with a source error, and whose entries
// survive a decompile and a compile.
#include <cstdint>
#include <string>
#include <vector>

#include "config/screen_library.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/screen_source.h"

namespace {

// Decompiles entries and compiles the source again: the same entries must come back.
void CheckRoundTrip(const std::vector<config::SlbEntry>& entries) {
  const std::string source = slc::DecompileEntries(entries);
  std::vector<config::SlbEntry> again;
  try {
    again = slc::CompileSource({{"fuzz.src", source}});
  } catch (const slc::SourceError&) {
    cwfuzz::Check(false, "a decompiled source compiles");
  }
  cwfuzz::Check(again == entries, "decompile then compile gives the same entries");
  cwfuzz::Check(config::BuildLibrary(again) == config::BuildLibrary(entries),
                "and the same library file");
}

}  // namespace

// One input: the first byte says how to read the rest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cwfuzz::FuzzInput in(data, size);
  const bool asSource = in.Byte() & 1;
  const std::string bytes = in.Rest();
  if (!asSource) {
    std::vector<config::SlbEntry> entries;
    try {
      entries = config::ParseLibrary(cwfuzz::AsBytes(bytes));
    } catch (const config::SlbFormatError&) {
      return 0;
    }
    if (entries.empty()) return 0;
    CheckRoundTrip(entries);
    return 0;
  }
  std::vector<config::SlbEntry> entries;
  try {
    entries = slc::CompileSource({{"fuzz.src", bytes}});
  } catch (const slc::SourceError&) {
    return 0;
  }
  if (!entries.empty()) CheckRoundTrip(entries);
  return 0;
}
