// qvxmonth: ends a month of the contest. Run by the sysop, or by a BBS event
// at the end of a month, in the door's directory: the leader of qvx.scr
// becomes last month's winner in qvx.lms, qvx.scr moves aside as
// qvx-YYYY-MM.scr (the month that ended), and the new month starts with no
// score file. It holds the lock the doors hold while they save.
//   qvxmonth          exit status 0, or 1 when a file cannot be written
//   qvxmonth --version | --help
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/score_record.h"
#include "pc/dos_files.h"
#include "pc/program_info.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* usageText =
    "usage: qvxmonth   (in the door's directory: ends the month of the contest)\n";

constexpr const char* scoreFile = "qvx.scr";
constexpr const char* winnerFile = "qvx.lms";

std::optional<records::ScoreRecord> leader(const std::string& path) {
  auto file = pc::DosFile::open(path, pc::OpenMode::read);
  if (!file) return std::nullopt;
  std::array<uint8_t, records::scoreRecordSize> bytes;
  if (file->read(bytes.data(), bytes.size()) != long(bytes.size())) return std::nullopt;
  return records::decodeScoreRecord(bytes);
}

// The year and month of an MM/DD/YY date, if it is one.
std::optional<std::pair<int, int>> monthOf(const char (&date)[9]) {
  std::string_view d(date, 8);
  auto digits = [&](size_t at) -> int {
    if (!std::isdigit(uint8_t(d[at])) || !std::isdigit(uint8_t(d[at + 1]))) return -1;
    return (d[at] - '0') * 10 + (d[at + 1] - '0');
  };
  int month = digits(0), year = digits(6);
  if (month < 1 || month > 12 || year < 0 || d[2] != '/' || d[5] != '/') return std::nullopt;
  return std::pair{year < 80 ? 2000 + year : 1900 + year, month};
}

// The month that ended by the clock: on the first day of a month it is the
// one before, else the month under way.
std::pair<int, int> monthByClock() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int year = local.tm_year + 1900, month = local.tm_mon + 1;
  if (local.tm_mday == 1 && --month == 0) {
    month = 12;
    --year;
  }
  return {year, month};
}

// qvx-YYYY-MM.scr, or with -2, -3 ... behind it when that one is taken.
std::string archiveName(std::pair<int, int> month, const fs::path& dir) {
  char base[32];
  std::snprintf(base, sizeof base, "qvx-%04d-%02d", month.first, month.second);
  std::string name = std::string(base) + ".scr";
  for (int n = 2; fs::exists(dir / name); ++n)
    name = std::string(base) + "-" + std::to_string(n) + ".scr";
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = pc::answerInfoOption(argc, argv, "qvxmonth", usageText)) return *status;
  // qvx.lms is written only here, and always under this lock too.
  auto lock = pc::FileLock::acquire(scoreFile);
  if (!lock) {
    std::fprintf(stderr, "qvxmonth: cannot lock %s: %s: nothing changed\n", scoreFile,
                 std::strerror(errno));
    return 1;
  }
  std::string scores = pc::resolveDosPath(scoreFile);
  std::optional<records::ScoreRecord> winner = leader(scores);
  if (!winner) {
    std::printf("qvxmonth: no scores in %s: nothing changed\n", scoreFile);
    return 0;
  }
  auto bytes = records::encodeScoreRecord(*winner);
  if (!pc::replaceFile(winnerFile, bytes)) {
    std::fprintf(stderr, "qvxmonth: cannot write %s: nothing changed\n", winnerFile);
    return 1;
  }
  fs::path dir = fs::path(scores).parent_path();
  if (dir.empty()) dir = ".";
  std::string archive = archiveName(monthOf(winner->lastDate).value_or(monthByClock()), dir);
  std::error_code error;
  fs::rename(scores, dir / archive, error);
  if (error) {
    std::fprintf(stderr, "qvxmonth: cannot move %s to %s: %s\n", scoreFile, archive.c_str(),
                 error.message().c_str());
    return 1;
  }
  std::string name(winner->name, strnlen(winner->name, sizeof winner->name));
  std::printf("qvxmonth: last month's winner is %s with %ld; the scores are in %s\n", name.c_str(),
              long(winner->total), archive.c_str());
  return 0;
}
