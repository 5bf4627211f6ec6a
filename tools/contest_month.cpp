#include "tools/contest_month.h"

#include <cstdio>
#include <ctime>

namespace tools {
namespace {

// The last day of a month's first half: up to it a close ends the month before.
constexpr int lastDayOfFirstHalf = 15;

}  // namespace

ContestMonth monthClosedOn(int year, int month, int day) {
  if (day > lastDayOfFirstHalf) return {year, month};
  return month == 1 ? ContestMonth{year - 1, 12} : ContestMonth{year, month - 1};
}

ContestMonth monthClosedNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return monthClosedOn(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string archiveStem(ContestMonth month) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "qvx-%04d-%02d", month.year, month.month);
  return stem;
}

}  // namespace tools
