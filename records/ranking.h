// The order of every ranking of the tournament: highest value first, equal values in the
// order of the file they came from.
#pragma once

#include <vector>

#include "records/currency.h"

namespace game {

// One row of a ranking: a record number and the value it is ranked by.
struct RankRow {
  int recordNumber = 0;
  Currency value;
};

// Sorts rows highest value first; rows of equal value keep their order, so the record that
// came first in the file stays ahead.
void RankHighestFirst(std::vector<RankRow>& rows);

}  // namespace game
