// The file layer's fault hook, set for the life of the object: a test's full
// disk or lost network file.
#pragma once

#include <string>
#include <utility>

#include "pc/dos_files.h"

namespace qvxtest {

class FileFaults {
 public:
  explicit FileFaults(pc::FileFaultHook hook) { pc::setFileFaultHook(std::move(hook)); }
  ~FileFaults() { pc::setFileFaultHook({}); }
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;
};

// Whether a Linux path names the file, or a temporary file of its save.
inline bool about(const std::string& path, const std::string& name) {
  return path.find(name) != std::string::npos;
}

}  // namespace qvxtest
