// Before the door starts, the wait for the callers of listening lines: the
// door takes a port without carrier for a call already over.
#pragma once

#include <array>
#include <memory>

#include "pc/host/signals.h"
#include "pc/line.h"

namespace pc::host {

// Waits until every listening line among lines has its caller, telling
// standard error where each waits. A signal (Ctrl-C at the sysop's terminal,
// SIGTERM) ends the wait early and is left for the machine to act on.
void waitForCallers(const std::array<std::unique_ptr<Line>, 4>& lines, SignalSource* signals);

}  // namespace pc::host
