// The options of a qvx.cfg on the command line, shared by qvxcfg and
// quizdoor-dir: --system, --bbs, --sysop, --bulletin, --graphic-bulletin,
// --rounds and --top, each with its value.
#pragma once

#include <string>

#include "codecs/quiz_config.h"

namespace tools {

// The options' lines of a usage text, indented by the caller's prefix.
constexpr const char* configOptionsUsage =
    "[--system PATH] [--bbs NAME] [--sysop NAME] [--bulletin PATH]\n"
    "    [--graphic-bulletin PATH] [--rounds N] [--top N]";

// Sets the field an option names; false when no field has that name. A text
// cut to its field's width is said on standard error, under the program's name.
bool setConfigOption(setup::QuizConfig& config, const std::string& option, const char* value,
                     const char* program);

// Writes the record to a file; false (said with perror) when it cannot.
bool writeConfigFile(const setup::QuizConfig& config, const std::string& path);

}  // namespace tools
