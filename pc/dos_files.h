// Files by their DOS names. A DOS name may use "\" or "/" between its parts,
// and each part matches a Linux name that differs only in case when no exact
// match exists, so "QVX.USR" opens qvx.usr and "DOOR.SYS" opens door.sys.
// DOS sharing modes become fcntl locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pc {

// The Linux path that a DOS name stands for. Parts that do not exist are
// kept as written (a file about to be created keeps its given name).
std::string resolveDosPath(std::string_view dosPath);
bool dosFileExists(std::string_view dosPath);

enum class OpenMode {
  read,       // existing file, reading
  readWrite,  // existing file, reading and writing
  create,     // created or truncated, writing
  append,     // created if missing, writing at the end
};
enum class Sharing { denyNone, denyAll };

class DosFile {
 public:
  static std::optional<DosFile> open(std::string_view dosPath, OpenMode mode,
                                     Sharing sharing = Sharing::denyNone);
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  // Bytes moved, or -1 on an error.
  long read(void* buffer, size_t count);
  long write(const void* buffer, size_t count);
  // Position from the start of the file; false when refused.
  bool seek(long offset);
  long length() const;
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  explicit DosFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// An exclusive lock on "<name>.lck" beside a file that several nodes share,
// held while the object lives. Waits for another holder to let go.
class FileLock {
 public:
  static std::optional<FileLock> acquire(std::string_view dosPath);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Replaces a whole file: the bytes go to a temporary file in the same
// directory, which is synced and renamed over the old one. On any failure the
// old file stays as it was and the result is false.
bool replaceFile(std::string_view dosPath, std::span<const uint8_t> bytes);

}  // namespace pc
