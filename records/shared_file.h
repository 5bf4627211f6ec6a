// Opening and reading a file that nodes share, trusting only what is sure.
// On a network file system an open can succeed on a file another host has
// just renamed away, and then its reads, its close or a lock query fail, or
// its contents are stale and shorter than its length: each of these is
// tried again a few times before it counts as a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos_files.h"

namespace records {

enum class SharedRead : uint8_t { whole, missing, failed };

// The whole file in `bytes`. Only a file that is not there (no such name,
// or a directory) is missing; a symbolic link to a file that is not there
// (a share that is not mounted) is a failure. On a failure errno says why.
SharedRead readSharedFile(const char* dosPath, std::vector<uint8_t>& bytes);

// Why the file could not be read, for the sysop: errno's text, or what a
// link that leads nowhere holds ("a link to /srv/bbs/qvx.scr, which is not there").
std::string readFailure(const char* dosPath);

// The file opened with `mode`, tried again while the file system fails it;
// nothing when it still does (errno says why).
std::optional<pc::DosFile> openSharedFile(const char* dosPath, pc::OpenMode mode);

}  // namespace records
