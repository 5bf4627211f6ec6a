// The answers every program gives before it starts: --version prints its
// name and the version, --help its usage, both on standard output.
#pragma once

#include <cstdio>
#include <cstring>
#include <optional>

#ifndef QVX_VERSION
#error "the build defines QVX_VERSION"
#endif

namespace pc {

// The exit status when the only argument is --version or --help (after
// printing the answer); nothing for any other command line.
inline std::optional<int> answerInfoOption(int argc, const char* const* argv, const char* program,
                                           const char* usage) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", program, QVX_VERSION);
  } else if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usage, stdout);
  } else {
    return std::nullopt;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace pc
