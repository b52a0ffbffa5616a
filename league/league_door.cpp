// The league in a run of the game: loading, maintenance, packets sent, screens, bulletins.
#include "league/league_door.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "game/score_screens.h"
#include "game/shuffle.h"
#include "records/records.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace fs = std::filesystem;

namespace league {

namespace {

constexpr int kStandingsRows = 12;

// A month of a year.
struct Month {
  int year = 0;
  int month = 0;
  // Same year and month.
  bool operator==(const Month&) const = default;
};

// The month the tournament files belong to (after the maintenance: this month).
Month TournamentMonth(const game::Tournament& t) {
  const vrl::DateParts p = vrl::ParseDate(t.Champions.LastMonthDate);
  return {p.year, p.month};
}

// The month before.
Month Previous(Month m) {
  return m.month == 1 ? Month{m.year - 1, 12} : Month{m.year, m.month - 1};
}

// Days of a month of the Gregorian calendar.
int DaysIn(Month m) {
  return DaysOfMonth(m.year, m.month);
}

// "mm-dd-yyyy hh:mm:ss" of the door's clock, for the league log.
std::string Stamp(vrl::Door& d) {
  const int s = static_cast<int>(d.clock.Now());
  char buf[16];
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", (s / 3600) % 24, (s / 60) % 60, s % 60);
  return d.clock.Date() + buf;
}

// Runs `fn` holding the league lock (one node at a time moves packets and numbers them),
// through the error trap: a lock held by another node is retried there.
// An error report names `procedure`, the league's own step, not a helper it called.
template <class Fn>
void UnderLeagueLock(vrl::Door& d, const char* procedure, Fn&& fn) {
  d.LastProcedure = procedure;
  vrl::FileOp(d, [&] {
    d.LastProcedure = procedure;
    platform::RecordFile lock(d.files, kLockFile, 1, platform::RecordFile::Mode::kReadWrite,
                              platform::Lock::kExclusive);
    fn();
    lock.Close();
  });
}

// Bytes of a data file; none when it is missing.
Bytes ReadOrNothing(const platform::Files& files, const std::string& name, platform::Lock lock) {
  try {
    return files.ReadAll(name, lock);
  } catch (const platform::RunError& e) {
    if (e.number() != platform::kFileNotFound) throw;
    return {};
  }
}

// The keyed digest of this board's hands file as it stands.
Digest OwnHandsDigest(vrl::Door& d, const LeagueConfig& league) {
  return HandsDigest(league, ReadOrNothing(d.files, game::HandsFile(d), d.SharedLock()));
}

// The keyed digests of the decks really dealt, by month (yyyymm): the file's lines
// "yyyymm hex digits", this month's and last month's.
std::map<int, Digest> DealtDigests(const platform::Files& files) {
  std::map<int, Digest> out;
  const Bytes bytes = ReadOrNothing(files, kDigestFile, platform::Lock::kNone);
  std::string line;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\n') {
      line += static_cast<char>(bytes[i]);
      continue;
    }
    const std::optional<Bytes> digest =
        line.size() == 7 + 2 * kDigestSize ? FromHex(line.substr(7), kDigestSize) : std::nullopt;
    if (digest && line[6] == ' ' &&
        std::all_of(line.begin(), line.begin() + 6, [](char c) { return c >= '0' && c <= '9'; })) {
      Digest d{};
      std::copy(digest->begin(), digest->end(), d.begin());
      out[std::stoi(line.substr(0, 6))] = d;
    }
    line.clear();
  }
  return out;
}

// Keeps the digest of this month's decks as dealt, beside last month's, so the grace days
// after the month's end compare with what was really dealt.
void KeepDealtDigest(const platform::Files& files, Month current, const Digest& digest,
                     std::map<int, Digest> kept) {
  const int now = current.year * 100 + current.month;
  const Month before = Previous(current);
  const int last = before.year * 100 + before.month;
  if (kept.count(now) != 0 && kept[now] == digest && kept.size() <= 2) return;
  kept[now] = digest;
  std::string text;
  for (const auto& [month, d] : kept) {
    if (month == now || month == last) text += std::to_string(month) + " " + Hex(d) + "\n";
  }
  files.ReplaceWhole(kDigestFile, std::span<const uint8_t>(
                                      reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// This board's players of the month, from the player file and the champions file.
Packet OwnPacket(vrl::Door& d, const LeagueConfig& league, Month m) {
  Packet p;
  p.leagueId = league.leagueId;
  p.boardId = league.boardId;
  p.year = m.year;
  p.month = m.month;
  p.handsPerDay = league.handsPerDay;
  p.handsDigest = OwnHandsDigest(d, league);
  const Bytes players = ReadOrNothing(d.files, game::PlayerFile(d), d.SharedLock());
  const game::ChampionsRecord champions = game::ReadChampions(d);
  std::set<std::string> seen;
  const size_t size = game::PlayerRecord::kSize;
  for (size_t at = 0; at + size <= players.size() && p.players.size() < kMaxPlayers; at += size) {
    const game::PlayerRecord r =
        game::DecodePlayer(std::span<const uint8_t>(players).subspan(at, size));
    PacketPlayer pl;
    pl.name = CleanName(r.Name, kMaxNameLength);
    // Two records of one name (two nodes adding a player at once): the first counts.
    if (pl.name.empty() || !seen.insert(game::NameKey(pl.name)).second) continue;
    pl.monthScore = r.MonthScore;
    pl.bonus = game::ChampionBonus(champions, static_cast<int>(at / size + 1));
    pl.handsWon = r.HandsWon;
    pl.daysPlayed = r.DaysPlayed;
    for (int day = 1; day <= 31; ++day) pl.dayScore[static_cast<size_t>(day)] = r.DayScore[day];
    p.players.push_back(std::move(pl));
  }
  return p;
}

// The door's clock as microseconds since 1970 (its date and time of day).
uint64_t NowMicros(vrl::Door& d) {
  const vrl::DateParts p = vrl::ParseDate(d.clock.Date());
  // Days since 1970-01-01 of a Gregorian date (the civil-from-days inverse).
  const int y = p.month <= 2 ? p.year - 1 : p.year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (p.month + (p.month > 2 ? -3 : 9)) + 2) / 5 + p.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  if (days < 0) return 0;
  const double now = d.clock.Now();
  return static_cast<uint64_t>(days) * 86'400'000'000ULL +
         static_cast<uint64_t>(now > 0 ? now * 1e6 : 0);
}

// The next sequence number of this board's packets (one counter for every month): newer
// than the last one sent and at least the time in microseconds, so a lost or restored
// sequence file never makes the members take the next packets for replays.
uint64_t NextSequence(const platform::Files& files, uint64_t nowMicros) {
  const Bytes old = ReadOrNothing(files, kSequenceFile, platform::Lock::kNone);
  uint64_t n = 0;
  for (size_t i = 0; i < 8 && i < old.size(); ++i) n |= static_cast<uint64_t>(old[i]) << (8 * i);
  n = std::max(n + 1, nowMicros);
  Bytes next(8);
  for (size_t i = 0; i < 8; ++i) next[i] = static_cast<uint8_t>(n >> (8 * i));
  files.ReplaceWhole(kSequenceFile, next);
  return n;
}

// Adds "^path" (send, then delete) to a flow file unless it is there already.
void AddFlowLine(const fs::path& flow, const fs::path& file) {
  std::error_code ec;
  fs::create_directories(flow.parent_path(), ec);
  const platform::Files root("/");
  const std::string line = "^" + file.string();
  const Bytes old = ReadOrNothing(root, flow.string(), platform::Lock::kExclusive);
  std::string text(old.begin(), old.end());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string existing = text.substr(start, end - start);
    if (!existing.empty() && existing.back() == '\r') existing.pop_back();
    if (existing == line) return;
    start = end + 1;
  }
  const std::string add = (text.empty() || text.back() == '\n' ? "" : "\n") + line + "\n";
  root.Append(flow.string(),
              std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(add.data()), add.size()),
              platform::Lock::kExclusive);
}

// One copy of a packet for every other member, each in that member's outbound folder.
void PutOutbound(const platform::Files& files, const LeagueConfig& league, const Bytes& bytes,
                 Month m) {
  const fs::path outbound = files.Resolve(league.outbound);
  const std::string name =
      league.boardId + "-" + std::to_string(m.year * 100 + m.month) + kPacketExtension;
  for (const Member& member : league.members) {
    if (member.id == league.boardId) continue;
    const fs::path dir = outbound / member.id;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) platform::ThrowErrno(ec.value(), "create " + dir.string());
    const fs::path copy = dir / name;
    // The name itself is replaced: a link planted there is never written through.
    files.ReplaceName(copy.string(), bytes);
    if (!league.binkdOutbound.empty() && !member.address.empty()) {
      const std::string flow = FlowFilePath(files.Resolve(league.binkdOutbound).string(),
                                            league.binkdZone, member.address);
      const fs::path whole = copy.is_absolute() ? copy : fs::absolute(copy, ec);
      if (!flow.empty() && !ec) AddFlowLine(flow, whole);
    }
  }
}

// The ranking of a stored month.
LeagueMonth RankMonth(const platform::Files& files, const LeagueConfig& league, Month m) {
  return RankLeague(league, StoredPackets(files, league, m.year, m.month));
}

// Keeps month m's league champion (its best total; nobody without players).
void KeepChampion(const platform::Files& files, const LeagueConfig& league, Month m) {
  const LeagueMonth month = RankMonth(files, league, m);
  LeagueChampion c;
  c.year = m.year;
  c.month = m.month;
  if (!month.standings.empty()) {
    c.name = month.standings.front().name;
    c.boardName = month.standings.front().boardName;
    c.total = month.standings.front().total;
  }
  WriteChampion(files, c);
}

// The league month's closing, once per month: last month's champion kept, the stored
// packets of older months removed.
void CloseMonthIfDue(const platform::Files& files, const LeagueConfig& league, Month current) {
  const Month last = Previous(current);
  const LeagueChampion kept = ReadChampion(files);
  if (Month{kept.year, kept.month} == last) return;
  KeepChampion(files, league, last);
  const std::string keep1 = std::to_string(current.year * 100 + current.month);
  const std::string keep2 = std::to_string(last.year * 100 + last.month);
  std::error_code ec;
  std::vector<fs::path> old;
  for (fs::directory_iterator it(files.Resolve(kStoreDir), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(keep1, 0) != 0 && name.rfind(keep2, 0) != 0) old.push_back(it->path());
  }
  for (const fs::path& p : old) fs::remove(p, ec);
}

// Writes both league bulletins when both paths are configured.
void WriteLeagueBulletins(vrl::Door& d, const LeagueConfig& league, Month m) {
  if (league.ansiBulletin.empty() || league.plainBulletin.empty()) return;
  const LeagueBulletins b =
      BuildLeagueBulletins(d, league, RankMonth(d.files, league, m), ReadChampion(d.files));
  auto bytes = [](const std::string& s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  // As the board's own bulletins: never left empty, and kept where only an in-place write
  // can keep the sysop's owner, mode and links.
  d.files.Rewrite(league.ansiBulletin, bytes(b.ansi), d.ExclusiveLock());
  d.files.Rewrite(league.plainBulletin, bytes(b.plain), d.ExclusiveLock());
}

// Signs and sends this board's packet of month m and keeps it in the store (the league
// lock is held).
void SendLocked(vrl::Door& d, const LeagueConfig& league, Month m) {
  Packet p = OwnPacket(d, league, m);
  p.sequence = NextSequence(d.files, NowMicros(d));
  const Bytes bytes = EncodePacket(p, league.secretKey);
  std::error_code ec;
  fs::create_directories(d.files.Resolve(kStoreDir), ec);
  d.files.ReplaceWhole(StoredPacketPath(league.boardId, m.year, m.month), bytes);
  PutOutbound(d.files, league, bytes, m);
}

// Text right-aligned in `width` columns; a text that cannot fit with a blank before it
// shows as stars, so no row ever grows past its columns.
std::string Right(const std::string& text, size_t width) {
  if (text.size() > width) return " " + std::string(width - 1, '*');
  return std::string(width - text.size(), ' ') + text;
}
// Text cut to width - 1 and padded to `width` columns.
std::string Left(const std::string& text, size_t width) {
  std::string t = text.substr(0, width - 1);
  return t + std::string(width - t.size(), ' ');
}

// A score with thousands separators.
std::string Score(vrl::Door& d, Currency c) {
  return vrl::Dollar(d, c.Text());
}

// Shows `text` at the cursor in foreground `fg`.
void Say(vrl::Door& d, int fg, const std::string& text) {
  d.OutLine = text;
  vrl::PrintColor(d, fg, -1);
}
// Shows `text` at (row, col) in foreground `fg`.
void SayAt(vrl::Door& d, int row, int col, int fg, const std::string& text) {
  d.OutLine = text;
  vrl::PrintAt(d, row, col, fg, -1, 0);
}

// The "Press Any Key" line of the league screens at row 23, then a key.
void PressAnyKey(vrl::Door& d) {
  SayAt(d, 23, 25, 12, "* ");
  Say(d, 15, "Press ");
  Say(d, 14, "Any Key ");
  Say(d, 15, "to continue");
  Say(d, 12, " *");
  vrl::GetKey(d, 1);
  SayAt(d, 23, 25, -1, std::string(29, ' '));
}

// One player's line of the standings and the bulletins: rank, name, board, month score,
// bonus, total, hands won, days played (78 columns).
struct LineParts {
  std::string rank, name, board, month, bonus, total, won, days;
};
// The pieces of the line of the player at `place`.
LineParts Parts(vrl::Door& d, int place, const StandingRow& r) {
  std::string rank = vrl::FormatRank(d, place, 0, 2);
  while (rank.size() > 6 && rank.back() == ' ') rank.pop_back();  // places from 1000 on
  return {rank,
          Left(r.name, 18),
          Left(r.boardName, 12),
          Right(Score(d, r.monthScore), 10),
          Right(Score(d, r.bonus), 9),
          Right(Score(d, r.total), 11),
          Right(std::to_string(r.handsWon), 6),
          Right(std::to_string(r.daysPlayed), 7)};
}

// Last month's champion with name and board name cut, the longer first, until the line
// "Last Months League Champion is NAME of BOARD with SCORE" fits 79 columns.
LeagueChampion Fitted(vrl::Door& d, LeagueChampion c) {
  const size_t fixed =
      std::string("Last Months League Champion is  of  with ").size() + Score(d, c.total).size();
  while (!c.name.empty() && fixed + c.name.size() + c.boardName.size() > 79) {
    std::string& longer = c.name.size() >= c.boardName.size() ? c.name : c.boardName;
    longer.pop_back();
  }
  return c;
}

// Last month's league champion as a line of text pieces: title, name, board, score.
std::string ChampionText(vrl::Door& d, const LeagueChampion& c) {
  if (c.name.empty()) return "Last Months League Champion is Nobody Yet";
  return "Last Months League Champion is " + c.name + " of " + c.boardName + " with " +
         Score(d, c.total);
}

}  // namespace

bool LeagueFilePresent(const platform::Files& files) {
  // Anything of that name counts: a link or a damaged entry is refused at load, never
  // taken for a board without a league.
  struct stat st {};
  return lstat(files.Resolve(kLeagueFile).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void LoadForRun(vrl::Door& d, LeagueRun& run, int handsPerDay) {
  d.LastProcedure = "LoadLeague";
  try {
    run.config = LoadLeague(d.files);
    if (run.config && handsPerDay > 0 && run.config->handsPerDay != handsPerDay) {
      const std::string want = std::to_string(run.config->handsPerDay);
      throw LeagueError(platform::kBadData,
                        std::string(kLeagueFile) + ": the league deals " + want +
                            " hands a day and this board " + std::to_string(handsPerDay) +
                            ": set hands per day to " + want + " in the configuration");
    }
  } catch (const platform::RunError& e) {
    // The error report keeps only the error's number: the reason goes into the error file
    // beside it, for the sysop. A file that may not be read is no lock held by another
    // node, so it is not waited for.
    const std::string line = d.GameTitle + " league file refused on " + d.clock.Date() + " at " +
                             d.clock.TimeText() + ": " + e.what() + "\r\n";
    const int number = e.number() == platform::kPermissionDenied ? platform::kBadData : e.number();
    vrl::FileOp(d, [&] {
      d.files.Append(
          d.DataFile(".ERR"),
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(line.data()), line.size()),
          d.SharedLock());
    });
    vrl::FileOp(d, [&] { throw LeagueError(number, e.what()); });
  }
}

void InstallLeague(game::MainFlow& f, LeagueRun& run) {
  game::Tournament& t = f.play.tournament;
  t.hooks.deckDraws = [&run](vrl::Door& d) -> game::DrawSource {
    if (!run.config) return {};
    const vrl::DateParts today = vrl::ParseDate(d.clock.Date());
    return DeckDraws(*run.config, today.year, today.month);
  };
  t.hooks.recordsSaved = [&run](vrl::Door& d, game::Tournament& tour) {
    if (run.config) SendPacket(d, tour, run);
  };
  auto boardsOwn = f.services.dayMaintenance;
  f.services.dayMaintenance = [&run, boardsOwn](vrl::Door& d, game::Tournament& tour) {
    LoadForRun(d, run, tour.HandsPerDay);
    if (boardsOwn) boardsOwn(d, tour);
    LeagueMaintenance(d, tour, run);
  };
  f.services.leagueStandings = [&run](vrl::Door& d, game::Tournament& tour) {
    LeagueStandingsScreen(d, tour, run);
  };
  f.services.leagueChampions = [&run](vrl::Door& d, game::Tournament& tour) {
    LeagueChampionsScreen(d, tour, run);
  };
}

void LeagueMaintenance(vrl::Door& d, game::Tournament& t, const LeagueRun& run) {
  if (!run.config) return;
  const LeagueConfig& league = *run.config;
  const Month current = TournamentMonth(t);
  const Month last = Previous(current);
  const vrl::DateParts today = vrl::ParseDate(d.clock.Date());
  UnderLeagueLock(d, "LeagueMaintenance", [&] {
    CloseMonthIfDue(d.files, league, current);
    ImportContext context;
    context.year = today.year;
    context.month = today.month;
    context.day = today.day;
    context.currentDigest = OwnHandsDigest(d, league);
    // Last month's decks as this board dealt them; shuffled again only when no run of
    // last month kept their digest.
    const std::map<int, Digest> dealt = DealtDigests(d.files);
    const auto kept = dealt.find(last.year * 100 + last.month);
    context.lastMonthDigest =
        kept != dealt.end()
            ? kept->second
            : HandsDigest(league, LeagueHandsFile(league, last.year, last.month, DaysIn(last)));
    KeepDealtDigest(d.files, current, context.currentDigest, dealt);
    const ImportReport report = ImportInbound(d.files, league, context, Stamp(d));
    const int lastKey = last.year * 100 + last.month;
    if (std::find(report.monthsChanged.begin(), report.monthsChanged.end(), lastKey) !=
        report.monthsChanged.end()) {
      KeepChampion(d.files, league, last);  // a late packet of the month just closed
    }
    SendLocked(d, league, current);
    WriteLeagueBulletins(d, league, current);
  });
}

void SendPacket(vrl::Door& d, game::Tournament& t, const LeagueRun& run) {
  if (!run.config) return;
  const Month m = TournamentMonth(t);
  UnderLeagueLock(d, "SendPacket", [&] {
    SendLocked(d, *run.config, m);
    WriteLeagueBulletins(d, *run.config, m);
  });
}

void LeagueStandingsScreen(vrl::Door& d, const game::Tournament& t, const LeagueRun& run) {
  d.LastProcedure = "LeagueStandings";
  if (!run.config) return;
  const LeagueConfig& league = *run.config;
  const LeagueMonth month =
      vrl::FileOp(d, [&] { return RankMonth(d.files, league, TournamentMonth(t)); });
  const LeagueChampion last = Fitted(d, vrl::FileOp(d, [&] { return ReadChampion(d.files); }));
  vrl::ShowScreen(d, slb::kStandingsFrame, true);

  const std::string champion = ChampionText(d, last);
  SayAt(d, 3, game::RoundHalfEven(40.0 - static_cast<double>(champion.size()) / 2.0), 14,
        "Last Months League Champion ");
  Say(d, 12, "is ");
  if (last.name.empty()) {
    Say(d, 11, "Nobody Yet");
  } else {
    Say(d, 11, last.name);
    Say(d, 12, " of ");
    Say(d, 11, last.boardName);
    Say(d, 12, " with ");
    Say(d, 11, Score(d, last.total));
  }
  const std::string title = league.leagueName + ": " + std::to_string(league.members.size()) +
                            " boards, " + std::to_string(month.standings.size()) + " players";
  SayAt(d, 5, game::RoundHalfEven(40.0 - static_cast<double>(title.size()) / 2.0), 14, title);

  const size_t n = month.standings.size();
  int onPage = 0;
  for (size_t i = 1; i <= n; ++i) {
    ++onPage;
    const LineParts p = Parts(d, static_cast<int>(i), month.standings[i - 1]);
    SayAt(d, 9 + onPage, 2, 15, p.rank);
    Say(d, 14, p.name);
    Say(d, 11, p.board);
    Say(d, 15, p.month + p.bonus + p.total);
    Say(d, 14, p.won + p.days);
    if (i % kStandingsRows == 0 && i != n) {
      vrl::ShowScreen(d, slb::kMorePrompt, false);
      vrl::GetKey(d, 1);
      if (vrl::FoldUpper(d.KeyIn) == "A") return;
      SayAt(d, 23, 26, -1, std::string(28, ' '));
      d.OutLine.clear();
      vrl::PrintColor(d, -1, 0);
      vrl::ClearLine(d, 10, 1, 21);
      onPage = 0;
    }
  }
  PressAnyKey(d);
}

void LeagueChampionsScreen(vrl::Door& d, const game::Tournament& t, const LeagueRun& run) {
  d.LastProcedure = "LeagueChampions";
  if (!run.config) return;
  const Month m = TournamentMonth(t);
  const LeagueMonth month = vrl::FileOp(d, [&] { return RankMonth(d.files, *run.config, m); });
  vrl::ShowScreen(d, slb::kChampionsFrame, true);
  const int days = m.month >= 1 && m.month <= 12 ? DaysIn(m) : 31;
  for (int day = 1; day <= days; ++day) {
    const int row = 4 + (day + 1) / 2;
    const int col = day % 2 == 1 ? 2 : 42;
    const DayChampion& c = month.champions[static_cast<size_t>(day)];
    SayAt(d, row, col, 15, Right(std::to_string(day), 2) + "  ");
    Say(d, 11, Left(c.name, 16));
    Say(d, 3, Left(c.boardName, 9));
    Say(d, 12, Right(c.score > Currency() ? Score(d, c.score) : "", 9));
  }
  PressAnyKey(d);
}

LeagueBulletins BuildLeagueBulletins(vrl::Door& d, const LeagueConfig& league,
                                     const LeagueMonth& month, const LeagueChampion& last) {
  const std::string esc = "\x1b";
  const std::string yellow = esc + "[1;33m", white = esc + "[1;37m", red = esc + "[1;31m",
                    cyan = esc + "[1;36m", magenta = esc + "[0;35m";
  LeagueBulletins b;
  auto line = [&](const std::string& ansi, const std::string& plain) {
    b.ansi += ansi + "\r\n";
    b.plain += plain + "\r\n";
  };
  const std::string title = "* Court Walls League: " + league.leagueName + " *";
  const std::string pad(static_cast<size_t>(std::max(0, 40 - static_cast<int>(title.size()) / 2)),
                        ' ');
  line(esc + "[2J", "\x0C");
  line(pad + yellow + title, pad + title);
  line(magenta + std::string(79, '\xDF'), std::string(79, '\xDF'));
  const std::string champion = ChampionText(d, Fitted(d, last));
  const std::string cpad(
      static_cast<size_t>(std::max(0, 40 - static_cast<int>(champion.size()) / 2)), ' ');
  line(cpad + yellow + champion.substr(0, 28) + red + champion.substr(28, 3) + cyan +
           champion.substr(31),
       cpad + champion);
  line(magenta + std::string(79, '\xCD'), std::string(79, '\xCD'));
  const std::string h1 =
      " Rank  Player            Board          Monthly   League      Total Hands   Days";
  const std::string h2 =
      "  ##   Name                               Score    Bonus      Score   Won Played";
  line(white + h1, h1);
  line(white + h2, h2);
  line(magenta + std::string(79, '\xCD'), std::string(79, '\xCD'));
  const size_t n = std::min<size_t>(month.standings.size(), kBulletinPlaces);
  for (size_t i = 0; i < n; ++i) {
    const LineParts p = Parts(d, static_cast<int>(i + 1), month.standings[i]);
    line(" " + white + p.rank + yellow + p.name + cyan + p.board + white + p.month + p.bonus +
             p.total + yellow + p.won + p.days,
         " " + p.rank + p.name + p.board + p.month + p.bonus + p.total + p.won + p.days);
  }
  line(magenta + std::string(79, '\xDF'), std::string(79, '\xDF'));
  b.ansi += esc + "[0m";
  return b;
}

int MakeKeyCommand(const platform::Files& files, std::ostream& out) {
  try {
    const std::string publicKey = WriteKeyFile(files, kKeyFile);
    out << "A new signing key pair for this board is made.\n"
        << "The secret key is in " << kKeyFile << " (readable by you only): keep it to yourself\n"
        << "and name it in " << kLeagueFile << " with the line\n"
        << "    secret_key_file = " << kKeyFile << "\n"
        << "Send this board's public key to every member of the league, for its member line:\n"
        << "    " << publicKey << "\n";
  } catch (const platform::RunError& e) {
    out << "crtwalls: no key pair made: " << e.what() << "\n"
        << "(an existing " << kKeyFile << " is never written over)\n";
    return 1;
  }
  return 0;
}

}  // namespace league
