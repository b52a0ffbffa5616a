// The import of received packets and the store of applied ones. A packet is applied by
// keeping its bytes, whole and signed, as the member's month in the store; the standings are
// always worked out from the store, so applying the same packet twice changes nothing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <system_error>
#include <tuple>

#include "league/league.h"

namespace fs = std::filesystem;

namespace league {

namespace {

// "yyyymm" of a month.
std::string MonthKey(int year, int month) {
  return std::to_string(year * 100 + month);
}

// True when a file name is a packet's: "*.cwl", or "*.cwl.<digits>" as binkd names a second
// file of one name; the extension in any case.
bool IsPacketName(const std::string& name) {
  std::string lower;
  for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  const std::string ext = kPacketExtension;
  size_t end = lower.size();
  const size_t dot = lower.rfind('.');
  if (dot != std::string::npos && dot + 1 < lower.size() &&
      std::all_of(lower.begin() + static_cast<std::ptrdiff_t>(dot) + 1, lower.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    end = dot;  // the number binkd added
  }
  return end > ext.size() && lower.compare(end - ext.size(), ext.size(), ext) == 0;
}

// A directory entry as it stood when first met: a file changed since is a new file.
struct Identity {
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtime = 0;
  // Same device, inode, size and change time.
  bool operator<(const Identity& o) const {
    return std::tie(dev, ino, size, mtime) < std::tie(o.dev, o.ino, o.size, o.mtime);
  }
};

// The identity of a stat result.
Identity IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The inbound entries already logged as skipped: "dev ino size mtime" lines.
std::set<Identity> ReadSkipped(const platform::Files& files) {
  std::set<Identity> out;
  if (!files.Exists(kSkippedFile)) return out;
  const Bytes bytes = files.ReadAll(kSkippedFile, platform::Lock::kNone);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  Identity id;
  while (in >> id.dev >> id.ino >> id.size >> id.mtime) out.insert(id);
  return out;
}

// Keeps the skipped entries still in the inbound directory, when they changed.
void WriteSkipped(const platform::Files& files, const std::set<Identity>& before,
                  const std::set<Identity>& now) {
  if (before.size() == now.size() &&
      std::equal(before.begin(), before.end(), now.begin(),
                 [](const Identity& a, const Identity& b) { return !(a < b) && !(b < a); })) {
    return;
  }
  std::string text;
  for (const Identity& id : now) {
    text += std::to_string(id.dev) + " " + std::to_string(id.ino) + " " + std::to_string(id.size) +
            " " + std::to_string(id.mtime) + "\n";
  }
  files.ReplaceWhole(kSkippedFile, std::span<const uint8_t>(
                                       reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// The words of an errno.
std::string Why(int err) {
  return std::strerror(err);
}

// Reads at most `limit` bytes from a descriptor; false with errno on a read error.
bool ReadUpTo(int fd, size_t limit, Bytes& out) {
  out.clear();
  uint8_t chunk[65536];
  while (out.size() < limit) {
    const ssize_t n = read(fd, chunk, std::min(sizeof chunk, limit - out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return true;
}

// Writes bytes as a new file `name` in directory `dirFd` (never over anything there).
bool WriteNew(int dirFd, const std::string& name, const Bytes& bytes) {
  Fd out{openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (out.fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      unlinkat(dirFd, name.c_str(), 0);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return fsync(out.fd) == 0;
}

// Moves a refused packet into the refused directory under a name no other file has there;
// across file systems, the bytes read are written there and the packet removed. The reason
// it could not be moved, or empty.
std::string MoveAside(int inboundFd, const std::string& name, const Bytes& bytes,
                      const fs::path& refusedDir, const std::string& stamp) {
  std::error_code ec;
  fs::create_directories(refusedDir, ec);
  Fd dir{open(refusedDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return "the refused directory cannot be opened: " + Why(errno);
  // The refused copy's name: the entry's own, cleaned of anything a path could hold.
  std::string base;
  for (const char c : name)
    base += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) ? '_' : c;
  std::string to = base + "." + stamp;
  struct stat st {};
  for (int n = 1; fstatat(dir.fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; ++n) {
    to = base + "." + stamp + "-" + std::to_string(n);
  }
  if (renameat(inboundFd, name.c_str(), dir.fd, to.c_str()) == 0) return "";
  if (errno != EXDEV) return "it cannot be moved aside: " + Why(errno);
  if (!WriteNew(dir.fd, to, bytes)) return "it cannot be copied aside: " + Why(errno);
  if (unlinkat(inboundFd, name.c_str(), 0) != 0) {
    const int err = errno;
    unlinkat(dir.fd, to.c_str(), 0);  // one copy only, never one more at every start
    return "it cannot be removed: " + Why(err);
  }
  return "";
}

// Appends one line to the league log.
void Log(const platform::Files& files, const std::string& line) {
  const std::string text = line + "\r\n";
  files.Append(kLogFile,
               std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
               platform::Lock::kNone);
}

// The stored packet of a member's month, if any and readable.
std::optional<Packet> Stored(const platform::Files& files, const std::string& boardId, int year,
                             int month) {
  const std::string path = StoredPacketPath(boardId, year, month);
  if (!files.Exists(path)) return std::nullopt;
  const Bytes bytes = files.ReadAll(path, platform::Lock::kNone);
  std::string why;
  return DecodePacket(bytes, why);
}

}  // namespace

std::string StoredPacketPath(const std::string& boardId, int year, int month) {
  return std::string(kStoreDir) + "/" + MonthKey(year, month) + "-" + boardId + kPacketExtension;
}

std::string StoredDayPath(const std::string& boardId, int year, int month) {
  return std::string(kStoreDir) + "/" + MonthKey(year, month) + "-" + boardId + ".day";
}

std::vector<Packet> StoredPackets(const platform::Files& files, const LeagueConfig& league,
                                  int year, int month) {
  std::vector<Packet> out;
  const int days = DaysOfMonth(year, month);
  for (const Member& m : league.members) {
    std::optional<Packet> p = Stored(files, m.id, year, month);
    if (p && p->boardId == m.id && p->year == year && p->month == month) {
      // Judged again as when it was applied: a day that was after the sender's today then
      // cannot hold a score now.
      int lastDay = days;
      if (files.Exists(StoredDayPath(m.id, year, month))) {
        const Bytes text = files.ReadAll(StoredDayPath(m.id, year, month), platform::Lock::kNone);
        const std::string number(text.begin(), text.begin() + std::min<size_t>(text.size(), 4));
        lastDay = 0;
        for (const char c : number) {
          if (c < '0' || c > '9') break;
          lastDay = lastDay * 10 + (c - '0');
        }
      }
      DropImplausible(*p, days, lastDay);
      out.push_back(std::move(*p));
    }
  }
  return out;
}

ImportReport ImportInbound(const platform::Files& files, const LeagueConfig& league,
                           const ImportContext& context, const std::string& now) {
  ImportReport report;
  // Every entry is opened from the directory's descriptor by its own name: no name is ever
  // read as a path, and no link is followed.
  Fd inbound{open(files.Resolve(league.inbound).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (inbound.fd < 0) return report;
  std::vector<std::string> names;
  {
    const int listFd = dup(inbound.fd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
      if (listFd >= 0) close(listFd);
      return report;
    }
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && IsPacketName(name)) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());

  std::string stamp;
  for (const char c : now) {
    if (c >= '0' && c <= '9') stamp += c;
  }
  std::error_code ec;
  fs::create_directories(files.Resolve(kStoreDir), ec);
  const std::set<Identity> skippedBefore = ReadSkipped(files);
  std::set<Identity> skipped;
  std::set<int> changed;
  for (const std::string& name : names) {
    const std::string shown = CleanName(name, 80);
    struct stat entry {};
    if (fstatat(inbound.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
    const Identity id = IdentityOf(entry);
    // Logged once already and not changed since: left where it is, said nothing more.
    if (skippedBefore.count(id) != 0) {
      skipped.insert(id);
      continue;
    }
    auto skip = [&](const std::string& why) {
      skipped.insert(id);
      ++report.skipped;
      Log(files, now + " SKIPPED " + shown + ": " + CleanName(why, 200));
    };
    if (!S_ISREG(entry.st_mode)) {
      skip(S_ISLNK(entry.st_mode) ? "a link, not a packet: left alone"
                                  : "not a plain file: left alone");
      continue;
    }
    Fd fd{openat(inbound.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (fd.fd < 0) {
      skip("cannot be opened: " + Why(errno));
      continue;
    }
    struct stat opened {};
    if (fstat(fd.fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != entry.st_ino ||
        opened.st_dev != entry.st_dev) {
      skip("changed while it was opened");
      continue;
    }
    Bytes bytes;
    if (!ReadUpTo(fd.fd, kMaxPacketBytes + 1, bytes)) {
      skip("cannot be read: " + Why(errno));
      continue;
    }
    std::string reason;
    std::optional<Packet> packet;
    if (bytes.size() > kMaxPacketBytes) {
      reason = "oversized";
    } else {
      Verdict v = CheckPacket(bytes, league, context);
      reason = v.reason;
      packet = std::move(v.packet);
    }
    if (packet) {
      const std::optional<Packet> old = Stored(files, packet->boardId, packet->year, packet->month);
      if (old && old->sequence >= packet->sequence) {
        reason = "replayed: sequence " + std::to_string(packet->sequence) + " is not newer than " +
                 std::to_string(old->sequence);
        packet.reset();
      }
    }
    if (packet) {
      const bool thisMonth = packet->year == context.year && packet->month == context.month;
      const std::string lastDay =
          std::to_string(thisMonth ? context.day + 1 : DaysOfMonth(packet->year, packet->month));
      files.ReplaceWhole(StoredDayPath(packet->boardId, packet->year, packet->month),
                         std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(lastDay.data()),
                                                  lastDay.size()));
      files.ReplaceWhole(StoredPacketPath(packet->boardId, packet->year, packet->month), bytes);
      ++report.applied;
      changed.insert(packet->year * 100 + packet->month);
      Log(files, now + " APPLIED " + shown + ": board " + packet->boardId + ", month " +
                     std::to_string(packet->month) + "/" + std::to_string(packet->year) +
                     ", sequence " + std::to_string(packet->sequence) + ", " +
                     std::to_string(packet->players.size()) + " players" +
                     (packet->refusedPlayers.empty()
                          ? std::string()
                          : ", " + std::to_string(packet->refusedPlayers.size()) + " refused"));
      for (const std::string& why : packet->refusedPlayers) {
        Log(files, now + " REFUSED PLAYER " + shown + ": " + CleanName(why, 200));
      }
      if (unlinkat(inbound.fd, name.c_str(), 0) != 0) skip("cannot be removed: " + Why(errno));
    } else {
      ++report.refused;
      Log(files, now + " REFUSED " + shown + ": " + CleanName(reason, 200));
      const std::string stuck =
          MoveAside(inbound.fd, name, bytes, files.Resolve(league.refused), stamp);
      if (!stuck.empty()) skip(stuck);
    }
  }
  WriteSkipped(files, skippedBefore, skipped);
  report.monthsChanged.assign(changed.begin(), changed.end());
  return report;
}

LeagueChampion ReadChampion(const platform::Files& files) {
  LeagueChampion c;
  if (!files.Exists(kChampionFile)) return c;
  const Bytes bytes = files.ReadAll(kChampionFile, platform::Lock::kNone);
  std::vector<std::string> lines(1);
  for (const uint8_t b : bytes) {
    if (b == '\n') {
      lines.emplace_back();
    } else if (b != '\r') {
      lines.back() += static_cast<char>(b);
    }
  }
  if (lines.size() < 4) return c;
  try {
    const int ym = std::stoi(lines[0]);
    c.year = ym / 100;
    c.month = ym % 100;
    c.total = Currency::FromRaw(std::stoll(lines[3]));
  } catch (const std::exception&) {
    return LeagueChampion{};
  }
  c.name = CleanName(lines[1], kMaxNameLength);
  c.boardName = CleanName(lines[2], kMaxBoardNameLength);
  return c;
}

void WriteChampion(const platform::Files& files, const LeagueChampion& c) {
  const std::string text = MonthKey(c.year, c.month) + "\n" + c.name + "\n" + c.boardName + "\n" +
                           std::to_string(c.total.raw()) + "\n";
  files.ReplaceWhole(
      kChampionFile,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace league
