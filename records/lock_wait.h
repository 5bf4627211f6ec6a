// Waiting for the lock of a file that nodes share, as the door waits for
// anything: it tries without blocking and idles between tries, with the
// tick, the carrier watch and the signals running.
#pragma once

#include <optional>

#include "pc/dos_files.h"

namespace records {

// The lock, once another node lets go. A door that must end waits
// lockGraceMs more for it; after that, or when the lock file cannot be had
// at all, nothing, and the trouble has been reported.
std::optional<pc::FileLock> waitForLock(const char* dosPath);

constexpr unsigned lockGraceMs = 10000;

}  // namespace records
