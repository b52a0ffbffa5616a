// Key input from the local keyboard and the caller, input fields, delays and the time window.
#pragma once

#include "vrl_lib/door.h"

namespace vrl {

// Reads one key or edits one input field; the result is left in KeyIn. col advances past
// what was shown and typed. OutLine on entry is a default value (row > 0) or a prompt.
void GetInput(Door& d, int row, int& col, int fg, int bg, int maxLen, int charSet, int echoMode);
// Reads one key from the given character set into KeyIn (a non-empty OutLine is a prompt).
void GetKey(Door& d, int charSet);
// Throws away keys typed ahead.
void FlushInput(Door& d);
// Waits `seconds` on the monotonic clock; an interruptible wait ends at the first key, left
// in KeyIn, and at once on a hang-up, a termination request or a lost carrier.
void TimeDelay(Door& d, double seconds, bool interruptible);
// Notes now as the time of the last accepted key (clock second and monotonic clock).
void NoteKeyTime(Door& d);
// Sets the time window at start-up (minutes over 99 become 99; the argument is changed).
void SetTimes(Door& d, int& minutes);
// Recomputes the time left, draws it on the status line and ends the run when it is out.
void UpdateTimeLeft(Door& d, bool force, bool quiet);
// The sysop's F1 and F2: one minute more or less.
void IncreaseTime(Door& d);
void DecreaseTime(Door& d);

}  // namespace vrl
