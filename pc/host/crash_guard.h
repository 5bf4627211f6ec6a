// A last resort for the sysop's terminal: when the program dies of SIGSEGV,
// SIGBUS or SIGABRT, give the terminal back first (with async-signal-safe
// calls only), then die of the same signal as before (with whatever handler
// was there, a sanitizer's for instance).
#pragma once

namespace pc::host {

// Installs the guard once; later calls do nothing.
void installCrashGuard();

}  // namespace pc::host
