#pragma once
// The system calls through which a file's contents are replaced, as a table:
// the temporary file opened, written, flushed to the disk and closed, renamed
// over the file, and the folder flushed so that the rename lasts. The program
// always uses the system's own calls; a test puts a table of its own in their
// place for as long as a ReplaceFileCallsForTest lives, to see the order of
// the calls or to make one of them fail. A failing call answers -1 (or an
// error code) and leaves its reason in errno, as the system's do.

#include <cstddef>
#include <filesystem>
#include <system_error>

namespace zalvern {

struct ReplaceFileCalls {
  // A new file, which must not exist yet; its descriptor, or -1.
  int (*openFresh)(std::filesystem::path const& path);
  // Writes part of the bytes; how many, or -1.
  long (*writeSome)(int fd, char const* data, std::size_t size);
  int (*flushFile)(int fd);
  int (*closeFile)(int fd);
  void (*rename)(std::filesystem::path const& from, std::filesystem::path const& to, std::error_code& error);
  // Best effort: a failure is not reported.
  void (*flushFolder)(std::filesystem::path const& folder);
};

// The system's own calls.
ReplaceFileCalls const& systemReplaceFileCalls();

// Replacements go through `calls` while this lives (main thread, tests only).
class ReplaceFileCallsForTest {
 public:
  explicit ReplaceFileCallsForTest(ReplaceFileCalls calls);
  ~ReplaceFileCallsForTest();
  ReplaceFileCallsForTest(ReplaceFileCallsForTest const&) = delete;
  ReplaceFileCallsForTest& operator=(ReplaceFileCallsForTest const&) = delete;

 private:
  ReplaceFileCalls calls_;
  ReplaceFileCalls const* previous_;
};

}  // namespace zalvern
