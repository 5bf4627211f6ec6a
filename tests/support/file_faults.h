// The file layer's fault hook, set for the life of the object: a test's full
// disk or lost network file.
#pragma once

#include <algorithm>
#include <cerrno>
#include <memory>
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

// Whether a Linux path names exactly this file of the scratch directory.
inline bool named(const std::string& path, const std::string& name) {
  return path == name || path.ends_with("/" + name);
}

// A network file system that lost the file under the lock: what the door
// reads of it cannot be trusted.
struct LostFile {
  const char* what;
  pc::FileOp op;
  int error;  // 0: stale contents that end early
};
constexpr LostFile lostFiles[] = {
    {"open fails", pc::FileOp::open, ESTALE},
    {"lock query fails", pc::FileOp::lockQuery, ENOENT},
    {"read fails", pc::FileOp::read, ENOENT},
    {"stale contents, shorter than the file", pc::FileOp::read, 0},
    {"close fails", pc::FileOp::close, ENOENT},
};

// The fault on every operation of its kind on the named file; stale
// contents end after `recordSize` bytes, whatever length the file has.
inline pc::FileFaultHook losing(const std::string& name, const LostFile& lost, size_t recordSize) {
  auto given = std::make_shared<size_t>(0);
  return [=](pc::FileOp op, const std::string& path, size_t& room) {
    if (op != lost.op || !named(path, name)) return 0;
    if (lost.error) return lost.error;
    room = std::min(room, recordSize - std::min(*given, recordSize));
    *given += room;
    return 0;
  };
}

// The hook, until the first operation it fails or cuts short.
inline pc::FileFaultHook once(pc::FileFaultHook hook) {
  auto first = std::make_shared<bool>(true);
  return [=](pc::FileOp op, const std::string& path, size_t& room) {
    if (!*first) return 0;
    const size_t asked = room;
    int error = hook(op, path, room);
    if (error || room < asked) *first = false;
    return error;
  };
}

}  // namespace qvxtest
