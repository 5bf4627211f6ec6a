// The order of the score file: totals best first, and equal totals in the
// order that the door's exchange sort leaves them.
#pragma once

#include "records/score_table.h"

namespace records {

// Exchange sort on the total, best first.
void sortScoreTable(ScoreTable& table);

}  // namespace records
