#include "formats/replace_file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "formats/replace_file_calls.h"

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
void keepPermissions(int, fs::path const&) {}
void syncFolder(fs::path const&) {}
#else
int openFresh(fs::path const& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long writeSome(int fd, char const* data, std::size_t size) {
  return static_cast<long>(::write(fd, data, size));
}
int flushToDisk(int fd) { return ::fsync(fd); }
int closeFile(int fd) { return ::close(fd); }
// Gives the new file the mode and owner of the regular file it replaces
// (best effort: only the administrator may give a file away).
void keepPermissions(int fd, fs::path const& replaced) {
  struct stat old {};
  if (::lstat(replaced.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  struct stat fresh {};
  if (::fstat(fd, &fresh) == 0 && (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)) {
    (void)::fchown(fd, old.st_uid, old.st_gid);  // refused to others than the administrator: the mode still holds
  }
  (void)::fchmod(fd, old.st_mode & 07777);  // a failure leaves the new file's default mode
}
// Makes the rename itself durable (best effort: not every file system allows it).
void syncFolder(fs::path const& folder) {
  int const fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}
#endif

void renameOver(fs::path const& from, fs::path const& to, std::error_code& error) { fs::rename(from, to, error); }

ReplaceFileCalls const kSystemCalls{openFresh, writeSome, flushToDisk, closeFile, renameOver, syncFolder};
ReplaceFileCalls const* activeCalls = &kSystemCalls;

std::string systemError(int error) { return std::generic_category().message(error); }

}  // namespace

ReplaceFileCalls const& systemReplaceFileCalls() { return kSystemCalls; }

ReplaceFileCallsForTest::ReplaceFileCallsForTest(ReplaceFileCalls calls) : calls_(calls), previous_(activeCalls) {
  activeCalls = &calls_;
}

ReplaceFileCallsForTest::~ReplaceFileCallsForTest() { activeCalls = previous_; }

fs::path temporaryFileFor(fs::path const& path) {
  fs::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

Result<bool> replaceFileContents(fs::path const& path, std::span<uint8_t const> bytes, ReplaceStage* failedStage) {
  return replaceFileContents(path, std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()),
                             failedStage);
}

Result<bool> replaceFileContents(fs::path const& path, std::string_view bytes, ReplaceStage* failedStage) {
  ReplaceFileCalls const& calls = *activeCalls;
  auto stage = [failedStage](ReplaceStage at) {
    if (failedStage != nullptr) *failedStage = at;
  };
  fs::path const temporary = temporaryFileFor(path);

  // A temporary file left by an earlier run (or anything else of that name,
  // such as a link) is removed, so the new one is always created by us.
  std::error_code ignored;
  fs::remove(temporary, ignored);
  int const fd = calls.openFresh(temporary);
  if (fd < 0) {
    stage(ReplaceStage::create);
    return Failure{systemError(errno)};
  }

  auto abandon = [&](int error) -> Result<bool> {
    stage(ReplaceStage::write);
    calls.closeFile(fd);
    std::error_code removeError;
    fs::remove(temporary, removeError);
    return Failure{systemError(error)};
  };

  std::size_t written = 0;
  while (written < bytes.size()) {
    long const n = calls.writeSome(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    if (n == 0) return abandon(EIO);
    written += static_cast<std::size_t>(n);
  }
  // The bytes reach the disk before the name does: a crash after the rename
  // never leaves the file empty or partly written.
  if (calls.flushFile(fd) != 0) return abandon(errno);
  keepPermissions(fd, path);
  if (calls.closeFile(fd) != 0) {
    int const error = errno;
    stage(ReplaceStage::write);
    std::error_code removeError;
    fs::remove(temporary, removeError);
    return Failure{systemError(error)};
  }

  std::error_code renameError;
  calls.rename(temporary, path, renameError);
  if (renameError) {
    stage(ReplaceStage::replace);
    std::error_code removeError;
    fs::remove(temporary, removeError);
    return Failure{renameError.message()};
  }
  calls.flushFolder(path.parent_path());
  return true;
}

Result<bool> replaceLinkedFile(fs::path const& path, std::string_view bytes, ReplaceStage* failedStage,
                               fs::path* file) {
  auto const target = linkTarget(path);
  if (!target.ok()) {
    if (failedStage != nullptr) *failedStage = ReplaceStage::link;
    return failureOf(target);
  }
  if (file != nullptr) *file = target.value();
  if (refusedAsReadOnly(target.value())) {
    if (failedStage != nullptr) *failedStage = ReplaceStage::readOnly;
    return Failure{"read-only"};
  }
  return replaceFileContents(target.value(), bytes, failedStage);
}

Result<fs::path> linkTarget(fs::path const& path) {
  // As many links as the system itself follows in one path.
  constexpr int kMaxLinks = 40;
  fs::path current = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) {
      if (ec && ec != std::errc::no_such_file_or_directory) return Failure{ec.message()};
      return current;
    }
    fs::path const target = fs::read_symlink(current, ec);
    if (ec) return Failure{ec.message()};
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return Failure{std::make_error_code(std::errc::too_many_symbolic_link_levels).message()};
}

bool userMayWrite(fs::path const& path) {
  std::error_code ec;
  fs::perms const perms = fs::status(path, ec).permissions();
  if (ec) return false;
  constexpr fs::perms kAnyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if ((perms & kAnyWrite) == fs::perms::none) return false;
#ifdef _WIN32
  return true;
#else
  return ::access(path.c_str(), W_OK) == 0;
#endif
}

bool refusedAsReadOnly(fs::path const& path) {
  auto const target = linkTarget(path);
  if (!target.ok()) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(target.value(), ec)) && !userMayWrite(target.value());
}

}  // namespace zalvern
