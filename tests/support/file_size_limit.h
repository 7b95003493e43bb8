#pragma once
// A limit on the size of the files the process writes, standing for a full
// disk: writes past it fail (the signal the system would send is ignored
// while the limit is in place). The previous limit returns with the object.

#include <csignal>

#include <sys/resource.h>

namespace zalvern::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(FileSizeLimit const&) = delete;
  FileSizeLimit& operator=(FileSizeLimit const&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace zalvern::testing
