// Showing a text or ANSI file to the caller and on the local screen, a
// screenful at a time, with the "More: " prompt.
#pragma once

#include <cstdint>

namespace door {

// 0 when the file was shown (or stopped), 1 when it cannot be opened.
uint16_t doorShowFile(const char* path);
// 0 go on without pausing, 1 go on, 2 stop.
uint16_t doorMorePrompt();

}  // namespace door
