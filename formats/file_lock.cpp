/*
 * Takes an exclusive lock by polling: open or create the lock file, try the lock without blocking,
 * and sleep between tries until the deadline. The Windows and POSIX halves follow the same steps
 * over a handle and a file descriptor. The FileLock owns what was opened, and closing it releases
 * the lock, so a caller must keep the object alive while it needs the protection. A successful
 * acquire may still hold nothing; held() tells the two apart.
 */
#include "formats/file_lock.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace zalvern {
namespace fs = std::filesystem;

namespace {

// How often a waiting lock asks again.
constexpr std::chrono::milliseconds kLockRetry{20};
constexpr char const* kLockBusy = "another program holds it";

#ifndef _WIN32
// The lock file cannot be made because the folder takes no new file.
bool folderTakesNoFile(int error) {
  return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == EROFS;
}
#endif

}  // namespace

#ifdef _WIN32

FileLock::~FileLock() {
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
}

// Emptying the source keeps its destructor from closing the handle that now belongs here.
FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  // Without this test, self-assignment would close the handle and then keep its stale value.
  if (this != &other) {
    if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool FileLock::held() const { return handle_ != nullptr; }

Result<FileLock> FileLock::acquire(fs::path const& lockFile, std::chrono::milliseconds wait) {
  HANDLE const file = ::CreateFileW(lockFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD const error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
      return FileLock{};
    }
    return Failure{std::system_category().message(static_cast<int>(error))};
  }
  // Owned from here on, so the failure returns in the loop also close the file.
  FileLock lock;
  lock.handle_ = file;
  auto const deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED whole{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
      return lock;
    }
    DWORD const error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION) return Failure{std::system_category().message(static_cast<int>(error))};
    // Tested after a failed try, so a wait of 0 still tries once. With 50 ms, quick tries fall
    // near 0, 20, 40 and 60 ms, and the last gives up.
    if (std::chrono::steady_clock::now() >= deadline) return Failure{kLockBusy};
    std::this_thread::sleep_for(kLockRetry);
  }
}

#else

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // lets the lock go
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FileLock::held() const { return fd_ >= 0; }

// O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold the
// lock after this object closes its own.
Result<FileLock> FileLock::acquire(fs::path const& lockFile, std::chrono::milliseconds wait) {
  // Read access is enough for the lock, and lets a lock file made by another
  // user serve; a link in its place is not followed.
  int const fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    int const error = errno;
    if (folderTakesNoFile(error)) return FileLock{};
    return Failure{std::generic_category().message(error)};
  }
  FileLock lock;
  lock.fd_ = fd;
  auto const deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    int const error = errno;
    // A signal interrupted the call, so it is repeated at once, without a sleep or a look at the
    // deadline.
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) return Failure{std::generic_category().message(error)};
    if (std::chrono::steady_clock::now() >= deadline) return Failure{kLockBusy};
    std::this_thread::sleep_for(kLockRetry);
  }
}

#endif

}  // namespace zalvern
