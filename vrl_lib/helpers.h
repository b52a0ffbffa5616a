// Date, money and text helpers of the door library: day numbers, month lengths and names,
// ordinal suffixes, thousands separators, rank labels and a field splitter. Every date
// helper reads today's date from the door's clock.
#pragma once

#include <string>

#include "records/text.h"
#include "vrl_lib/door.h"

namespace vrl {

// Date and text rules shared with the tournament's data (records/text.h).
using game::DateParts;
using game::FoldUpper;
using game::IsLeapYear;
using game::MonthLength;
using game::ParseDate;
using game::TrimBlanks;

// Today's date from the door's clock.
DateParts Today(Door& d);

// Today's day number: 1 for 1 January 1991, one more each day (the day of the year before 1991).
int DayNumber(Door& d);
// Days in the current month, 28 to 31.
int DaysInMonth(Door& d);
// Yesterday's day of the month.
int DayYest(Door& d);
// The day with its ordinal suffix ("1st", "22nd", "11th"); 0 stands for today (a caller that
// needs the number itself takes Today(d).day); any other day outside 1-31 gives "".
std::string DaySymbol(Door& d, int day);
// The month's name; 0 stands for the current month (Today(d).month); others outside 1-12
// give "".
std::string MonthName(Door& d, int month);
// The name of the month before the current one.
std::string LastMonth(Door& d);
// The number text with a "," before each group of three digits counted from the right,
// leading blanks removed; a leading "-" and a decimal part are kept outside the grouping.
std::string Dollar(Door& d, const std::string& digits);
// A rank label that lines up in a column: lead blanks (two more below 10, one more below
// 100), the rank, ".", trail blanks. Negative counts of blanks count as 0.
// The adjusted lead is not handed back: no caller uses it.
std::string FormatRank(Door& d, int rank, int lead, int trail);

// Where VRLParse is in its text between calls; one per text being split.
struct ParseState {
  std::string text;       // the remembered text
  size_t pos = 0;         // the next field starts here
  char delimiter = ' ';   // the separating character
  bool finished = false;  // the last field has been returned
};

// The next field of the remembered text. A non-empty text different from the remembered one
// replaces it and starts at its first character; delimiter 1-255 sets the separator (the
// last one stays otherwise); restart starts again at the first character. A field runs to the
// next delimiter; delimiters that follow it directly are skipped. After the last field every
// call gives "".
std::string VRLParse(Door& d, ParseState& state, const std::string& text, int delimiter,
                     bool restart);

}  // namespace vrl
