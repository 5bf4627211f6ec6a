// The host's side of DOS load and execute: a child process, forked and
// executed, waited for.
#pragma once

#include <memory>

#include "pc/child_programs.h"

namespace pc::host {

std::unique_ptr<ChildPrograms> makeChildProcesses();

}  // namespace pc::host
