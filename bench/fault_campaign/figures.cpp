#include "bench/fault_campaign/figures.h"

namespace campaign {

void ExitTally::count(const VisitResult& r) {
  if (r.hung) {
    ++hangs;
  } else if (r.stuckStep >= 0) {
    ++stuck;
  } else if (r.exitStatus) {
    ++statuses[*r.exitStatus];
  }
}

ExitTally& ExitTally::operator+=(const ExitTally& o) {
  for (const auto& [status, n] : o.statuses) statuses[status] += n;
  hangs += o.hangs;
  stuck += o.stuck;
  return *this;
}

std::string ExitTally::text() const {
  std::string t;
  for (const auto& [status, n] : statuses) {
    t += (t.empty() ? "" : ", ") + std::to_string(status) + " x" + std::to_string(n);
  }
  t += (t.empty() ? "" : ", ") + std::string("hang x") + std::to_string(hangs);
  if (stuck) t += ", stuck x" + std::to_string(stuck);
  return t;
}

}  // namespace campaign
