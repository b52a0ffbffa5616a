// Files shipped with the programs: the screen library and the opening pictures. A data
// directory may hold its own copies (a sysop's edited screens); what it lacks comes from
// the installed copies in `../share/crtwalls/` beside the programs' directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"

namespace config {

// The name of the installed package: its shared files live in `<prefix>/share/crtwalls/`.
inline constexpr const char* kPackageName = "crtwalls";

// The installed directory of the running program: `../share/crtwalls` from its executable.
std::filesystem::path InstalledDir();

// Where the shipped file `name` is read from: the data directory's copy when there is
// one, otherwise the installed copy; nullopt when neither exists.
std::optional<std::string> FindShippedFile(const platform::Files& files, const std::string& name);

// How many entries a library's index holds: it ends where the first text begins (or at
// the end of the file). A record pointing into the index ends the count there.
int LibraryEntryCount(std::span<const uint8_t> library);

// The text of entry `n` of the screen library `name`, read under `lock`: from the data
// directory's library when its index holds the entry, otherwise from the installed
// library (an older copy the sysop edited lacks the newer entries). Error 53 when neither
// library exists.
std::string ReadShippedEntry(const platform::Files& files, const std::string& name, int n,
                             platform::Lock lock);

// The one line that tells the screen library `name` exists in neither place, naming both;
// empty when one of them holds it.
std::string MissingLibraryLine(const platform::Files& files, const std::string& name);

// When no screen library `fileBase` + ".SLB" exists in either place: writes the line to
// standard error and appends it, dated, to the error file `fileBase` + ".ERR" in the data
// directory, and gives true. A program then ends: nothing it shows exists without it.
bool ReportMissingLibrary(const platform::Files& files, const std::string& fileBase,
                          platform::Clock& clock);

}  // namespace config
