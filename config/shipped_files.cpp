#include "config/shipped_files.h"

#include <algorithm>
#include <cstdio>

#include "config/screen_library.h"
#include "platform/errors.h"
#include "platform/programs.h"

namespace config {

namespace {

// The installed copy of `name`, as a path the file seam takes; "" without an installed
// directory.
std::string InstalledPath(const platform::Files& files, const std::string& name) {
  if (files.installed().empty()) return "";
  return (files.installed() / name).string();
}

}  // namespace

std::filesystem::path InstalledDir() {
  return platform::InstalledDataDir(platform::ExecutableDir(), kPackageName);
}

std::optional<std::string> FindShippedFile(const platform::Files& files, const std::string& name) {
  if (files.Exists(name)) return name;
  const std::string installed = InstalledPath(files, name);
  if (!installed.empty() && files.Exists(installed)) return installed;
  return std::nullopt;
}

int LibraryEntryCount(std::span<const uint8_t> library) {
  size_t indexEnd = library.size();
  int count = 0;
  for (size_t n = 1; n * kSlbRecordSize <= indexEnd; ++n) {
    const SlbIndexRecord r = DecodeIndexRecord(library.subspan((n - 1) * kSlbRecordSize));
    if (r.length > 0 && r.position >= 1) {
      const size_t start = static_cast<size_t>(r.position) - 1;
      if (start < n * kSlbRecordSize) break;  // a text inside the index: not a record
      indexEnd = std::min(indexEnd, start);
    }
    count = static_cast<int>(n);
  }
  return count;
}

std::string ReadShippedEntry(const platform::Files& files, const std::string& name, int n,
                             platform::Lock lock) {
  std::optional<platform::Bytes> own;
  if (files.Exists(name)) {
    own = files.ReadAll(name, lock);
    if (n <= LibraryEntryCount(*own)) return ReadEntry(*own, n);
  }
  const std::string installed = InstalledPath(files, name);
  if (!installed.empty() && files.Exists(installed)) {
    return ReadEntry(files.ReadAll(installed, lock), n);
  }
  // The data directory's library is all there is: an entry beyond it reads as empty.
  if (own) return ReadEntry(*own, n);
  return ReadEntry(files.ReadAll(name, lock), n);  // error 53, as for any missing file
}

std::string MissingLibraryLine(const platform::Files& files, const std::string& name) {
  if (FindShippedFile(files, name)) return "";
  std::string line =
      name + " file does not exist and is needed to run: looked in " + files.base().string();
  if (files.installed().empty()) {
    line += " (the installed copy's directory is unknown)";
  } else {
    line += " and in " + files.installed().string();
  }
  return line;
}

bool ReportMissingLibrary(const platform::Files& files, const std::string& fileBase,
                          platform::Clock& clock) {
  const std::string line = MissingLibraryLine(files, fileBase + ".SLB");
  if (line.empty()) return false;
  std::fprintf(stderr, "%s\n", line.c_str());
  const std::string dated = line + " (" + clock.Date() + " " + clock.TimeText() + ")\r\n";
  try {
    files.Append(fileBase + ".ERR", platform::Bytes(dated.begin(), dated.end()),
                 platform::Lock::kShared);
  } catch (const platform::RunError&) {
    // A data directory the program may not write: standard error has told the sysop.
  }
  return true;
}

}  // namespace config
