// The import of received packets and the store of applied ones. A packet is applied by
// keeping its bytes, whole and signed, as the member's month in the store; the standings are
// always worked out from the store, so applying the same packet twice changes nothing.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "league/league.h"

namespace fs = std::filesystem;

namespace league {

namespace {

// "yyyymm" of a month.
std::string MonthKey(int year, int month) {
  return std::to_string(year * 100 + month);
}

// True when a file name ends with the packets' extension, in any case.
bool IsPacketName(const std::string& name) {
  const std::string ext = kPacketExtension;
  if (name.size() <= ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = name[name.size() - ext.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

// A packet file's bytes, at most one byte more than a packet may have.
Bytes ReadBounded(const fs::path& path) {
  const platform::Files root("/");
  Bytes bytes = root.ReadAll(path.string(), platform::Lock::kNone);
  if (bytes.size() > kMaxPacketBytes + 1) bytes.resize(kMaxPacketBytes + 1);
  return bytes;
}

// Moves a refused packet into the refused directory under a name no other file has there.
void MoveAside(const fs::path& from, const fs::path& refusedDir, const std::string& stamp) {
  std::error_code ec;
  fs::create_directories(refusedDir, ec);
  fs::path to = refusedDir / (from.filename().string() + "." + stamp);
  for (int n = 1; fs::exists(fs::symlink_status(to)); ++n) {
    to = refusedDir / (from.filename().string() + "." + stamp + "-" + std::to_string(n));
  }
  fs::rename(from, to, ec);
  if (ec) {  // another file system: copy, then remove
    fs::copy_file(from, to, ec);
    if (ec) platform::ThrowErrno(ec.value(), "move aside " + from.string());
    fs::remove(from, ec);
  }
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

std::vector<Packet> StoredPackets(const platform::Files& files, const LeagueConfig& league,
                                  int year, int month) {
  std::vector<Packet> out;
  for (const Member& m : league.members) {
    std::optional<Packet> p = Stored(files, m.id, year, month);
    if (p && p->boardId == m.id && p->year == year && p->month == month) {
      out.push_back(std::move(*p));
    }
  }
  return out;
}

ImportReport ImportInbound(const platform::Files& files, const LeagueConfig& league,
                           const ImportContext& context, const std::string& now) {
  ImportReport report;
  const fs::path inbound = files.Resolve(league.inbound);
  std::error_code ec;
  if (!fs::is_directory(inbound, ec)) return report;

  std::vector<fs::path> names;
  for (const fs::directory_entry& e : fs::directory_iterator(inbound, ec)) {
    // Only plain files: a link in the inbound directory could point anywhere.
    if (e.is_regular_file() && !e.is_symlink() && IsPacketName(e.path().filename().string())) {
      names.push_back(e.path());
    }
  }
  std::sort(names.begin(), names.end());

  std::string stamp;
  for (const char c : now) {
    if (c >= '0' && c <= '9') stamp += c;
  }
  fs::create_directories(files.Resolve(kStoreDir), ec);
  std::set<int> changed;
  for (const fs::path& path : names) {
    const std::string shown = CleanName(path.filename().string(), 80);
    std::string reason;
    std::optional<Packet> packet;
    Bytes bytes;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) continue;  // gone meanwhile
    if (size > kMaxPacketBytes) {
      reason = "oversized";
    } else {
      bytes = ReadBounded(path);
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
      files.ReplaceWhole(StoredPacketPath(packet->boardId, packet->year, packet->month), bytes);
      fs::remove(path, ec);
      ++report.applied;
      changed.insert(packet->year * 100 + packet->month);
      Log(files, now + " APPLIED " + shown + ": board " + packet->boardId + ", month " +
                     std::to_string(packet->month) + "/" + std::to_string(packet->year) +
                     ", sequence " + std::to_string(packet->sequence) + ", " +
                     std::to_string(packet->players.size()) + " players");
    } else {
      MoveAside(path, files.Resolve(league.refused), stamp);
      ++report.refused;
      Log(files, now + " REFUSED " + shown + ": " + CleanName(reason, 200));
    }
  }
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
