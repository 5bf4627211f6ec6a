// The entry of quizdoor: configuration, door start, and the game's phases.
#pragma once

#include <string>

namespace game {

// argv[1] is the configuration file, argv[2] an optional port setting.
int quizMain(int argc, const char* const* argv);

// The start-up failure text of a doorStart code, with the drop-file path
// behind it where the code calls for one; at most 127 characters. Empty for
// a code with no text of its own, which the sysop's line alone tells.
std::string startErrorText(int code, const char* dropFilePath);

// The visit's line of a door that could not even start its machine.
void logFailedStart(const std::string& reason);

}  // namespace game
