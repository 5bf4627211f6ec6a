#include "records/score_sort.h"

#include <utility>

namespace records {

void sortScoreTable(ScoreTable& table) {
  auto& s = table.slots;
  for (size_t i = 0; i < s.size(); ++i) {
    for (size_t j = i + 1; j < s.size(); ++j) {
      if (s[j].total > s[i].total) std::swap(s[i], s[j]);
    }
  }
}

}  // namespace records
