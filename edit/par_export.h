// `cw_edit export par`: the par of every hand of every day of the month that is over.
#pragma once

#include "edit/exports.h"
#include "platform/files.h"

namespace edit {

// Rows day,hand,par for each day before `today` (day of the month) whose decks are sound:
// from the par file where it is worked out, otherwise found here by the solver (the par
// file is left as it is). Today's and later days are never listed: their decks are in play.
Table ParExport(const platform::Files& files, int today);

}  // namespace edit
