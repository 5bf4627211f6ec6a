// Waiting for the lock of a file that nodes share, as the door waits for
// anything: idle, with the tick, the carrier watch and the signals running.
// The door hears the moment the lock is free (pc/lock_waiter.h), and a
// long wait is said: to the caller after a few seconds, to the sysop after
// half a minute.
#pragma once

#include <optional>

#include "pc/dos_files.h"

namespace records {

// What the caller reads, on a line of its own, when the wait goes on.
constexpr const char* savingNote = "Saving your score: waiting for another node to finish...";
constexpr const char* checkingNote =
    "Looking up today's rounds: waiting for another node to finish...";

// The lock, once another node lets go. A door that must end waits
// lockGraceMs more for it; after that, or when the lock file cannot be had
// at all, nothing, and the trouble has been reported. `callerNote` is what
// the caller is told after callerNoticeMs of waiting.
std::optional<pc::FileLock> waitForLock(const char* dosPath, const char* callerNote = savingNote);

constexpr unsigned lockGraceMs = 10000;
constexpr unsigned callerNoticeMs = 5000;
constexpr unsigned sysopNoticeMs = 30000;

}  // namespace records
