// The files of the benchmarks' door directories: the board's qvx.cfg and
// the caller's DOOR.SYS, written as a BBS would leave them.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

void writeFile(const std::filesystem::path& path, const std::string& bytes);
// qvx.cfg naming `dropFile`: "Bench BBS", its sysop, 3 rounds a day and
// `topScores` listed.
std::string benchConfig(const char* dropFile, int topScores = 0);
// DOOR.SYS of BENCH CALLER on `port` ("COM0:" for a local login) at `speed`,
// with 60 minutes left and `pageLength` lines a page (0: no paging).
std::string benchDoorSys(const char* port, const char* speed, int pageLength = 23);

}  // namespace bench
