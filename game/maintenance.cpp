#include "game/maintenance.h"

#include <cstring>
#include <memory>
#include <optional>
#include <tuple>

#include "game/record_io.h"
#include "game/shuffle.h"
#include "platform/errors.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace game {

namespace {

using platform::RecordFile;

// While it lives, a lost caller, a hang-up or a termination request is only noted: the run
// goes on to the end of the maintenance, so no node ever leaves the files half done.
// Finish() then ends the run as the loss would have ended it at once.
class DeferredEnd {
 public:
  // Starts deferring: the door's closing flag makes CheckCarrier only note a loss.
  explicit DeferredEnd(vrl::Door& d) : d_(d), closing_(d.Closing), local_(d.LocalMode) {
    d.Closing = true;
  }
  // Stops deferring on every way out (a run ended by the maintenance itself included).
  ~DeferredEnd() { d_.Closing = closing_; }
  DeferredEnd(const DeferredEnd&) = delete;
  DeferredEnd& operator=(const DeferredEnd&) = delete;

  // Stops deferring and ends the run when a loss was noted meanwhile: the line is given
  // back to the remote side (noting a loss made the run local), so the carrier check finds
  // the loss, or the hang-up request, again and acts on it.
  void Finish() {
    d_.Closing = closing_;
    d_.LocalMode = local_;
    vrl::CheckCarrier(d_);
  }

 private:
  vrl::Door& d_;
  bool closing_;
  bool local_;
};

// What is due at this start, as the files stand.
struct Pending {
  bool firstRun = false;       // no champions record: the tournament is not set up
  bool championsLost = false;  // the champions file holds no whole record, the player file does
  bool newMonth = false;       // the champions record belongs to another month
  bool newDay = false;         // the day maintenance last ran on another day of the month
  bool handsBad = false;       // the hands file is missing or not this month's decks
  bool closingLeft = false;    // a closing month's file is left behind

  // True when any work is due.
  bool Any() const {
    return firstRun || championsLost || newMonth || newDay || handsBad || closingLeft;
  }
};

// The number of a day as two digits.
std::string TwoDigits(int day) {
  return (day < 10 ? "0" : "") + std::to_string(day);
}

// Calls the probe, if any, for a step made lasting.
void Reached(const RolloverProbe& afterStep, RolloverStep step) {
  if (afterStep) afterStep(step);
}

// The size of a file, or nothing when it is missing.
std::optional<uint64_t> SizeOf(vrl::Door& d, const std::string& name) {
  return vrl::FileOp(d, [&] { return d.files.Size(name); });
}

// True when a file exists.
bool Present(vrl::Door& d, const std::string& name) {
  return vrl::FileOp(d, [&] { return d.files.Exists(name); });
}

// Deletes a file if it is there (a file another node has open is retried by the trap).
void RemoveIfPresent(vrl::Door& d, const std::string& name) {
  vrl::FileOp(d, [&] {
    if (!d.files.Exists(name)) return;
    try {
      d.files.Remove(name);
    } catch (const platform::RunError& e) {
      if (e.number() != platform::kFileNotFound) throw;  // gone meanwhile is as good
    }
  });
  d.RetryCount = 0;
}

// Replaces a whole file atomically: no reader and no kill ever leaves half of it.
void ReplaceFile(vrl::Door& d, const std::string& name, const platform::Bytes& bytes) {
  vrl::FileOp(d, [&] { d.files.ReplaceWhole(name, bytes); });
  d.RetryCount = 0;
}

// Every whole record of a record file, as stored, one after another, read in one pass (a
// missing file has none; a last record cut short is left out).
platform::Bytes ReadWholeRecords(vrl::Door& d, const std::string& name, size_t size,
                                 platform::Lock lock) {
  platform::Bytes bytes = vrl::FileOp(d, [&] {
    try {
      return d.files.ReadAll(name, lock);
    } catch (const platform::RunError& e) {
      if (e.number() != platform::kFileNotFound) throw;
      return platform::Bytes();
    }
  });
  d.RetryCount = 0;
  bytes.resize(bytes.size() / size * size);
  return bytes;
}

// Looks at the files: what this start has to do. Leaves the champions record read in
// t.Champions.
Pending Survey(vrl::Door& d, Tournament& t, const std::string& today) {
  Pending p;
  const std::optional<uint64_t> championsSize = SizeOf(d, ChampionsFile(d));
  if (!championsSize || *championsSize < ChampionsRecord::kSize) {
    // A champions file that is there but damaged must not cost the month's player records.
    const std::optional<uint64_t> playersSize = SizeOf(d, PlayerFile(d));
    p.championsLost = championsSize && playersSize && *playersSize >= PlayerRecord::kSize;
    p.firstRun = !p.championsLost;
    return p;
  }
  t.Champions = ReadChampions(d);
  p.newMonth = IsNewMonth(t.Champions, today);
  p.newDay = t.Champions.LastUpdateDay != t.TodayDay;
  // A month being closed gets new decks anyway.
  p.handsBad = !p.newMonth && !HandsFileSound(d);
  p.closingLeft = Present(d, ClosingPlayerFile(d));
  return p;
}

// Tries to take the maintenance lock: the lock file held open with an exclusive lock.
// Empty when another node holds it.
std::unique_ptr<RecordFile> TryMaintenanceLock(vrl::Door& d) {
  const size_t lineSize = std::strlen(kLockLine);
  return vrl::FileOp(d, [&]() -> std::unique_ptr<RecordFile> {
    std::unique_ptr<RecordFile> file;
    try {
      file = std::make_unique<RecordFile>(d.files, LockFile(d), lineSize,
                                          RecordFile::Mode::kReadWrite, platform::Lock::kExclusive);
    } catch (const platform::RunError& e) {
      if (e.number() == platform::kPermissionDenied) return nullptr;
      throw;
    }
    if (file->Count() == 0) {
      const auto* line = reinterpret_cast<const uint8_t*>(kLockLine);
      file->Write(1, std::span<const uint8_t>(line, lineSize));
    }
    return file;
  });
}

// Takes the maintenance lock, waiting one second at a time while another node maintains;
// after 15 waits the run ends with exit reason 99. A caller who goes meanwhile (or a
// hang-up or termination request) ends the run at once: nothing has been done yet.
std::unique_ptr<RecordFile> TakeMaintenanceLock(vrl::Door& d, DeferredEnd& deferred) {
  std::unique_ptr<RecordFile> lock = TryMaintenanceLock(d);
  for (int count = 1; !lock; ++count) {
    if (vrl::CallerGone(d)) deferred.Finish();
    vrl::TimeDelay(d, 1, false);
    if (vrl::CallerGone(d)) deferred.Finish();
    if (count == kLockWaits) {
      d.ExitReason = vrl::kMaintenanceLock;
      vrl::EndRun(d);
    }
    lock = TryMaintenanceLock(d);
  }
  return lock;
}

// Where this month's decks draw from when a league sets it (empty: the system's generator).
DrawSource DeckStart(vrl::Door& d, const Tournament& t) {
  return t.hooks.deckDraws ? t.hooks.deckDraws(d) : DrawSource{};
}

// Shows the please-wait screen and builds the month's decks.
void RebuildHands(vrl::Door& d, const Tournament& t) {
  vrl::ShowScreen(d, slb::kPleaseWait, true);
  ShuffleMonth(d, DeckStart(d, t));
}

// The player records held in bytes read from a player file.
std::vector<PlayerRecord> DecodePlayers(const platform::Bytes& stored) {
  std::vector<PlayerRecord> players;
  players.reserve(stored.size() / PlayerRecord::kSize);
  for (size_t at = 0; at + PlayerRecord::kSize <= stored.size(); at += PlayerRecord::kSize) {
    players.push_back(
        DecodePlayer(std::span<const uint8_t>(stored).subspan(at, PlayerRecord::kSize)));
  }
  return players;
}

// The first run: no player records, new decks, then the fresh champions record, written
// last so that a run stopped before it starts the setting-up again.
void FirstRun(vrl::Door& d, Tournament& t) {
  RemoveIfPresent(d, PlayerFile(d));
  RemoveIfPresent(d, ClosingPlayerFile(d));
  RebuildHands(d, t);
  t.Champions = NewChampionsRecord(d);
  ReplaceFile(d, ChampionsFile(d), Encode(t.Champions));
}

// Closes the month the champions record belongs to. The old month's player records are
// only moved aside, never changed, every step can be done again, and the champions record
// naming the new month is written last, so a run stopped anywhere is completed by the next
// start.
void Rollover(vrl::Door& d, Tournament& t, const std::string& today,
              const RolloverProbe& afterStep) {
  vrl::ShowScreen(d, slb::kPleaseWait, true);

  // The player file is moved aside once; a later start finds the month there.
  platform::Bytes stored;
  if (Present(d, ClosingPlayerFile(d))) {
    stored = ReadWholeRecords(d, ClosingPlayerFile(d), PlayerRecord::kSize, d.SharedLock());
  } else {
    stored = ReadWholeRecords(d, PlayerFile(d), PlayerRecord::kSize, d.ExclusiveLock());
    ReplaceFile(d, ClosingPlayerFile(d), stored);
    Reached(afterStep, RolloverStep::kPlayersCopied);
    RemoveIfPresent(d, PlayerFile(d));
  }
  Reached(afterStep, RolloverStep::kPlayersMovedAside);

  const std::vector<PlayerRecord> players = DecodePlayers(stored);
  const MonthClose closed = CloseMonth(t.Champions, players, today);

  platform::Bytes results;
  results.reserve(closed.results.size() * ResultRecord::kSize);
  for (const ResultRecord& r : closed.results) {
    const platform::Bytes bytes = Encode(r);
    results.insert(results.end(), bytes.begin(), bytes.end());
  }
  ReplaceFile(d, ResultsFile(d), results);
  Reached(afterStep, RolloverStep::kResultsWritten);

  ShuffleMonth(d, DeckStart(d, t));
  Reached(afterStep, RolloverStep::kHandsShuffled);

  // A record saved meanwhile by a caller of the closing month made a player file again;
  // it belongs to the closed month and must not start the new one.
  RemoveIfPresent(d, PlayerFile(d));
  Reached(afterStep, RolloverStep::kLateSavesDiscarded);

  ReplaceFile(d, ChampionsFile(d), Encode(closed.champions));
  t.Champions = closed.champions;
  Reached(afterStep, RolloverStep::kCommitted);

  RemoveIfPresent(d, ClosingPlayerFile(d));
  Reached(afterStep, RolloverStep::kClosingFileRemoved);
}

// The month and year as a report names them ("06-2026").
std::string MonthText(const vrl::DateParts& month) {
  return TwoDigits(month.month) + "-" + std::to_string(month.year);
}

// The visit dates a repair did not take, for its report: the first few, and how many more.
std::string UnusableText(const std::vector<std::string>& unusable) {
  constexpr size_t kShown = 10;
  std::string text;
  for (size_t i = 0; i < unusable.size() && i < kShown; ++i) {
    text += (i == 0 ? "" : ", ") + unusable[i];
  }
  if (unusable.size() > kShown)
    text += " and " + std::to_string(unusable.size() - kShown) + " more";
  return text;
}

// A champions file without a whole record beside a player file with records: the champions
// record is built again from the player records, so the month they belong to goes on (or is
// closed) as if the file had never been damaged, and the error file says so. Visit dates
// after today or unreadable are not taken; with none usable the players belong to the
// current month, and without any dated record the tournament is set up afresh.
void RepairChampions(vrl::Door& d, Tournament& t, const std::string& today) {
  const uint64_t size = SizeOf(d, ChampionsFile(d)).value_or(0);
  const std::vector<PlayerRecord> players =
      DecodePlayers(ReadWholeRecords(d, PlayerFile(d), PlayerRecord::kSize, d.ExclusiveLock()));
  std::vector<std::string> unusable;
  const std::optional<vrl::DateParts> dated = PlayersMonth(players, today, &unusable);
  if (!dated && unusable.empty()) {
    FirstRun(d, t);  // no record was ever dated: there is no month to keep
    return;
  }
  const vrl::DateParts month = dated.value_or(vrl::ParseDate(today));
  ChampionsRecord c = NewChampionsRecord(d);
  c.LastMonthDate = TwoDigits(month.month) + "-01-" + std::to_string(month.year);
  SetDayChampions(c, players);
  ReplaceFile(d, ChampionsFile(d), Encode(c));
  t.Champions = c;
  const bool current = !IsNewMonth(c, today);
  d.LastProcedure = "DayMaintenance";  // the helpers called meanwhile named themselves
  vrl::ReportInErrorFile(
      d, platform::kBadData,
      "champions file " + ChampionsFile(d) + " held no whole record (" + std::to_string(size) +
          " bytes); its record was built again from " + std::to_string(players.size()) +
          " player records of " + MonthText(month) +
          (current ? ", which go on" : ", which are closed now as a finished month") +
          (unusable.empty() ? ""
                            : "; visit dates after today or unreadable were not taken: " +
                                  UnusableText(unusable)));
}

// Notes today as the day of the last maintenance, in one locked read and write.
void NoteNewDay(vrl::Door& d, Tournament& t) {
  const int16_t today = static_cast<int16_t>(t.TodayDay);
  t.Champions =
      WithRecordFile(d, ChampionsFile(d), ChampionsRecord::kSize, RecordFile::Mode::kReadWrite,
                     d.ExclusiveLock(), [&](RecordFile& file) {
                       ChampionsRecord champions = DecodeChampions(file.Read(1));
                       champions.LastUpdateDay = today;
                       file.Write(1, Encode(champions));
                       return champions;
                     });
}

// Removes the temporary files that writers killed half way left beside the data files
// and the bulletins; a writer still at work holds its file's lock and keeps it.
void RemoveLeftovers(vrl::Door& d) {
  vrl::FileOp(d, [&] {
    d.files.RemoveLeftovers(d.FileBase);
    for (const std::string* bulletin : {&d.AnsiBulletinPath, &d.PlainBulletinPath}) {
      if (!bulletin->empty()) d.files.RemoveLeftovers(*bulletin);
    }
  });
  d.RetryCount = 0;
}

// Does what is still due, looking at the files again: another node may have done it, or
// a node stopped half way may have left it.
void Maintain(vrl::Door& d, Tournament& t, const std::string& today,
              const RolloverProbe& afterStep) {
  RemoveLeftovers(d);
  const Pending p = Survey(d, t, today);
  if (p.championsLost) {
    RepairChampions(d, t, today);
    // The rebuilt record now says what is due: the month's closing, new decks, nothing.
    Maintain(d, t, today, afterStep);
    return;
  }
  if (p.firstRun) {
    FirstRun(d, t);
    return;
  }
  if (p.newMonth) {
    Rollover(d, t, today, afterStep);
    return;
  }
  // The month was closed, only its leftover was not removed.
  if (p.closingLeft) RemoveIfPresent(d, ClosingPlayerFile(d));
  if (p.handsBad) RebuildHands(d, t);
  if (p.newDay) NoteNewDay(d, t);
}

}  // namespace

std::optional<vrl::DateParts> PlayersMonth(const std::vector<PlayerRecord>& players,
                                           const std::string& today,
                                           std::vector<std::string>* unusable) {
  const vrl::DateParts now = vrl::ParseDate(today);
  std::optional<vrl::DateParts> latest;
  for (const PlayerRecord& p : players) {
    if (TrimBlanks(p.LastVisitDate).empty()) continue;  // never visited
    const vrl::DateParts visit = vrl::ParseDate(p.LastVisitDate);
    const bool readable = visit.month >= 1 && visit.month <= 12 && visit.year >= 1 &&
                          visit.day >= 1 && visit.day <= vrl::MonthLength(visit.month, visit.year);
    // A clock that once ran ahead, or a damaged date, must not close the month early.
    if (!readable ||
        std::tie(visit.year, visit.month, visit.day) > std::tie(now.year, now.month, now.day)) {
      if (unusable) unusable->push_back(TrimBlanks(p.Name) + " " + p.LastVisitDate);
      continue;
    }
    if (!latest || std::tie(visit.year, visit.month, visit.day) >
                       std::tie(latest->year, latest->month, latest->day)) {
      latest = visit;
    }
  }
  if (latest) latest->day = 1;
  return latest;
}

void SetDayChampions(ChampionsRecord& c, const std::vector<PlayerRecord>& players) {
  for (int day = 1; day < kDaySlots; ++day) {
    c.DayChampRecord[day] = 0;
    c.DayChampName[day] = FixedText(kNobodyYet, ChampionsRecord::kNameWidth);
    c.DayChampScore[day] = Currency();
    RecomputeDayChampion(c, day, players);
  }
}

bool HandsFileSound(vrl::Door& d) {
  const int days = vrl::DaysInMonth(d);
  const std::optional<uint64_t> size = vrl::FileOp(d, [&] { return d.files.Size(HandsFile(d)); });
  if (!size || *size != static_cast<uint64_t>(days) * HandsRecord::kSize) return false;
  return WithRecordFile(d, HandsFile(d), HandsRecord::kSize, RecordFile::Mode::kRead,
                        d.SharedLock(), [&](RecordFile& file) {
                          if (file.Count() != days) return false;
                          for (int day = 1; day <= days; ++day) {
                            if (!IsSoundDay(DecodeHands(file.Read(day)))) return false;
                          }
                          return true;
                        });
}

void DayMaintenance(vrl::Door& d, Tournament& t, const RolloverProbe& afterStep) {
  d.LastProcedure = "DayMaintenance";
  const std::string today = d.clock.Date();
  t.TodayDay = vrl::ParseDate(today).day;
  t.PlayDay = t.TodayDay;

  // The month's decks are for the door's user only, even in a file made before they were.
  d.files.Restrict(HandsFile(d), 0700);
  DeferredEnd deferred(d);
  if (Survey(d, t, today).Any()) {
    // One node at a time; the kernel lets go of a node that dies meanwhile.
    std::unique_ptr<RecordFile> lock;
    if (d.MultiNode) lock = TakeMaintenanceLock(d, deferred);
    Maintain(d, t, today, afterStep);
  }
  deferred.Finish();
}

}  // namespace game
