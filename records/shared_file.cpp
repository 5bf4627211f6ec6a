// Opening and reading a file that nodes share, trusting only what is sure.
#include "records/shared_file.h"

#include <cerrno>
#include <cstring>

#include "pc/machine.h"

namespace records {
namespace {

constexpr int tries = 3;
constexpr unsigned pauseMs = 100;  // between tries, for the file system to settle

// One open, read and close of the whole file.
SharedRead readOnce(const char* dosPath, std::vector<uint8_t>& bytes) {
  pc::OpenError why = pc::OpenError::none;
  auto file = pc::DosFile::open(dosPath, pc::OpenMode::read, pc::Sharing::denyNone, &why);
  if (!file) return why == pc::OpenError::missing ? SharedRead::missing : SharedRead::failed;
  std::optional<std::vector<uint8_t>> read = file->readAll();
  int error = errno;
  bool closed = file->close();
  if (!read) {
    errno = error;
    return SharedRead::failed;
  }
  if (!closed) return SharedRead::failed;
  bytes = std::move(*read);
  return SharedRead::whole;
}

}  // namespace

SharedRead readSharedFile(const char* dosPath, std::vector<uint8_t>& bytes) {
  SharedRead result = SharedRead::failed;
  for (int i = 0; i < tries; ++i) {
    if (i > 0) pc::delay(pauseMs);
    result = readOnce(dosPath, bytes);
    if (result != SharedRead::failed) break;
  }
  if (result != SharedRead::whole) bytes.clear();
  return result;
}

std::string readFailure(const char* dosPath) {
  const int error = errno;
  if (std::optional<std::string> target = pc::danglingLink(dosPath)) {
    return "a link to " + *target + ", which is not there";
  }
  return std::strerror(error);
}

std::optional<pc::DosFile> openSharedFile(const char* dosPath, pc::OpenMode mode) {
  for (int i = 0; i < tries; ++i) {
    if (i > 0) pc::delay(pauseMs);
    if (auto file = pc::DosFile::open(dosPath, mode)) return file;
  }
  return std::nullopt;
}

}  // namespace records
