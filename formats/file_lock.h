#pragma once
// FileLock: an advisory lock that other programs honour, held on a lock file
// of its own. Two runs of the game that change one file each take the lock
// around their read, edit and write, so that neither writes over what the
// other wrote in between. The lock lives on a file beside the guarded one,
// not on that file itself: the guarded file is replaced by a rename, and a
// lock on the file replaced would not hold the new one. The lock file is
// created empty and never removed (removing it would let two holders lock two
// different files); one left behind is harmless. A lock is let go when the
// FileLock ends, and by the system when its program ends, however it ends.

#include <chrono>
#include <filesystem>

#include "formats/result.h"

namespace zalvern {

class FileLock {
 public:
  // Holds nothing.
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(FileLock const&) = delete;
  FileLock& operator=(FileLock const&) = delete;

  // Takes the lock of the lock file at the path, waiting at most `wait` while
  // another holds it; the error then is "another program holds it". A folder that takes no new
  // file (missing, read-only, not the user's) gives a FileLock that holds
  // nothing: no file can be replaced there either. Any other failure is an
  // error with the system's reason.
  static Result<FileLock> acquire(std::filesystem::path const& lockFile, std::chrono::milliseconds wait);

  bool held() const;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace zalvern
