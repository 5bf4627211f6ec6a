#include "tools/contest_month.h"

#include <cstdio>
#include <ctime>

namespace tools {
ContestMonth monthClosedOn(int year, int month) {
  return month == 1 ? ContestMonth{year - 1, 12} : ContestMonth{year, month - 1};
}

ContestMonth monthClosedNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return monthClosedOn(local.tm_year + 1900, local.tm_mon + 1);
}

std::string archiveStem(ContestMonth month) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "qvx-%04d-%02d", month.year, month.month);
  return stem;
}

}  // namespace tools
