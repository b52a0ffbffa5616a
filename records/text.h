// Text and date rules of the tournament's data, the same for the game, the data editor and
// the exports: blank trimming and case folding of names, dates as mm-dd-yyyy, scores with
// thousands separators, rank labels, right alignment and half-to-even rounding.
#pragma once

#include <string>

namespace game {

// A calendar date by its numeric parts.
struct DateParts {
  int month = 0;
  int day = 0;
  int year = 0;
};

// The parts of a date text "mm-dd-yyyy" (month in characters 1-2, day in 4-5, year in 7-10);
// non-digits end a number and a missing part is 0.
DateParts ParseDate(const std::string& text);
// Gregorian leap year.
bool IsLeapYear(int year);
// Days in a month of a year (28 to 31).
int MonthLength(int month, int year);
// The day number of a date: 1 for 1 January 1991, one more each day (the day of the year
// before 1991).
int DayNumberOf(const DateParts& date);

// Text without blanks at either end.
std::string TrimBlanks(const std::string& text);
// Text with the letters a-z folded to upper case (other bytes unchanged).
std::string FoldUpper(std::string text);
// Text preceded by blanks to `width` columns (a longer text is left as it is).
std::string RightAligned(const std::string& text, size_t width);

// A number text with a "," before each group of three digits counted from the right,
// leading blanks removed; a leading "-" and a decimal part stay outside the grouping.
std::string ThousandsText(const std::string& digits);
// A rank label that lines up in a column: lead blanks (two more below 10, one more below
// 100), the rank, ".", trail blanks. Negative counts of blanks count as 0.
std::string RankText(int rank, int lead, int trail);
// A number rounded to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double value);

}  // namespace game
