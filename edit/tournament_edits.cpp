#include "edit/tournament_edits.h"

#include <memory>

#include "platform/errors.h"
#include "records/bulletins.h"
#include "records/month_close.h"
#include "records/text.h"
#include "records/tournament_data.h"

namespace edit {

namespace {

using game::ChampionsRecord;
using game::PlayerRecord;
using platform::Lock;
using platform::RecordFile;

// Every whole record of a record file read under a shared lock (a missing file has none);
// a size that is not a whole number of records is noted as a problem.
std::vector<platform::Bytes> ReadRecords(const platform::Files& files, const std::string& name,
                                         size_t size, std::vector<FileProblem>& problems) {
  std::vector<platform::Bytes> records;
  RecordFile file(files, name, size, RecordFile::Mode::kRead, Lock::kShared);
  const std::optional<uint64_t> bytes = files.Size(name);
  if (bytes && *bytes % size != 0) {
    problems.push_back(FileProblem{name, *bytes,
                                   "not a whole number of " + std::to_string(size) +
                                       "-byte records; the last " + std::to_string(*bytes % size) +
                                       " bytes are left out"});
  }
  const int64_t count = file.Count();
  for (int64_t n = 1; n <= count; ++n) records.push_back(file.Read(n));
  file.Close();
  return records;
}

// The result of an edit that wrote nothing.
EditResult Not(Outcome outcome, std::string message) {
  return EditResult{outcome, std::move(message)};
}

// Opens a record file for writing under its exclusive lock; nullptr when a node holds it.
std::unique_ptr<RecordFile> OpenExclusive(const platform::Files& files, const std::string& name,
                                          size_t size) {
  try {
    return std::make_unique<RecordFile>(files, name, size, RecordFile::Mode::kReadWrite,
                                        Lock::kExclusive);
  } catch (const platform::RunError& e) {
    if (e.number() == platform::kPermissionDenied) return nullptr;
    throw;
  }
}

// The maintenance lock held for the length of an edit, so no node starts maintaining the
// files meanwhile; refused while a node maintains them, while a month's closing is
// unfinished, and when the files still belong to a month that has ended.
class MaintenanceGuard {
 public:
  // Takes the lock; `refusal` tells why it could not be taken.
  explicit MaintenanceGuard(const EditContext& c) {
    const std::string lockName = DataFile(game::kLockExt);
    if (c.files.Exists(lockName)) {
      lock_ = OpenExclusive(c.files, lockName, 1);
      if (!lock_) {
        refusal_ = "A node is doing the day's maintenance; try again in a moment.";
        return;
      }
    }
    if (c.files.Exists(DataFile(game::kClosingExt))) {
      refusal_ = "The closing of last month is unfinished; the next game start completes it.";
      return;
    }
    std::vector<FileProblem> ignored;
    const std::vector<platform::Bytes> champions =
        c.files.Size(DataFile(game::kChampionsExt)).value_or(0) >= ChampionsRecord::kSize
            ? ReadRecords(c.files, DataFile(game::kChampionsExt), ChampionsRecord::kSize, ignored)
            : std::vector<platform::Bytes>();
    if (!champions.empty() && game::IsNewMonth(game::DecodeChampions(champions[0]), c.today)) {
      refusal_ = "The month has ended; the next game start closes it before anything is changed.";
    }
  }
  // Lets the maintenance lock go.
  ~MaintenanceGuard() {
    if (lock_) lock_->Close();
  }
  MaintenanceGuard(const MaintenanceGuard&) = delete;
  MaintenanceGuard& operator=(const MaintenanceGuard&) = delete;

  // Why the edit may not write now, or "" when it may.
  const std::string& refusal() const { return refusal_; }

 private:
  std::unique_ptr<RecordFile> lock_;
  std::string refusal_;
};

// The message of a file held by a node.
std::string Busy(const std::string& name) {
  return "A node is using " + name + "; try again in a moment.";
}

// The warning for an edit of a player who is in the door now or visited today: a node may
// still hold the record in memory and save it over the edit when that caller's run ends.
std::string VisitNote(const PlayerRecord& p, const EditContext& c, const std::string& what) {
  if (c.nodeOf) {
    if (const std::optional<int> node = c.nodeOf(p.Name)) {
      return " The player is in the door now on node " + std::to_string(*node) + ": that run " +
             what + " when it ends.";
    }
  }
  if (p.LastVisitDate != game::FixedText(c.today, PlayerRecord::kDateWidth)) return "";
  return " The player visited today: a node that still has the player on-line " + what +
         " when that run ends.";
}

// Every record of the open player file, in file order.
std::vector<PlayerRecord> AllPlayers(const RecordFile& file) {
  std::vector<PlayerRecord> players;
  const int64_t count = file.Count();
  for (int64_t n = 1; n <= count; ++n) players.push_back(game::DecodePlayer(file.Read(n)));
  return players;
}

// The shape shared by the player edits: the maintenance guard, the player file's exclusive
// lock, the record read again and compared with `shown`, then `change` (which may refuse)
// and, when it asks for them, the champions under their exclusive lock.
template <class Change>
EditResult EditPlayer(const EditContext& c, int number, const platform::Bytes& shown,
                      bool withChampions, Change&& change) {
  const MaintenanceGuard guard(c);
  if (!guard.refusal().empty()) return Not(Outcome::kMaintenance, guard.refusal());
  const std::string playerName = DataFile(game::kPlayerExt);
  if (const uint64_t size = c.files.Size(playerName).value_or(0); size % PlayerRecord::kSize != 0) {
    return Not(Outcome::kRefused, playerName + " is damaged (" + std::to_string(size) +
                                      " bytes); the editor does not write to it.");
  }
  std::unique_ptr<RecordFile> players = OpenExclusive(c.files, playerName, PlayerRecord::kSize);
  if (!players) return Not(Outcome::kBusy, Busy(playerName));
  if (number < 1 || number > players->Count() || players->Read(number) != shown) {
    return Not(Outcome::kChanged, "The record was changed meanwhile; it is shown again.");
  }
  std::unique_ptr<RecordFile> champions;
  std::optional<ChampionsRecord> champ;
  const std::string champName = DataFile(game::kChampionsExt);
  if (withChampions && c.files.Size(champName).value_or(0) >= ChampionsRecord::kSize) {
    champions = OpenExclusive(c.files, champName, ChampionsRecord::kSize);
    if (!champions) return Not(Outcome::kBusy, Busy(champName));
    // Cut short since its size was looked at: a whole record written over it would name no
    // month, so it is left for the game's repair at its next start.
    if (champions->Count() < 1) {
      champions.reset();
    } else {
      champ = game::DecodeChampions(champions->Read(1));
    }
  }
  std::vector<PlayerRecord> all = AllPlayers(*players);
  const platform::Bytes before = champ ? game::Encode(*champ) : platform::Bytes();
  EditResult result = change(all, champ);
  if (result.outcome != Outcome::kDone) return result;
  players->Write(number, game::Encode(all[static_cast<size_t>(number - 1)]));
  if (champions && champ) {
    if (game::Encode(*champ) != before) champions->Write(1, game::Encode(*champ));
    champions->Close();
  }
  players->Close();
  return result;
}

}  // namespace

TournamentView ReadTournament(const platform::Files& files) {
  TournamentView v;
  v.stored = ReadRecords(files, DataFile(game::kPlayerExt), PlayerRecord::kSize, v.problems);
  for (const platform::Bytes& bytes : v.stored) v.players.push_back(game::DecodePlayer(bytes));

  const std::string champName = DataFile(game::kChampionsExt);
  if (const std::optional<uint64_t> size = files.Size(champName)) {
    if (*size < ChampionsRecord::kSize) {
      v.problems.push_back(FileProblem{
          champName, *size,
          "shorter than its " + std::to_string(ChampionsRecord::kSize) + "-byte record"});
    } else {
      std::vector<FileProblem> ignored;  // a longer champions file holds its record whole
      v.storedChampions = ReadRecords(files, champName, ChampionsRecord::kSize, ignored).at(0);
      v.champions = game::DecodeChampions(v.storedChampions);
      v.hasChampions = true;
    }
  }

  const std::string resultsName = DataFile(game::kResultsExt);
  if (files.Exists(resultsName)) {
    v.hasResults = true;
    for (const platform::Bytes& bytes :
         ReadRecords(files, resultsName, game::ResultRecord::kSize, v.problems)) {
      v.results.push_back(game::DecodeResult(bytes));
    }
  }
  return v;
}

std::optional<std::string> NameProblem(const std::string& name) {
  for (unsigned char ch : name) {
    if (ch < 32 || ch == 127) return "A name may not hold control characters.";
  }
  const std::string trimmed = game::TrimBlanks(name);
  if (trimmed.empty()) return "A name needs a character that is not a blank.";
  if (trimmed.size() > PlayerRecord::kNameWidth) return "A name has at most 30 characters.";
  return std::nullopt;
}

EditResult RenamePlayer(const EditContext& c, int number, const platform::Bytes& shown,
                        const std::string& newName) {
  if (const std::optional<std::string> problem = NameProblem(newName)) {
    return Not(Outcome::kRefused, *problem);
  }
  // Stored in capitals, as the game stores every caller's name.
  const std::string stored =
      game::FixedText(game::FoldUpper(game::TrimBlanks(newName)), PlayerRecord::kNameWidth);
  return EditPlayer(c, number, shown, true,
                    [&](std::vector<PlayerRecord>& all, std::optional<ChampionsRecord>& champ) {
                      const std::string key = game::NameKey(stored);
                      for (size_t i = 0; i < all.size(); ++i) {
                        if (static_cast<int>(i + 1) == number || game::IsVacant(all[i])) continue;
                        if (game::NameKey(all[i].Name) == key) {
                          return Not(Outcome::kRefused,
                                     "Record " + std::to_string(i + 1) + " already has that name.");
                        }
                      }
                      PlayerRecord& p = all[static_cast<size_t>(number - 1)];
                      const std::string note = VisitNote(p, c, "writes the old name back");
                      p.Name = stored;
                      if (champ) {
                        for (int day = 1; day < game::kDaySlots; ++day) {
                          if (champ->DayChampRecord[day] == number) {
                            champ->DayChampName[day] =
                                game::FixedText(stored, ChampionsRecord::kNameWidth);
                          }
                        }
                      }
                      return EditResult{Outcome::kDone, "Renamed." + note};
                    });
}

EditResult SetHandsAllowed(const EditContext& c, int number, const platform::Bytes& shown, int day,
                           int allowed) {
  const game::DateParts today = game::ParseDate(c.today);
  const int monthDays = game::MonthLength(today.month, today.year);
  if (day < 1 || day > monthDays) {
    return Not(Outcome::kRefused, "This month has days 1 to " + std::to_string(monthDays) + ".");
  }
  if (allowed > game::kMaxHandsPerDay) {
    return Not(Outcome::kRefused, "A day allows at most 10 hands.");
  }
  return EditPlayer(
      c, number, shown, false,
      [&](std::vector<PlayerRecord>& all, std::optional<ChampionsRecord>&) {
        PlayerRecord& p = all[static_cast<size_t>(number - 1)];
        if (game::IsVacant(p)) return Not(Outcome::kRefused, "The record is vacant.");
        if (allowed < p.HandsPlayed[day]) {
          return Not(Outcome::kRefused, "Day " + std::to_string(day) + " has " +
                                            std::to_string(p.HandsPlayed[day]) +
                                            " hands dealt; dealt hands cannot be taken back.");
        }
        p.HandsAllowed[day] = static_cast<int16_t>(allowed);
        return EditResult{Outcome::kDone, "Hands allowed on day " + std::to_string(day) +
                                              " set to " + std::to_string(allowed) + "." +
                                              VisitNote(p, c, "writes the old count back")};
      });
}

EditResult RemovePlayer(const EditContext& c, int number, const platform::Bytes& shown) {
  return EditPlayer(c, number, shown, true,
                    [&](std::vector<PlayerRecord>& all, std::optional<ChampionsRecord>& champ) {
                      PlayerRecord& p = all[static_cast<size_t>(number - 1)];
                      if (game::IsVacant(p))
                        return Not(Outcome::kRefused, "The record is vacant already.");
                      const PlayerRecord removed = p;
                      p = game::VacantRecord();
                      if (champ) {
                        for (int day = 1; day < game::kDaySlots; ++day) {
                          // The days it held, and the ties it had a part in.
                          const bool held = champ->DayChampRecord[day] == number;
                          const bool shared = champ->DayChampRecord[day] == 0 &&
                                              champ->DayChampScore[day] > game::Currency() &&
                                              removed.DayScore[day] == champ->DayChampScore[day];
                          if (held || shared) game::RecomputeDayChampion(*champ, day, all);
                        }
                      }
                      return EditResult{Outcome::kDone,
                                        "Removed; record " + std::to_string(number) +
                                            " is vacant." +
                                            VisitNote(removed, c, "saves over the vacant record")};
                    });
}

EditResult ResetAllTimeChampion(const EditContext& c, const platform::Bytes& shown) {
  const MaintenanceGuard guard(c);
  if (!guard.refusal().empty()) return Not(Outcome::kMaintenance, guard.refusal());
  const std::string champName = DataFile(game::kChampionsExt);
  if (c.files.Size(champName).value_or(0) < ChampionsRecord::kSize) {
    return Not(Outcome::kRefused, "There is no champions record yet.");
  }
  std::unique_ptr<RecordFile> file = OpenExclusive(c.files, champName, ChampionsRecord::kSize);
  if (!file) return Not(Outcome::kBusy, Busy(champName));
  if (file->Count() < 1) return Not(Outcome::kRefused, "There is no champions record yet.");
  const platform::Bytes now = file->Read(1);
  if (now != shown) {
    return Not(Outcome::kChanged, "The champions record was changed meanwhile; it is shown again.");
  }
  ChampionsRecord champions = game::DecodeChampions(now);
  champions.AllTimeName = game::FixedText(game::kNobody, ChampionsRecord::kNameWidth);
  champions.AllTimeScore = game::Currency();
  champions.AllTimeDate = game::FixedText(c.today, ChampionsRecord::kDateWidth);
  file->Write(1, game::Encode(champions));
  file->Close();
  return EditResult{Outcome::kDone, "The all-time champion is reset."};
}

EditResult RewriteBulletins(const EditContext& c, const config::DoorConfig& config) {
  if (config.AnsiBulletinPath.empty() || config.PlainBulletinPath.empty()) {
    return Not(Outcome::kRefused, "The configuration names no bulletin files.");
  }
  const TournamentView v = ReadTournament(c.files);
  const ChampionsRecord champions =
      v.hasChampions ? v.champions : game::NewChampionsRecord(c.today);
  const game::Bulletins b =
      game::BuildBulletins(champions, v.players, game::ParseDate(c.today).day);
  // Replaced as a game run's end replaces them: never left empty, and the links and
  // permissions the sysop gave the files stay.
  const auto rewrite = [&](const std::string& path, const std::string& text) {
    try {
      c.files.Rewrite(path, platform::Bytes(text.begin(), text.end()), Lock::kExclusive);
    } catch (const platform::RunError& e) {
      if (e.number() == platform::kPermissionDenied) return false;
      throw;
    }
    return true;
  };
  if (!rewrite(config.AnsiBulletinPath, b.ansi))
    return Not(Outcome::kBusy, Busy(config.AnsiBulletinPath));
  if (!rewrite(config.PlainBulletinPath, b.plain))
    return Not(Outcome::kBusy, Busy(config.PlainBulletinPath));
  return EditResult{Outcome::kDone, "Both bulletins are rewritten."};
}

}  // namespace edit
