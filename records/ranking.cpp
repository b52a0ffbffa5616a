/*
 * Sorts ranking rows highest first with a stable sort, so ties keep their file order.
 */
#include "records/ranking.h"

#include <algorithm>

namespace game {

void RankHighestFirst(std::vector<RankRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const RankRow& a, const RankRow& b) { return a.value > b.value; });
}

}  // namespace game
