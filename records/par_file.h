// The par file: the best score each deck of a day allowed, kept beside the hands file.
//
//
// Par file (FileBase + ".PAR"), little-endian, 1620 bytes:
//   bytes 0-7     "CWPAR 1" and a zero byte
//   then one 52-byte entry per day 1 to 31 (day d at 8 + 52 x (d - 1)):
//     bytes 0-31  BLAKE2b-256 digest of record d of the hands file the par was found for
//     bytes 32-51 ten 16-bit pars, hands 1 to 10 (0 to 11,000 each)
// An entry counts only while its digest matches the hands file's record for that day, so a
// new month's hands file (or a rebuilt one) leaves the whole file to be worked out again. A
// file of another size or mark, or with a par out of range, is damaged and made again.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/files.h"
#include "records/records.h"

namespace game {

inline constexpr int kParDays = 31;
inline constexpr size_t kParEntrySize = 52;
inline constexpr size_t kParFileSize = 8 + kParEntrySize * kParDays;

// The par of every hand of one day, when it is known.
struct ParDay {
  bool ready = false;
  std::array<int, 11> hand{};  // hands 1-10 (-1: not known); entry 0 unused
  // The par of hands 1 to n together, or -1 when one of them is not known.
  int Sum(int n) const;
};
using ParTable = std::array<ParDay, kParDays + 1>;  // days 1-31; entry 0 unused

// The par file's name for a file base ("CRTWALLS" gives "CRTWALLS.PAR").
inline std::string ParFileName(const std::string& fileBase) {
  return fileBase + ".PAR";
}

// The last day whose par may be known before `today`: the day before (par of a day still
// in play would show its decks).
int LastDayOver(int today);

// The pars known for the month's hands file: a day is ready when the par file's entry
// matches the hands file's record. Missing or damaged files give no day ready.
ParTable ReadPar(const platform::Files& files, const std::string& fileBase);

// The par of each hand of one day's decks, found by the solver (may take seconds).
// `goOn`, when given, is asked before each hand: false stops the work and gives a day that
// is not ready.
ParDay ParOfDay(const HandsRecord& record, const std::function<bool()>& goOn = {});

// Works out the par of every day before `today` that the par file lacks, writing the file
// whole after each day. Takes the par lock first (FileBase + ".PLK") and gives up at once
// when another process holds it. A worker whose hands file is removed or replaced stops
// before its next hand: its work is no longer wanted. The number of days worked out, or -1
// when the lock was held.
int WorkOutPar(const platform::Files& files, const std::string& fileBase, int today);

// Whether some day before `today` has a sound hands record but no par yet.
bool ParDue(const platform::Files& files, const std::string& fileBase, int today);

}  // namespace game
