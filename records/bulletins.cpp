#include "records/bulletins.h"

#include <algorithm>

#include "records/text.h"
#include "records/tournament_data.h"

namespace game {

namespace {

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

// A score as the bulletins write it: its number text with thousands separators.
std::string ScoreText(Currency score) {
  return ThousandsText(score.Text());
}

// A champion line: centred on the name and score, `extra` standing for the fixed texts.
void ChampionLine(BulletinWriter& w, const std::string& title, const std::string& storedName,
                  Currency score, int extra) {
  const std::string name = TrimBlanks(storedName);
  const std::string scoreText = ScoreText(score);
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

}  // namespace

Bulletins BuildBulletins(const ChampionsRecord& champions, const std::vector<PlayerRecord>& players,
                         int todayDay) {
  const std::vector<Standing> standings = RankStandings(champions, players);

  BulletinWriter w;
  w.Colour(kClearScreen);
  w.out.plain += '\f';
  w.EndLine();
  w.Coloured(kYellow, std::string(27, ' ') + "* ");
  w.Coloured(kWhite, "Court Walls Score Card");
  w.Coloured(kYellow, " *");
  w.EndLine();
  Rule(w, kUpperHalfBlock);
  ChampionLine(w, "All Time Champion ", champions.AllTimeName, champions.AllTimeScore, 27);
  w.Coloured(kMagenta, std::string(5, ' ') + std::string(70, kSingleLine));
  w.EndLine();
  ChampionLine(w, "Last Months Champion ", champions.LastMonthName, champions.LastMonthScore, 30);
  Rule(w, kDoubleLine);
  w.Coloured(kWhite,
             " Rank       Players            Monthly   Monthly    Total   Hands  Days  Todays");
  w.EndLine();
  w.Coloured(kWhite,
             "  ##         Name               Score  +  Bonus  =  Score    Won  Played  Score");
  w.EndLine();
  Rule(w, kDoubleLine);

  const int day = todayDay >= 1 && todayDay < kDaySlots ? todayDay : 0;
  const size_t listed = std::min<size_t>(standings.size(), kBulletinPlaces);
  for (size_t i = 0; i < listed; ++i) {
    const Standing& s = standings[i];
    const PlayerRecord& p = players[static_cast<size_t>(s.recordNumber - 1)];
    w.Coloured(kWhite, RankText(s.place, 0, 2));
    w.Coloured(kYellow, p.Name.substr(0, 20));
    w.Coloured(kWhite, RightAligned(ScoreText(p.MonthScore), 11));
    w.Coloured(kWhite, RightAligned(ScoreText(s.bonus), 9));
    w.Coloured(kWhite, RightAligned(ScoreText(s.total), 12));
    w.Coloured(kYellow, RightAligned(std::to_string(p.HandsWon), 4));
    w.Coloured(kYellow, RightAligned(std::to_string(p.DaysPlayed), 6));
    w.Coloured(kWhite, RightAligned(ScoreText(p.DayScore[day]), 10));
    w.EndLine();
  }

  Rule(w, kUpperHalfBlock);
  w.out.ansi += kReset;
  w.out.ansi += "\r\n";
  return w.out;
}

}  // namespace game
