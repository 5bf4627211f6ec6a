// A file as the door found it, kept beside it before a rewrite leaves some
// of it out, so that the sysop can see what was there.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "records/left_out.h"

namespace records {

// The copy's name: "<file>.bad-YYYYMMDD-HHMMSS" by the machine's clock.
std::string keptCopyName(const char* dosPath);

// The bytes into a new file of that name, or with "-2", "-3", ... behind it
// when another copy of the same second has it: never over another file.
// Said on standard error and in the log, with what the rewrite leaves out.
// False when no copy could be made (said too): nothing may replace the file.
bool keepAsFound(const char* dosPath, std::span<const uint8_t> bytes, const LeftOut& leftOut);

}  // namespace records
