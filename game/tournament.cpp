#include "game/tournament.h"

#include <optional>

#include "game/record_io.h"
#include "platform/errors.h"
#include "records/month_close.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/helpers.h"

namespace game {

namespace {

using platform::RecordFile;

// A player record found in the player file.
struct FoundPlayer {
  int number = 0;
  PlayerRecord record;
};

// The first record of the open player file whose name has `key`.
std::optional<FoundPlayer> SearchPlayer(const RecordFile& file, const std::string& key) {
  const int64_t count = file.Count();
  for (int64_t n = 1; n <= count; ++n) {
    PlayerRecord record = DecodePlayer(file.Read(n));
    if (!IsVacant(record) && NameKey(record.Name) == key)
      return FoundPlayer{static_cast<int>(n), std::move(record)};
  }
  return std::nullopt;
}

// The bookkeeping of the first visit of a day.
void CountFirstVisit(PlayerRecord& record, int day, const std::string& today) {
  ++record.DaysPlayed;
  record.LastVisitDate = FixedText(today, PlayerRecord::kDateWidth);
  record.DayOpened[day] = -1;
  record.PastDaysToday = 0;
}

// The outcome of a new player's first open of a day.
struct NewPlayerVisit {
  FoundPlayer player;
  bool firstVisit = false;
};

// Under the player file's exclusive lock: takes the caller's record if another run stored it
// meanwhile, else `fresh`; counts a first visit of `day` and writes the record, appending it
// when it has no number yet.
NewPlayerVisit SearchOrAppend(RecordFile& file, const std::string& key, const PlayerRecord& fresh,
                              int day, const std::string& today) {
  NewPlayerVisit visit{FoundPlayer{0, fresh}, false};
  if (std::optional<FoundPlayer> found = SearchPlayer(file, key)) visit.player = *found;
  visit.firstVisit = visit.player.record.DayOpened[day] != -1;
  if (visit.firstVisit) {
    CountFirstVisit(visit.player.record, day, today);
    if (visit.player.number == 0) visit.player.number = static_cast<int>(file.Count()) + 1;
    file.Write(visit.player.number, Encode(visit.player.record));
  }
  return visit;
}

// Enters the caller's scores on leaving a hand of PlayDay into the champions record; true
// when anything changed.
bool ApplyLeftHand(ChampionsRecord& c, const Tournament& t, const std::string& today) {
  const int day = t.PlayDay;
  const Currency score = t.Player.DayScore[day];
  const Currency best = c.DayChampScore[day];
  bool changed = false;
  if (!FitsDayChampRecord(t.PlayerRecordNumber)) {
    // The entry cannot name this record: storing a cut number would hand the day (and its
    // bonus) to another player, so the day stays as it is.
  } else if (score > best) {
    c.DayChampRecord[day] = static_cast<int16_t>(t.PlayerRecordNumber);
    c.DayChampName[day] = t.Player.Name;
    c.DayChampScore[day] = score;
    changed = true;
  } else if (score == best && best > Currency() && c.DayChampRecord[day] != t.PlayerRecordNumber) {
    // Another player (or an earlier tie) holds the same best score. The day's own holder
    // leaving with an unchanged score keeps it, and a day nobody has scored on stays so.
    c.DayChampRecord[day] = 0;
    c.DayChampName[day] = FixedText(kPlayersTied, ChampionsRecord::kNameWidth);
    changed = true;
  }
  if (t.Player.MonthScore > c.AllTimeScore) {
    c.AllTimeName = t.Player.Name;
    c.AllTimeScore = t.Player.MonthScore;
    c.AllTimeDate = FixedText(today, ChampionsRecord::kDateWidth);
    changed = true;
  }
  return changed;
}

// Refuses a day outside the month's day arrays.
void CheckDay(int day) {
  if (day < 1 || day >= kDaySlots) {
    throw platform::RunError(platform::kBadData, "no day " + std::to_string(day) + " in a month");
  }
}

}  // namespace

void FindPlayer(vrl::Door& d, Tournament& t) {
  const std::string key = NameKey(d.UserName);
  std::optional<FoundPlayer> found =
      WithRecordFile(d, PlayerFile(d), PlayerRecord::kSize, RecordFile::Mode::kRead, d.SharedLock(),
                     [&](RecordFile& file) { return SearchPlayer(file, key); });
  if (found) {
    t.PlayerRecordNumber = found->number;
    t.Player = std::move(found->record);
  } else {
    t.PlayerRecordNumber = 0;
    t.Player = NewPlayerRecord(d.UserName, t.HandsPerDay);
  }
}

void OpenPlayDay(vrl::Door& d, Tournament& t) {
  const int day = t.PlayDay;
  CheckDay(day);
  const std::string today = d.clock.Date();
  bool firstVisit;
  if (t.PlayerRecordNumber < 1) {
    // A new player: searched again and appended under the exclusive lock, so two nodes never
    // take the same record number.
    const std::string key = NameKey(d.UserName);
    NewPlayerVisit visit = WithRecordFile(
        d, PlayerFile(d), PlayerRecord::kSize, RecordFile::Mode::kReadWrite, d.ExclusiveLock(),
        [&](RecordFile& file) { return SearchOrAppend(file, key, t.Player, day, today); });
    t.PlayerRecordNumber = visit.player.number;
    t.Player = std::move(visit.player.record);
    firstVisit = visit.firstVisit;
  } else {
    firstVisit = t.Player.DayOpened[day] != -1;
    if (firstVisit) {
      CountFirstVisit(t.Player, day, today);
      SavePlayer(d, t);
    }
  }

  if (firstVisit) {
    t.MayPlay = true;
  } else {
    // A new calendar date starts a new count of other days opened, also when the day was
    // opened earlier (from the calendar, as a day ahead) and still has hands left.
    if (t.Player.LastVisitDate != FixedText(today, PlayerRecord::kDateWidth)) {
      t.Player.PastDaysToday = 0;
      t.Player.LastVisitDate = FixedText(today, PlayerRecord::kDateWidth);
    }
    t.MayPlay = t.Player.HandsPlayed[day] < t.Player.HandsAllowed[day];
  }

  const int monthDays = vrl::DaysInMonth(d);
  t.DaysMissed = 0;
  t.DaysAhead = 0;
  for (int dd = 1; dd <= monthDays && dd < kDaySlots; ++dd) {
    if (t.Player.DayOpened[dd] == -1) continue;
    if (dd <= t.TodayDay) {
      ++t.DaysMissed;
    } else {
      ++t.DaysAhead;
    }
  }
  t.BonusSoFar = ChampionBonus(t.Champions, t.PlayerRecordNumber);
}

void SavePlayer(vrl::Door& d, Tournament& t) {
  if (t.PlayerRecordNumber < 1) return;
  const platform::Bytes bytes = Encode(t.Player);
  WithRecordFile(d, PlayerFile(d), PlayerRecord::kSize, RecordFile::Mode::kReadWrite,
                 d.SharedLock(),
                 [&](RecordFile& file) { file.Write(t.PlayerRecordNumber, bytes); });
}

void UpdateDayChampion(vrl::Door& d, Tournament& t) {
  CheckDay(t.PlayDay);
  const std::string today = d.clock.Date();
  // What the locked read found: the record (updated), or why nothing was written.
  struct Update {
    std::optional<ChampionsRecord> champions;
    uint64_t size = 0;       // the file's size when it held no whole record
    bool monthOver = false;  // the record belongs to a month after the run's
  };
  // A missing file is not made here: only the maintenance sets a champions file up.
  const Update update =
      !vrl::FileOp(d, [&] { return d.files.Exists(ChampionsFile(d)); })
          ? Update{}
          : WithRecordFile(d, ChampionsFile(d), ChampionsRecord::kSize,
                           RecordFile::Mode::kReadWrite, d.ExclusiveLock(), [&](RecordFile& file) {
                             // The exclusive lock, held from the read to the write, makes the
                             // comparison and the update one step for all nodes.
                             Update u;
                             if (file.Count() < 1) {
                               u.size = d.files.Size(ChampionsFile(d)).value_or(0);
                               return u;
                             }
                             ChampionsRecord champions = DecodeChampions(file.Read(1));
                             if (MonthClosed(t, champions)) {
                               u.monthOver = true;
                               return u;
                             }
                             if (ApplyLeftHand(champions, t, today)) {
                               file.Write(1, Encode(champions));
                             }
                             u.champions = champions;
                             return u;
                           });
  t.ChampionDue = false;
  if (update.champions) {
    t.Champions = *update.champions;
  } else if (update.monthOver) {
    vrl::NoteInLog(d, "Day " + std::to_string(t.PlayDay) +
                          "'s champion left out: another node closed the month meanwhile");
  } else {
    // Written whole, the record would name no month, and the next start would close the
    // month; the maintenance's repair builds it again from the player records instead.
    d.LastProcedure = "UpdateDayChampion";
    vrl::ReportInErrorFile(d, platform::kBadData,
                           "champions file " + ChampionsFile(d) + " holds no whole record (" +
                               std::to_string(update.size) + " bytes); day " +
                               std::to_string(t.PlayDay) +
                               "'s champion was not written, the next start repairs the file");
  }
}

bool MonthClosed(const Tournament& t, const ChampionsRecord& stored) {
  const DateParts run = ParseDate(t.Champions.LastMonthDate);
  if (run.month < 1 || run.month > 12) return false;  // the run never learned its month
  return IsNewMonth(stored, t.Champions.LastMonthDate);
}

bool MonthClosedSinceStart(vrl::Door& d, const Tournament& t) {
  const std::optional<ChampionsRecord> stored =
      WithRecordFile(d, ChampionsFile(d), ChampionsRecord::kSize, RecordFile::Mode::kRead,
                     d.SharedLock(), [](RecordFile& file) -> std::optional<ChampionsRecord> {
                       if (file.Count() < 1) return std::nullopt;
                       return DecodeChampions(file.Read(1));
                     });
  return stored && MonthClosed(t, *stored);
}

void UpdateDayChampionIfDue(vrl::Door& d, Tournament& t) {
  if (t.ChampionDue && t.PlayerRecordNumber >= 1) UpdateDayChampion(d, t);
}

ChampionsRecord NewChampionsRecord(vrl::Door& d) {
  return NewChampionsRecord(d.clock.Date());
}

ChampionsRecord ReadChampions(vrl::Door& d) {
  return WithRecordFile(d, ChampionsFile(d), ChampionsRecord::kSize, RecordFile::Mode::kRead,
                        d.SharedLock(),
                        [](RecordFile& file) { return DecodeChampions(file.Read(1)); });
}

void WriteChampions(vrl::Door& d, const ChampionsRecord& champions) {
  const platform::Bytes bytes = Encode(champions);
  WithRecordFile(d, ChampionsFile(d), ChampionsRecord::kSize, RecordFile::Mode::kReadWrite,
                 d.ExclusiveLock(), [&](RecordFile& file) { file.Write(1, bytes); });
}

}  // namespace game
