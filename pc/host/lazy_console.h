// A console that takes the terminal only when there is first something to
// show. Until then the terminal is left as it is, so that what the program
// prints before its screen is up (a start-up error) stays readable after it
// ends.
#pragma once

#include <functional>
#include <memory>

#include "pc/local_console.h"

namespace pc::host {

// `make` builds the real console; it is called at the first render. A null
// result leaves the console headless.
std::unique_ptr<LocalConsole> makeLazyConsole(std::function<std::unique_ptr<LocalConsole>()> make);

}  // namespace pc::host
