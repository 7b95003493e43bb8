#include "formats/replace_file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace zalvern {
namespace fs = std::filesystem;

namespace {

// Thin wrappers over the two systems' descriptor calls.
#ifdef _WIN32
int openFresh(fs::path const& path) {
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long writeSome(int fd, char const* data, std::size_t size) {
  unsigned const chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
  return ::_write(fd, data, chunk);
}
int flushToDisk(int fd) { return ::_commit(fd); }
int closeFile(int fd) { return ::_close(fd); }
#else
int openFresh(fs::path const& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long writeSome(int fd, char const* data, std::size_t size) {
  return static_cast<long>(::write(fd, data, size));
}
int flushToDisk(int fd) { return ::fsync(fd); }
int closeFile(int fd) { return ::close(fd); }
#endif

std::string systemError(int error) { return std::generic_category().message(error); }

}  // namespace

Result<bool> replaceFileContents(fs::path const& path, std::string_view bytes) {
  fs::path temporary = path;
  temporary += ".tmp";

  // A temporary file left by an earlier run (or anything else of that name,
  // such as a link) is removed, so the new one is always created by us.
  std::error_code ignored;
  fs::remove(temporary, ignored);
  int const fd = openFresh(temporary);
  if (fd < 0) return Failure{systemError(errno)};

  auto abandon = [&](int error) -> Result<bool> {
    closeFile(fd);
    std::error_code removeError;
    fs::remove(temporary, removeError);
    return Failure{systemError(error)};
  };

  std::size_t written = 0;
  while (written < bytes.size()) {
    long const n = writeSome(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    if (n == 0) return abandon(EIO);
    written += static_cast<std::size_t>(n);
  }
  if (flushToDisk(fd) != 0) return abandon(errno);
  if (closeFile(fd) != 0) {
    int const error = errno;
    std::error_code removeError;
    fs::remove(temporary, removeError);
    return Failure{systemError(error)};
  }

  std::error_code renameError;
  fs::rename(temporary, path, renameError);
  if (renameError) {
    std::error_code removeError;
    fs::remove(temporary, removeError);
    return Failure{renameError.message()};
  }
  return true;
}

}  // namespace zalvern
