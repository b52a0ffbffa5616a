#include "game/closing.h"

#include <algorithm>

#include "game/record_io.h"
#include "game/score_screens.h"
#include "vrl_lib/closing.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"

namespace game {

namespace {

using platform::RecordFile;

// The champions record as the bulletins see it: record 1 of the champions file, or the
// initial record when the tournament has no champions file yet. Creates nothing.
ChampionsRecord ReadBulletinChampions(vrl::Door& d) {
  return WithRecordFile(d, ChampionsFile(d), ChampionsRecord::kSize, RecordFile::Mode::kRead,
                        d.SharedLock(), [&](RecordFile& file) {
                          if (file.Count() < 1) return NewChampionsRecord(d);
                          return DecodeChampions(file.Read(1));
                        });
}

// Every whole record of the player file, in file order. Creates nothing.
std::vector<PlayerRecord> ReadAllPlayers(vrl::Door& d) {
  return WithRecordFile(d, PlayerFile(d), PlayerRecord::kSize, RecordFile::Mode::kRead,
                        d.SharedLock(), [](RecordFile& file) {
                          std::vector<PlayerRecord> players;
                          const int64_t count = file.Count();
                          for (int64_t n = 1; n <= count; ++n) {
                            players.push_back(DecodePlayer(file.Read(n)));
                          }
                          return players;
                        });
}

// Replaces a bulletin's contents so that it is never left empty or half written: whole
// under a temporary name where that keeps the links, owner, group and mode the sysop gave
// it, otherwise over the old bytes under the exclusive lock and cut afterwards.
void RewriteBulletin(vrl::Door& d, const std::string& path, const std::string& text) {
  const platform::Bytes bytes(text.begin(), text.end());
  vrl::FileOp(d, [&] { d.files.Rewrite(path, bytes, d.ExclusiveLock()); });
  d.RetryCount = 0;
}

// Seconds the no-input notice is left on the screen before the closing clears it.
constexpr double kNoInputNoticeSeconds = 3;

// True for the exit reasons whose run ends without saving and without bulletins.
bool SkipsUpdating(int reason) {
  return reason == vrl::kAlreadyPlayed || reason == vrl::kQuitBeforePlaying ||
         reason == vrl::kNoAnsi || reason == vrl::kRefusedTimeCut;
}

// Clears the screen on both sides.
void ClearScreen(vrl::Door& d) {
  d.OutLine.clear();
  vrl::PrintAt(d, 1, 1, 16, 0, 0);
}

// Shows `text` at the cursor in foreground `fg`.
void Say(vrl::Door& d, int fg, const std::string& text) {
  d.OutLine = text;
  vrl::PrintColor(d, fg, -1);
}

}  // namespace

void WriteBulletins(vrl::Door& d, const Tournament& t) {
  d.LastProcedure = "WriteBulletins";  // an error report names the procedure that failed
  if (d.AnsiBulletinPath.empty() || d.PlainBulletinPath.empty()) return;
  const ChampionsRecord champions = ReadBulletinChampions(d);
  const std::vector<PlayerRecord> players = ReadAllPlayers(d);
  // A run that ends before the day is known (a caller lost during the start-up) shows the
  // scores of the calendar's today.
  const int today = t.TodayDay >= 1 && t.TodayDay < kDaySlots ? t.TodayDay : vrl::Today(d).day;
  const Bulletins bulletins = BuildBulletins(champions, players, today);
  RewriteBulletin(d, d.AnsiBulletinPath, bulletins.ansi);
  RewriteBulletin(d, d.PlainBulletinPath, bulletins.plain);
}

void CloseDoor(vrl::Door& d, Tournament& t) {
  d.Closing = true;  // a carrier lost from here on is only noted
  const int reason = d.ExitReason;
  const bool updating = !SkipsUpdating(reason);
  // The no-input notice stays readable for a moment before the closing screen wipes it.
  if (reason == vrl::kNoInput) vrl::TimeDelay(d, kNoInputNoticeSeconds, false);
  if (updating) {
    if (reason != vrl::kCarrierDropped) ClearScreen(d);
    d.OutLine = "Updating ";
    vrl::PrintAt(d, 1, 1, 14, 0, 0);
    Say(d, 15, "Records");
    Say(d, 14, " & ");
    Say(d, 15, "Bulletins");
    Say(d, 14, ".....");
    if (t.PlayerRecordNumber >= 1 && MonthClosedSinceStart(d, t)) {
      // The month's results already hold what this run saved before the closing; its
      // record and its day belong to no month the files still keep.
      vrl::NoteInLog(d, "Record of " + TrimBlanks(t.Player.Name) +
                            " left out: another node closed the month meanwhile");
    } else {
      SavePlayer(d, t);
      // A run that ends at a hand's prompt never left the hand with "Q": its day's score
      // still has to reach the champions file.
      UpdateDayChampionIfDue(d, t);
    }
    WriteBulletins(d, t);
    if (t.hooks.recordsSaved) t.hooks.recordsSaved(d, t);
  } else {
    ClearScreen(d);
  }
  d.OutLine = "Closing the ";
  vrl::PrintAt(d, 3, 1, 15, 0, 0);
  Say(d, 14, d.BBSType);
  Say(d, 15, " Door and Returning to ");
  Say(d, 14, d.BBSName);
  Say(d, 15, "...");
  d.OutLine = "Please Wait...";
  vrl::PrintAt(d, 5, 1, 7, -1, 0);
  vrl::UserLogOff(d, reason);
  vrl::CloseCommPort(d);
}

void InstallClosing(vrl::Door& d, Tournament& t) {
  d.hooks.closeDoor = [&d, &t] { CloseDoor(d, t); };
}

}  // namespace game
