// The top-score screen: last month's winner and the head of the score table,
// paged for a 25-line screen.
#pragma once

namespace records {

void showTopScores();

}  // namespace records
