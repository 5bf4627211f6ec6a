// Files by their DOS names. A DOS name may use "\" or "/" between its parts,
// and each part matches a Linux name that differs only in case when no exact
// match exists, so "QVX.USR" opens qvx.usr and "DOOR.SYS" opens door.sys.
// DOS sharing modes become fcntl locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

// The Linux path that a DOS name stands for. Parts that do not exist are
// kept as written (a file about to be created keeps its given name).
std::string resolveDosPath(std::string_view dosPath);
bool dosFileExists(std::string_view dosPath);
// The Linux path of the lock file that guards a shared file: "<name>.lck",
// beside the file a symbolic link leads to.
std::string lockFilePath(std::string_view dosPath);

enum class OpenMode {
  read,       // existing file, reading
  readWrite,  // existing file, reading and writing
  create,     // created or truncated, writing
  append,     // created if missing, writing at the end
  // (create and append never make a file through a link that leads nowhere)
};
enum class Sharing { denyNone, denyAll };

// Why an open failed: the file is not there (a directory is no file), another
// process holds it, or the file system refused it some other way (a link
// to a file that is not there among them: errno ENOENT).
enum class OpenError : uint8_t { none, missing, refused, failed };

// The operations a fault hook can stand in the way of.
enum class FileOp : uint8_t { open, read, write, close, lockQuery, lock, rename, sync, remove };
// A test's stand-in for a full disk or a network file system that loses a
// file: asked before each operation with the Linux path it acts on and, in
// `room`, the bytes a read or write is about to move (0 otherwise). It
// returns 0 to let the operation run, or the errno that fails it; it may
// lower `room` to cut the transfer short (with an errno, after that many
// bytes). Off (empty) unless a test sets it.
using FileFaultHook = std::function<int(FileOp op, const std::string& path, size_t& room)>;
void setFileFaultHook(FileFaultHook hook);

class DosFile {
 public:
  static std::optional<DosFile> open(std::string_view dosPath, OpenMode mode,
                                     Sharing sharing = Sharing::denyNone,
                                     OpenError* error = nullptr);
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
  // Cuts the file to `length` bytes.
  bool truncate(long length);
  // The whole file in one read, trusted only when the bytes read are as
  // many as the file's length says.
  std::optional<std::vector<uint8_t>> readAll();
  // The file's bytes on the disk, not only in the system's cache.
  bool sync();
  // False when the file system reports an error on the close.
  bool close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  DosFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;  // for the fault hook
};

// An exclusive lock on "<name>.lck" beside a file that several nodes share
// (beside the file a symbolic link leads to), held while the object lives.
enum class LockTry : uint8_t { held, busy, failed };
class LockWaiter;
class FileLock {
 public:
  // Waits for another holder to let go; for programs without a door.
  static std::optional<FileLock> acquire(std::string_view dosPath);
  // One try that never blocks; `outcome` says whether another holder has it
  // or another host is making the lock file this moment (busy), or the lock
  // file cannot be had at all (failed).
  static std::optional<FileLock> tryAcquire(std::string_view dosPath, LockTry* outcome = nullptr);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();

 private:
  friend class LockWaiter;  // hands over the descriptor it waited on
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The lock file's descriptor for a waiter: opened (made if missing), or -1
// with errno, EEXIST when another host is making it this moment.
int openLockFile(const std::string& lockPath);
// One try at the lock on a descriptor of the lock file, as tryAcquire makes.
LockTry tryLockFile(int fd, const std::string& lockPath);

// Replaces a whole file: the bytes go to a temporary file in the same
// directory, "~NAME.XXXXXX.tmp", which is synced and renamed over the old
// one. A symbolic link is written through: the file it leads to is the one
// replaced, beside itself, and the link stays; a link that leads nowhere is
// refused (ENOENT). On any failure the old file stays as it was, errno says
// why, and the result is false. Run it holding the lock every writer of the file takes:
// it first removes the temporary files an earlier save of the same file
// left behind when it was killed before its rename. `afterRename` runs as
// soon as the new file is in place, before the directory is synced, so that
// a write that belongs with it follows with nothing in between.
// `beforeRename` runs once the new file is whole on the disk, just before
// the rename: false (with errno set) stops the save there, as a failure.
bool replaceFile(std::string_view dosPath, std::span<const uint8_t> bytes,
                 const std::function<void()>& afterRename = {},
                 const std::function<bool()>& beforeRename = {});

// The file's name taken away; true also when there was none.
bool removeFile(std::string_view dosPath);
// The directory that holds the file synced, so that files made, renamed or
// removed in it stay so.
bool syncDirectoryOf(std::string_view dosPath);

// A new file with these bytes, synced; never over a file that is there
// (errno EEXIST then). On a failure nothing is left behind and errno says why.
bool createNewFile(std::string_view dosPath, std::span<const uint8_t> bytes);

// What a symbolic link holds when the file it leads to is not there (a
// share that is not mounted); nothing for a plain file, a missing name or a
// link that leads to a file.
std::optional<std::string> danglingLink(std::string_view dosPath);

// Whether replaceFile could put a file there: the name is no directory (nor
// a link that leads nowhere) and the directory of the file it stands for
// takes a temporary file, which is made and taken away again.
// The file itself, if there is one, is not touched. errno says why not.
bool canReplaceFile(std::string_view dosPath);

}  // namespace pc
