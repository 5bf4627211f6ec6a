// What the door says to its sysop: one line on standard error, never on a
// caller's line. Every such line of the door goes through here, so that the
// door's log can keep them too.
#pragma once

#include <string_view>

namespace pc {

// One line (without its line end) on standard error, written whole.
void tellSysop(std::string_view line);

}  // namespace pc
