/*
 * Launches the par worker and shows its results. StartParWork checks whether par is due and starts
 * a detached `PAR` child in the data directory. ParCommand is that child's entry point: it checks
 * the day argument and runs WorkOutPar. ParScreen reads the par table without waiting and lists
 * the days that are over in two columns of fifteen. A read failure never stops a run: StartParWork
 * returns false, and ParScreen shows every day as not ready.
 */
#include "game/par.h"

#include <algorithm>
#include <cstdlib>

#include "platform/programs.h"
#include "vrl_lib/helpers.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"
#include "vrl_lib/screens.h"

namespace game {

bool StartParWork(vrl::Door& d, const std::string& program, int today) {
  // A day below 2 is refused here, as in ParCommand, so no child is started that would only exit
  // with code 2.
  if (program.empty() || today < 2) return false;
  try {
    // An exception while checking counts as "not due".
    if (!ParDue(d.files, d.FileBase, today)) return false;
  } catch (const std::exception&) {
    return false;
  }
  return platform::StartDetached(program, {"crtwalls", "PAR", std::to_string(today)},
                                 d.files.base());
}

namespace {

// `text` right-aligned in `width`.
std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Whole points with thousands separated by commas.
std::string PointsText(vrl::Door& d, int64_t points) {
  return vrl::Dollar(d, std::to_string(points));
}

// A par sum, or "?" when a hand's search gave up before its par was known.
std::string SumText(vrl::Door& d, int sum) {
  return sum < 0 ? "?" : PointsText(d, sum);
}

}  // namespace

void ParScreen(vrl::Door& d, const Tournament& t) {
  vrl::ShowScreen(d, slb::kParScreen, true);
  ParTable table{};
  try {
    table = ReadPar(d.files, d.FileBase);
  } catch (const std::exception&) {
    // Unreadable files: every day shows as not worked out yet.
  }
  // At most 30 days fit: two columns of 15 rows.
  const int last = std::min(LastDayOver(t.TodayDay), 30);
  bool waiting = false;
  for (int day = 1; day <= last; ++day) {
    // Days 1 to 15 take rows 6 to 20 at column 2, and days 16 to 30 take the same rows at column
    // 42; for example, day 17 goes to row 7, column 42.
    const int row = 6 + (day - 1) % 15;
    const int col = day <= 15 ? 2 : 42;
    const int played = t.Player.HandsPlayed[day];
    const ParDay& par = table[day];
    // If any listed day is not ready, the not-ready note is shown after the loop.
    waiting = waiting || !par.ready;
    std::string line = Right(std::to_string(day), 3);
    line += Right(PointsText(d, t.Player.DayScore[day].Whole()), 8);
    // Shows "..." while par is unknown, "-" when the caller played no hand that day, and otherwise
    // the par summed for the hands played.
    line += Right(!par.ready ? "..." : played > 0 ? SumText(d, par.Sum(played)) : "-", 9);
    line += Right(PointsText(d, t.Champions.DayChampScore[day].Whole()), 8);
    line += Right(par.ready ? SumText(d, par.Sum(10)) : "...", 8);
    d.OutLine = line;
    vrl::PrintAt(d, row, col, 15, 0, 0);
  }
  if (last < 1) vrl::ShowScreen(d, slb::kNoDayOver, false);
  if (waiting) vrl::ShowScreen(d, slb::kParNotReady, false);
  vrl::GetKey(d, 1);
}

int ParCommand(const platform::Files& files, const std::string& fileBase, const char* today) {
  platform::BecomeBackgroundWorker();
  char* end = nullptr;
  const long day = today ? std::strtol(today, &end, 10) : 0;
  // Exit code 2 covers a missing argument, trailing text such as "12x", an empty string (0) and a
  // day outside 2..kParDays+1.
  if (!today || *end != '\0' || day < 2 || day > kParDays + 1) return 2;
  // A negative result from WorkOutPar gives exit code 1.
  return WorkOutPar(files, fileBase, static_cast<int>(day)) < 0 ? 1 : 0;
}

}  // namespace game
