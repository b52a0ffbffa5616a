// Date, money and text helpers, on a door whose clock the test sets.
#include "vrl_lib/helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/errors.h"
#include "records/currency.h"
#include "tests/support/test_door.h"

namespace {

using cwtest::TestDoor;
using game::Currency;

// A door whose clock shows `date` at noon.
struct DatedDoor : TestDoor {
  // Noon keeps every date test twelve hours from either midnight.
  void On(const std::string& date) { clock.Set(date, 12 * 3600.0); }
};

// 03-01-1992 is 366 + 31 + 29 = 426. Dates before 1991 give the day of their own year: 60 in 1990,
// and 61 in the leap year 1988.
TEST(DayNumber, CountsDaysFromNewYear1991) {
  const struct {
    const char* date;
    int number;
  } cases[] = {
      {"01-01-1991", 1},    {"12-31-1991", 365},  {"01-01-1992", 366},  {"03-01-1992", 426},
      {"01-01-1993", 732},  {"03-01-2000", 3348}, {"03-01-2004", 4809}, {"02-29-2000", 3347},
      {"01-01-2001", 3654}, {"03-01-1990", 60},   {"03-01-1988", 61},
  };
  DatedDoor t;
  for (const auto& c : cases) {
    t.On(c.date);
    EXPECT_EQ(vrl::DayNumber(t.door), c.number) << c.date;
  }
}

// Centuries are leap years only when divisible by 400, so 2000 has 29 days in February while 1900
// and 2100 have 28.
TEST(DaysInMonth, FollowsTheGregorianLeapYears) {
  const struct {
    const char* date;
    int days;
  } cases[] = {
      {"02-10-2000", 29}, {"02-10-1900", 28}, {"02-10-2100", 28}, {"02-10-2024", 29},
      {"02-10-2026", 28}, {"04-10-2026", 30}, {"11-30-2026", 30}, {"12-01-2026", 31},
      {"01-31-2026", 31}, {"08-15-2026", 31},
  };
  DatedDoor t;
  for (const auto& c : cases) {
    t.On(c.date);
    EXPECT_EQ(vrl::DaysInMonth(t.door), c.days) << c.date;
  }
}

// Only the day of the month comes back; on the first of a month it is the length of the month
// before, 29 for February 2024.
TEST(DayYest, IsTheDayBeforeAcrossMonthEnds) {
  const struct {
    const char* date;
    int day;
  } cases[] = {
      {"06-15-2026", 14}, {"06-02-2026", 1},  {"01-01-2026", 31},
      {"03-01-2024", 29}, {"03-01-2023", 28}, {"05-01-2026", 30},
  };
  DatedDoor t;
  for (const auto& c : cases) {
    t.On(c.date);
    EXPECT_EQ(vrl::DayYest(t.door), c.day) << c.date;
  }
}

// 11, 12 and 13 take "th" despite their last digit; a day outside 1 to 31 gives "".
TEST(DaySymbol, AddsTheOrdinalSuffix) {
  const struct {
    int day;
    const char* text;
  } cases[] = {
      {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"}, {12, "12th"},
      {13, "13th"}, {20, "20th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {24, "24th"},
      {30, "30th"}, {31, "31st"}, {-1, ""},     {32, ""},
  };
  DatedDoor t;
  for (const auto& c : cases) EXPECT_EQ(vrl::DaySymbol(t.door, c.day), c.text) << c.day;
}

TEST(DaySymbol, DayZeroIsToday) {
  DatedDoor t;
  t.On("06-22-2026");
  EXPECT_EQ(vrl::DaySymbol(t.door, 0), "22nd");
  t.On("06-03-2026");
  EXPECT_EQ(vrl::DaySymbol(t.door, 0), "3rd");
}

// Months outside 1 to 12 give "".
TEST(MonthName, NamesMonthsAndZeroIsTheCurrentOne) {
  DatedDoor t;
  t.On("09-10-2026");
  EXPECT_EQ(vrl::MonthName(t.door, 1), "January");
  EXPECT_EQ(vrl::MonthName(t.door, 12), "December");
  EXPECT_EQ(vrl::MonthName(t.door, 0), "September");
  EXPECT_EQ(vrl::MonthName(t.door, 13), "");
  EXPECT_EQ(vrl::MonthName(t.door, -1), "");
}

TEST(LastMonth, IsTheMonthBeforeAndDecemberInJanuary) {
  DatedDoor t;
  t.On("01-15-2026");
  EXPECT_EQ(vrl::LastMonth(t.door), "December");
  t.On("03-01-2026");
  EXPECT_EQ(vrl::LastMonth(t.door), "February");
  t.On("12-31-2026");
  EXPECT_EQ(vrl::LastMonth(t.door), "November");
}

// Leading blanks are dropped, the minus sign stays outside the groups, and digits after the point
// are not grouped.
TEST(Dollar, PutsCommasBetweenGroupsOfThree) {
  const struct {
    const char* digits;
    const char* text;
  } cases[] = {
      {"1234567", "1,234,567"},
      {"123456", "123,456"},
      {"123", "123"},
      {"12", "12"},
      {"", ""},
      {"1000", "1,000"},
      {"   25000", "25,000"},
      {"0", "0"},
      {"-1234567", "-1,234,567"},
      {"-123456", "-123,456"},
      {"-123", "-123"},
      {"1234567.5", "1,234,567.5"},
  };
  TestDoor t;
  for (const auto& c : cases) EXPECT_EQ(vrl::Dollar(t.door, c.digits), c.text) << c.digits;
}

// The rank is right-aligned in 3 + lead columns (9 with lead 1 gives "   9."), is never cut (1000
// with lead -1), and is followed by trail blanks after the point; a negative trail adds none.
TEST(FormatRank, LinesRanksUpInAColumn) {
  const struct {
    int rank, lead, trail;
    const char* text;
  } cases[] = {
      {7, 0, 2, "  7.  "}, {123, 0, 2, "123.  "},   {42, 0, 3, " 42.   "},
      {9, 1, 0, "   9."},  {10, 0, 1, " 10. "},     {100, 1, 0, " 100."},
      {5, -5, 0, "5."},    {1000, -1, 1, "1000. "}, {3, 0, -2, "  3."},
  };
  TestDoor t;
  for (const auto& c : cases) {
    EXPECT_EQ(vrl::FormatRank(t.door, c.rank, c.lead, c.trail), c.text) << c.rank << "," << c.lead;
  }
}

// Calls VRLParse with the same arguments until it gives "" twice, collecting the fields.
std::vector<std::string> Fields(vrl::Door& d, vrl::ParseState& state, const std::string& text,
                                int delimiter) {
  // The text is given once, and later calls pass "" with delimiter 0 to go on through the
  // remembered state.
  std::vector<std::string> fields{vrl::VRLParse(d, state, text, delimiter, false)};
  for (int i = 0; i < 10; ++i) fields.push_back(vrl::VRLParse(d, state, "", 0, false));
  while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  return fields;
}

TEST(VRLParse, SplitsOneFieldPerCall) {
  TestDoor t;
  vrl::ParseState state;
  using V = std::vector<std::string>;
  EXPECT_EQ(Fields(t.door, state, "ONE,TWO,THREE", ','), (V{"ONE", "TWO", "THREE"}));
  EXPECT_EQ(Fields(t.door, state, "A,,,B", ','), (V{"A", "B"})) << "delimiter runs are skipped";
  // A delimiter run after a field is skipped, but a delimiter at the very start still yields an
  // empty first field.
  EXPECT_EQ(Fields(t.door, state, ",A", ','), (V{"", "A"})) << "a leading delimiter ends a field";
  EXPECT_EQ(Fields(t.door, state, "SOLO", ','), (V{"SOLO"}));
}

TEST(VRLParse, RemembersTextAndDelimiterBetweenCalls) {
  TestDoor t;
  vrl::ParseState state;
  // With no delimiter given before, a blank separates the fields.
  EXPECT_EQ(vrl::VRLParse(t.door, state, "JOHN Q PUBLIC", 0, false), "JOHN")
      << "a blank separates when no delimiter was ever given";
  EXPECT_EQ(vrl::VRLParse(t.door, state, "", 0, false), "Q");
  EXPECT_EQ(vrl::VRLParse(t.door, state, "", 0, true), "JOHN") << "restart";
  // Text equal to the remembered text does not restart the parse.
  EXPECT_EQ(vrl::VRLParse(t.door, state, "JOHN Q PUBLIC", 0, false), "Q")
      << "the same text goes on where it was";
  EXPECT_EQ(vrl::VRLParse(t.door, state, "", 0, false), "PUBLIC");
  EXPECT_EQ(vrl::VRLParse(t.door, state, "", 0, false), "");
  EXPECT_EQ(vrl::VRLParse(t.door, state, "", 0, false), "");
  EXPECT_EQ(vrl::VRLParse(t.door, state, "X;Y Z", ';', false), "X") << "new text starts over";
  EXPECT_EQ(vrl::VRLParse(t.door, state, "", 0, false), "Y Z") << "the delimiter stays ';'";
  // A delimiter of 256 leaves the remembered ';' in place, and the restart returns the first field
  // again.
  EXPECT_EQ(vrl::VRLParse(t.door, state, "", 256, true), "X") << "256 keeps the delimiter";
}

// The names keep their type suffix, % or $; FormatRank has none. Out-of-range arguments (day 40,
// month 99) show that the name is stored even then.
TEST(Helpers, StoreTheirNamesInLastProcedure) {
  const struct {
    const char* name;
    std::function<void(vrl::Door&)> call;
  } cases[] = {
      {"DayNumber%", [](vrl::Door& d) { vrl::DayNumber(d); }},
      {"DaysInMonth%", [](vrl::Door& d) { vrl::DaysInMonth(d); }},
      {"DayYest%", [](vrl::Door& d) { vrl::DayYest(d); }},
      {"DaySymbol%", [](vrl::Door& d) { vrl::DaySymbol(d, 40); }},
      {"MonthName$", [](vrl::Door& d) { vrl::MonthName(d, 99); }},
      {"LastMonth$", [](vrl::Door& d) { vrl::LastMonth(d); }},
      {"Dollar$", [](vrl::Door& d) { vrl::Dollar(d, "1"); }},
      {"FormatRank", [](vrl::Door& d) { vrl::FormatRank(d, 1, 0, 0); }},
      {"VRLParse$",
       [](vrl::Door& d) {
         vrl::ParseState s;
         vrl::VRLParse(d, s, "A", 0, false);
       }},
  };
  TestDoor t;
  for (const auto& c : cases) {
    // Clearing the name first keeps a name left by an earlier case from passing.
    t.door.LastProcedure = "";
    c.call(t.door);
    EXPECT_EQ(t.door.LastProcedure, c.name);
  }
}

TEST(Text, TrimsBlanksAndFoldsLettersOnly) {
  EXPECT_EQ(vrl::TrimBlanks("  John Smith   "), "John Smith");
  EXPECT_EQ(vrl::TrimBlanks("    "), "");
  // Only the blank character is trimmed; a tab stays.
  EXPECT_EQ(vrl::TrimBlanks("\tx "), "\tx") << "only blanks are trimmed";
  // Only ASCII letters are folded; byte 0x84 is kept unchanged.
  EXPECT_EQ(vrl::FoldUpper("abz AZ 09 \x84"), "ABZ AZ 09 \x84");
}

TEST(Currency, StoresTenThousandthsAndComparesExactly) {
  // One point is 10000 raw units, so 1000 points is 10,000,000.
  EXPECT_EQ(Currency::Points(1000).raw(), 10000000);
  EXPECT_EQ(Currency::Points(-5).raw(), -50000);
  EXPECT_EQ((Currency::Points(100) + Currency::Points(500)).Whole(), 600);
  EXPECT_LT(Currency::FromRaw(9999), Currency::Points(1));
  EXPECT_EQ(Currency::Points(5000) * 3, Currency::Points(15000));
  // -15000 raw is -1.5 points, and the whole part truncates to -1.
  EXPECT_EQ(Currency::FromRaw(-15000).Whole(), -1) << "the whole part goes toward zero";
}

// The text has no leading zero before the point (".0001", "-.5"), no trailing zeros, and shows
// INT64_MIN exactly.
TEST(Currency, NumberTextHasNoBlanks) {
  const struct {
    int64_t raw;
    const char* text;
  } cases[] = {
      {0, "0"},
      {10000000, "1000"},
      {-250000, "-25"},
      {125000, "12.5"},
      {1, ".0001"},
      {-5000, "-.5"},
      {INT64_MIN, "-922337203685477.5808"},
  };
  for (const auto& c : cases) EXPECT_EQ(Currency::FromRaw(c.raw).Text(), c.text) << c.raw;
}

// The run-time error number an operation raises, or 0.
int ErrorOf(const std::function<void()>& op) {
  // Any other exception passes through; only a RunError becomes its number.
  try {
    op();
  } catch (const platform::RunError& e) {
    return e.number();
  }
  return 0;
}

TEST(Currency, OverflowIsRunTimeError6) {
  const Currency top = Currency::FromRaw(INT64_MAX);
  const Currency bottom = Currency::FromRaw(INT64_MIN);
  EXPECT_EQ(ErrorOf([&] { (void)(top + Currency::FromRaw(1)); }), platform::kOverflow);
  EXPECT_EQ(ErrorOf([&] { (void)(bottom - Currency::FromRaw(1)); }), platform::kOverflow);
  EXPECT_EQ(ErrorOf([&] { (void)(top * 2); }), platform::kOverflow);
  // Points multiplies by 10000, so INT64_MAX / 1000 points overflows.
  EXPECT_EQ(ErrorOf([] { (void)Currency::Points(INT64_MAX / 1000); }), platform::kOverflow);
  EXPECT_EQ(ErrorOf([&] { (void)(top + Currency::FromRaw(-1)); }), 0);

  Currency sum = top;
  EXPECT_EQ(ErrorOf([&] { sum += Currency::Points(1); }), platform::kOverflow);
  // The += is expected to leave sum unchanged when it overflows.
  EXPECT_EQ(sum, top) << "a failed sum leaves the value as it was";
}

}  // namespace
