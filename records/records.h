// The tournament's record layouts and their byte codecs: the player file, the hands file,
// the champions file and the results file. Every record is little-endian; scores are the
// value x 10000 in a signed 64-bit integer; text is padded with blanks; arrays indexed by day
// of month have 32 elements with element 0 written as zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"
#include "records/currency.h"

namespace game {

// Arrays indexed by day of month 1-31; element 0 is unused and stored as zero bytes.
inline constexpr int kDaySlots = 32;
template <class T>
using DayArray = std::array<T, kDaySlots>;

// Fixed-length text: cut to `width` or padded with blanks to it.
std::string FixedText(const std::string& text, size_t width);

// One player's month: record n of the player file (FileBase + ".DAT").
struct PlayerRecord {
  static constexpr size_t kSize = 504;
  static constexpr size_t kNameWidth = 30;
  static constexpr size_t kDateWidth = 10;

  std::string Name;                  // as the BBS reports it, 30 characters
  DayArray<Currency> DayScore{};     // score earned on each day
  Currency MonthScore;               // sum of every score earned this month
  int16_t DaysPlayed = 0;            // days of this month opened
  int16_t HandsWon = 0;              // hands won this month
  DayArray<int16_t> HandsAllowed{};  // hands the player may deal each day, at most 10
  DayArray<int16_t> HandsPlayed{};   // hands dealt each day; picks the next deck
  int16_t ExtraHands = 0;            // hands earned by winning this month
  std::string LastVisitDate;         // mm-dd-yyyy of the last calendar day played
  DayArray<int16_t> DayOpened{};     // -1 once the day has been opened, else 0
  int16_t PastDaysToday = 0;         // missed days made up on the current calendar day
};

// The decks of one day: record d of the hands file (FileBase + ".HND"). Hand h (1-10) at
// deal position p (1-52) holds a card code 1-52; hand 0 and position 0 are 0.
struct HandsRecord {
  static constexpr size_t kSize = 1166;
  static constexpr int kHands = 10;
  static constexpr int kPositions = 52;

  // Element (h, p) at index 11 x p + h, so the hands of one position lie side by side.
  std::array<int16_t, (kHands + 1) * (kPositions + 1)> Hand{};

  int16_t& At(int h, int p) { return Hand[(kHands + 1) * p + h]; }
  int16_t At(int h, int p) const { return Hand[(kHands + 1) * p + h]; }
};

// The champions file's one record (FileBase + ".CHP").
struct ChampionsRecord {
  static constexpr size_t kSize = 1382;
  static constexpr size_t kNameWidth = 30;
  static constexpr size_t kDateWidth = 10;

  std::string LastMonthName;  // last month's champion
  Currency LastMonthScore;    // with the day-champion bonus
  std::string LastMonthDate;  // its month is the month the files belong to
  std::string AllTimeName;    // the best monthly score ever seen
  Currency AllTimeScore;
  std::string AllTimeDate;               // date the all-time score was set
  int16_t CreatedDayNumber = 0;          // day number of the file's creation
  DayArray<int16_t> DayChampRecord{};    // player record of each day's champion; 0 nobody/tied
  DayArray<std::string> DayChampName{};  // each day's champion name
  DayArray<Currency> DayChampScore{};    // each day's best day score
  int16_t LastUpdateDay = 0;             // day of month of the last day maintenance
};

// One player's line of a closed month in the results file (FileBase + ".RES").
struct ResultRecord {
  static constexpr size_t kSize = 112;
  static constexpr size_t kNameWidth = 30;
  static constexpr size_t kChampDaysWidth = 62;

  std::string Name;
  Currency MonthTotal;    // the month's score without the bonus
  Currency MonthBonus;    // the day-champion bonus earned
  std::string ChampDays;  // two-digit day numbers of the days won, in day order
  int16_t DaysPlayed = 0;
  int16_t HandsWon = 0;
};

// Codecs: Encode gives exactly kSize bytes; Decode reads a record (missing bytes of a short
// record read as zero). Text comes back with its padding, exactly as stored.
platform::Bytes Encode(const PlayerRecord& record);
platform::Bytes Encode(const HandsRecord& record);
platform::Bytes Encode(const ChampionsRecord& record);
platform::Bytes Encode(const ResultRecord& record);
PlayerRecord DecodePlayer(std::span<const uint8_t> bytes);
HandsRecord DecodeHands(std::span<const uint8_t> bytes);
ChampionsRecord DecodeChampions(std::span<const uint8_t> bytes);
ResultRecord DecodeResult(std::span<const uint8_t> bytes);

// Whether hand h (1-10) of a day's decks deals each card code 1-52 exactly once.
bool IsDeck(const HandsRecord& record, int h);
// Whether every hand of a day's decks is a deck and hand 0 and position 0 hold 0.
bool IsSoundDay(const HandsRecord& record);

}  // namespace game
