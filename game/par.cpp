#include "game/par.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "game/cards.h"
#include "hand/solver.h"
#include "records/records.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

extern char** environ;

namespace game {

namespace {

constexpr char kMark[8] = {'C', 'W', 'P', 'A', 'R', ' ', '1', '\0'};
constexpr int kMaxPar = 11000;
using Digest = std::array<uint8_t, 32>;

// The digest of one day's record of the hands file.
Digest DayDigest(std::span<const uint8_t> record) {
  Digest out{};
  if (sodium_init() < 0) return out;
  crypto_generichash(out.data(), out.size(), record.data(), record.size(), nullptr, 0);
  return out;
}

// The hands file's bytes, or nothing when it cannot be read.
std::optional<platform::Bytes> ReadHands(const platform::Files& files, const std::string& base) {
  try {
    return files.ReadAll(base + ".HND", platform::Lock::kShared);
  } catch (const platform::RunError&) {
    return std::nullopt;
  }
}

// Record `day` of the hands file, or an empty span past its end.
std::span<const uint8_t> DayRecord(const platform::Bytes& hands, int day) {
  const size_t at = HandsRecord::kSize * static_cast<size_t>(day - 1);
  if (at + HandsRecord::kSize > hands.size()) return {};
  return std::span<const uint8_t>(hands).subspan(at, HandsRecord::kSize);
}

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void Put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8 & 0xFF);
}

// The par file's entries as stored: digest and pars by day; nothing when damaged.
struct Stored {
  std::array<Digest, kParDays + 1> digest{};
  std::array<std::array<int, 11>, kParDays + 1> par{};
};
std::optional<Stored> DecodeParFile(const platform::Bytes& bytes) {
  if (bytes.size() != kParFileSize || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0) {
    return std::nullopt;
  }
  Stored s;
  for (int day = 1; day <= kParDays; ++day) {
    const uint8_t* e = bytes.data() + 8 + kParEntrySize * (day - 1);
    std::memcpy(s.digest[day].data(), e, 32);
    for (int h = 1; h <= 10; ++h) {
      const int v = Get16(e + 32 + 2 * (h - 1));
      if (v > kMaxPar) return std::nullopt;
      s.par[day][h] = v;
    }
  }
  return s;
}
platform::Bytes EncodeParFile(const Stored& s) {
  platform::Bytes bytes(kParFileSize, 0);
  std::memcpy(bytes.data(), kMark, sizeof kMark);
  for (int day = 1; day <= kParDays; ++day) {
    uint8_t* e = bytes.data() + 8 + kParEntrySize * (day - 1);
    std::memcpy(e, s.digest[day].data(), 32);
    for (int h = 1; h <= 10; ++h) Put16(e + 32 + 2 * (h - 1), s.par[day][h]);
  }
  return bytes;
}

// The stored entries, or empty ones when the file is missing or damaged.
Stored ReadStored(const platform::Files& files, const std::string& base) {
  try {
    if (auto s = DecodeParFile(files.ReadAll(ParFileName(base), platform::Lock::kShared))) {
      return *s;
    }
  } catch (const platform::RunError&) {
  }
  return Stored{};
}

// Whether day `day` of the hands file is a sound day of decks, and its entry matches.
bool EntryMatches(const Stored& s, const platform::Bytes& hands, int day) {
  const auto record = DayRecord(hands, day);
  return !record.empty() && s.digest[day] == DayDigest(record);
}
bool SoundDay(const platform::Bytes& hands, int day) {
  const auto record = DayRecord(hands, day);
  return !record.empty() && IsSoundDay(DecodeHands(record));
}

// The last day whose par may be shown or worked out: the day before `today`.
int LastDayOver(int today) {
  return std::min(today - 1, kParDays);
}

}  // namespace

int ParDay::Sum(int n) const {
  int sum = 0;
  for (int h = 1; h <= n && h <= 10; ++h) sum += hand[h];
  return sum;
}

ParTable ReadPar(const platform::Files& files, const std::string& fileBase) {
  ParTable table{};
  const auto hands = ReadHands(files, fileBase);
  if (!hands) return table;
  const Stored s = ReadStored(files, fileBase);
  for (int day = 1; day <= kParDays; ++day) {
    if (!EntryMatches(s, *hands, day)) continue;
    table[day].ready = true;
    table[day].hand = s.par[day];
  }
  return table;
}

bool ParDue(const platform::Files& files, const std::string& fileBase, int today) {
  const auto hands = ReadHands(files, fileBase);
  if (!hands) return false;
  const Stored s = ReadStored(files, fileBase);
  for (int day = 1; day <= LastDayOver(today); ++day) {
    if (SoundDay(*hands, day) && !EntryMatches(s, *hands, day)) return true;
  }
  return false;
}

int WorkOutPar(const platform::Files& files, const std::string& fileBase, int today) {
  // The lock is the kernel's: it goes with the process, so a killed worker never blocks.
  const std::string lockPath = files.Resolve(fileBase + ".PLK").string();
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0) return -1;
  if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
    close(lock);
    return -1;
  }
  int worked = 0;
  const auto hands = ReadHands(files, fileBase);
  if (hands) {
    Stored s = ReadStored(files, fileBase);
    // Entries of another hands file are no longer wanted.
    for (int day = 1; day <= kParDays; ++day) {
      if (!EntryMatches(s, *hands, day)) {
        s.digest[day] = Digest{};
        s.par[day] = {};
      }
    }
    for (int day = 1; day <= LastDayOver(today); ++day) {
      if (!SoundDay(*hands, day) || EntryMatches(s, *hands, day)) continue;
      const HandsRecord r = DecodeHands(DayRecord(*hands, day));
      for (int h = 1; h <= HandsRecord::kHands; ++h) {
        std::vector<int> values;
        for (int q = 1; q <= kCardsInDeck; ++q) values.push_back(ValueOf(r.At(h, q)));
        s.par[day][h] = hand::Par(values);
      }
      s.digest[day] = DayDigest(DayRecord(*hands, day));
      files.ReplaceWhole(ParFileName(fileBase), EncodeParFile(s));
      ++worked;
    }
  }
  close(lock);
  return worked;
}

bool StartParWork(vrl::Door& d, const std::string& program, int today) {
  if (program.empty() || today < 2) return false;
  try {
    if (!ParDue(d.files, d.FileBase, today)) return false;
  } catch (const std::exception&) {
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  const std::string dir = d.files.base().string();
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Its own session: the caller's hang-up never reaches it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  std::string arg0 = "crtwalls", word = "PAR", day = std::to_string(today);
  char* argv[] = {arg0.data(), word.data(), day.data(), nullptr};
  pid_t pid = -1;
  const int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return err == 0;
}

namespace {

// `text` right-aligned in `width`.
std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Whole points with thousands separated by commas.
std::string PointsText(vrl::Door& d, int64_t points) {
  return vrl::Dollar(d, std::to_string(points));
}

}  // namespace

void ParScreen(vrl::Door& d, const Tournament& t) {
  vrl::ShowScreen(d, slb::kParScreen, true);
  ParTable table{};
  try {
    table = ReadPar(d.files, d.FileBase);
  } catch (const std::exception&) {
    // Unreadable files: every day shows as not worked out yet.
  }
  const int last = std::min(LastDayOver(t.TodayDay), 30);
  bool waiting = false;
  for (int day = 1; day <= last; ++day) {
    const int row = 6 + (day - 1) % 15;
    const int col = day <= 15 ? 2 : 42;
    const int played = t.Player.HandsPlayed[day];
    const ParDay& par = table[day];
    waiting = waiting || !par.ready;
    std::string line = Right(std::to_string(day), 3);
    line += Right(PointsText(d, t.Player.DayScore[day].Whole()), 8);
    line += Right(!par.ready ? "..." : played > 0 ? PointsText(d, par.Sum(played)) : "-", 9);
    line += Right(PointsText(d, t.Champions.DayChampScore[day].Whole()), 8);
    line += Right(par.ready ? PointsText(d, par.Sum(10)) : "...", 8);
    d.OutLine = line;
    vrl::PrintAt(d, row, col, 15, 0, 0);
  }
  if (last < 1) vrl::ShowScreen(d, slb::kNoDayOver, false);
  if (waiting) vrl::ShowScreen(d, slb::kParNotReady, false);
  vrl::GetKey(d, 1);
}

int ParCommand(const platform::Files& files, const std::string& fileBase, const char* today) {
  // A caller's line inherited from the door must not stay open in this process.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  setpriority(PRIO_PROCESS, 0, 19);
  char* end = nullptr;
  const long day = today ? std::strtol(today, &end, 10) : 0;
  if (!today || *end != '\0' || day < 2 || day > kParDays + 1) return 2;
  return WorkOutPar(files, fileBase, static_cast<int>(day)) < 0 ? 1 : 0;
}

}  // namespace game
