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

// Colour sequences of the ANSI bulletin.
constexpr const char* kYellow = "\x1b[1;33m";
constexpr const char* kWhite = "\x1b[1;37m";
constexpr const char* kLightRed = "\x1b[1;31m";
constexpr const char* kLightCyan = "\x1b[1;36m";
constexpr const char* kMagenta = "\x1b[0;35m";
constexpr const char* kClearScreen = "\x1b[2J";
constexpr const char* kReset = "\x1b[0m";

// Code-page-437 line characters.
constexpr char kUpperHalfBlock = '\xDF';
constexpr char kSingleLine = '\xC4';
constexpr char kDoubleLine = '\xCD';

// Writes the two bulletins side by side: texts go to both, colours only to the ANSI one.
struct BulletinWriter {
  Bulletins out;
  // Text for both files.
  void Text(const std::string& text) {
    out.ansi += text;
    out.plain += text;
  }
  // A colour sequence, for the ANSI file only.
  void Colour(const char* sequence) { out.ansi += sequence; }
  // Ends the line in both files.
  void EndLine() { Text("\r\n"); }
  // A colour, then a text.
  void Coloured(const char* sequence, const std::string& text) {
    Colour(sequence);
    Text(text);
  }
};

// One row of the ranking: a record of the player file and its total with the bonus.
struct RankRow {
  int recordNumber = 0;
  vrl::Currency total;
};

// Text preceded by blanks to `width` columns (nothing added to a longer text).
std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A score as the bulletins write it: its number text with thousands separators.
std::string ScoreText(vrl::Door& d, vrl::Currency score) {
  return vrl::Dollar(d, score.Text());
}

// A champion line: centred on the name and score, `extra` standing for the fixed texts.
void ChampionLine(vrl::Door& d, BulletinWriter& w, const std::string& title,
                  const std::string& storedName, vrl::Currency score, int extra) {
  const std::string name = vrl::TrimBlanks(storedName);
  const std::string scoreText = ScoreText(d, score);
  const double length = static_cast<double>(name.size() + scoreText.size() + extra);
  const int indent = RoundHalfEven(40.0 - length / 2.0);
  w.Text(std::string(indent > 0 ? indent : 0, ' '));
  w.Coloured(kYellow, title);
  w.Coloured(kLightRed, "is ");
  w.Coloured(kLightCyan, name);
  w.Coloured(kLightRed, " with ");
  w.Coloured(kLightCyan, scoreText);
  w.EndLine();
}

// A row of 79 (or `count`) line characters in magenta.
void Rule(BulletinWriter& w, char ch, int count = 79) {
  w.Coloured(kMagenta, std::string(count, ch));
  w.EndLine();
}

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

Bulletins BuildBulletins(vrl::Door& d, const ChampionsRecord& champions,
                         const std::vector<PlayerRecord>& players, int todayDay) {
  std::vector<RankRow> rows;
  rows.reserve(players.size());
  for (size_t i = 0; i < players.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    rows.push_back(RankRow{number, players[i].MonthScore + ChampionBonus(champions, number)});
  }
  // Highest first; equal totals keep the order of the player file.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const RankRow& a, const RankRow& b) { return a.total > b.total; });

  BulletinWriter w;
  w.Colour(kClearScreen);
  w.out.plain += '\f';
  w.EndLine();
  w.Coloured(kYellow, std::string(27, ' ') + "* ");
  w.Coloured(kWhite, "Court Walls Score Card");
  w.Coloured(kYellow, " *");
  w.EndLine();
  Rule(w, kUpperHalfBlock);
  ChampionLine(d, w, "All Time Champion ", champions.AllTimeName, champions.AllTimeScore, 27);
  w.Coloured(kMagenta, std::string(5, ' ') + std::string(70, kSingleLine));
  w.EndLine();
  ChampionLine(d, w, "Last Months Champion ", champions.LastMonthName, champions.LastMonthScore,
               30);
  Rule(w, kDoubleLine);
  w.Coloured(kWhite,
             " Rank       Players            Monthly   Monthly    Total   Hands  Days  Todays");
  w.EndLine();
  w.Coloured(kWhite,
             "  ##         Name               Score  +  Bonus  =  Score    Won  Played  Score");
  w.EndLine();
  Rule(w, kDoubleLine);

  const int day = todayDay >= 1 && todayDay < kDaySlots ? todayDay : 0;
  const size_t listed = std::min<size_t>(rows.size(), kBulletinPlaces);
  for (size_t place = 1; place <= listed; ++place) {
    const RankRow& row = rows[place - 1];
    const PlayerRecord& p = players[static_cast<size_t>(row.recordNumber - 1)];
    const vrl::Currency bonus = ChampionBonus(champions, row.recordNumber);
    w.Coloured(kWhite, vrl::FormatRank(d, static_cast<int>(place), 0, 2));
    w.Coloured(kYellow, p.Name.substr(0, 20));
    w.Coloured(kWhite, RightAligned(ScoreText(d, p.MonthScore), 11));
    w.Coloured(kWhite, RightAligned(ScoreText(d, bonus), 9));
    w.Coloured(kWhite, RightAligned(ScoreText(d, p.MonthScore + bonus), 12));
    w.Coloured(kYellow, RightAligned(std::to_string(p.HandsWon), 4));
    w.Coloured(kYellow, RightAligned(std::to_string(p.DaysPlayed), 6));
    w.Coloured(kWhite, RightAligned(ScoreText(d, p.DayScore[day]), 10));
    w.EndLine();
  }

  Rule(w, kUpperHalfBlock);
  w.out.ansi += kReset;
  w.out.ansi += "\r\n";
  return w.out;
}

void WriteBulletins(vrl::Door& d, const Tournament& t) {
  if (d.AnsiBulletinPath.empty() || d.PlainBulletinPath.empty()) return;
  const ChampionsRecord champions = ReadBulletinChampions(d);
  const std::vector<PlayerRecord> players = ReadAllPlayers(d);
  // A run that ends before the day is known (a caller lost during the start-up) shows the
  // scores of the calendar's today.
  const int today = t.TodayDay >= 1 && t.TodayDay < kDaySlots ? t.TodayDay : vrl::Today(d).day;
  const Bulletins bulletins = BuildBulletins(d, champions, players, today);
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
    SavePlayer(d, t);
    // A run that ends at a hand's prompt never left the hand with "Q": its day's score
    // still has to reach the champions file.
    UpdateDayChampionIfDue(d, t);
    WriteBulletins(d, t);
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
