// A file the door shares that could not be read or written: said on
// standard error, and the door's exit status becomes 1, so that the BBS and
// the sysop learn of it.
#pragma once

namespace records {

// "quizdoor: <what> <file>: <reason>" (without the reason when null).
void reportFileTrouble(const char* what, const char* file, const char* reason);

}  // namespace records
