/*
 * Holds one load's callbacks and counts its size down before completing it. start() arms the load,
 * tick() lowers the remaining bytes and runs the completion, and pollFinished() then makes the
 * pacer idle. Until that poll, a completed load still counts as active.
 */
#include "formats/load_pacer.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace zalvern::formats {

int loadKindFromExtension(std::string const& path) {
  std::size_t const slash = path.find_last_of("/\\");
  std::size_t const nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t const dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "a.3DT/file" gives 0.
  if (dot == std::string::npos || dot < nameStart) return 0;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (extension == "3DT") return 1;
  if (extension == "ADP") return 2;
  return 0;
}

void LoadPacer::setMode(int mode) {
  mode_ = mode;
  // Any other mode leaves the rate as it was.
  if (mode == 1) rate_ = 0x20000;
  else if (mode == 2) rate_ = 0x10000;
}

bool LoadPacer::start(std::string const& path, std::function<void()> completion, std::function<void()> cancel) {
  if (active_) {
    abort();
    remaining_ = 0;
    kind_ = -1;
  }
  count_ = 0;
  unsigned const bytes = fileSize ? fileSize(path) : 0u;
  size_ = static_cast<int>(std::min<unsigned>(bytes, INT_MAX));
  if (size_ == 0) {
    remaining_ = 0;
    count_ = 0;
    kind_ = -1;
    return false;
  }
  active_ = true;
  kind_ = loadKindFromExtension(path);
  count_ = 1;
  completion_ = std::move(completion);
  cancel_ = std::move(cancel);
  begun_ = 0;
  remaining_ = 0;
  // Unpaced loads complete inside start(), with the counters set so that the next poll reports
  // them finished.
  if (mode_ == 0) {
    begun_ = 1;
    auto const run = std::exchange(completion_, nullptr);
    cancel_ = nullptr;
    if (run) run();
  }
  return true;
}

void LoadPacer::tick() {
  if (remaining_ == 0) {
    if (begun_ >= count_) return;
    ++ticks_;
    ++begun_;
    remaining_ = size_;
  } else {
    ++ticks_;
  }
  if (!active_) return;
  // The tick that begins a load also counts down. A size of 0x50000 at 0x20000 a tick leaves
  // 0x30000, then 0x10000, and completes on the third tick.
  if (remaining_ > rate_) {
    remaining_ -= rate_;
    return;
  }
  remaining_ = 0;
  // Both members are emptied before the call, so a completion that starts another load neither
  // runs again nor triggers its own cancel callback.
  auto const run = std::exchange(completion_, nullptr);
  cancel_ = nullptr;
  if (run) run();
}

bool LoadPacer::pollFinished() {
  if (!active_) return true;
  // Before the first tick remaining_ is also 0; begun_ still differing from count_ marks the load
  // as pending.
  if (remaining_ != 0 || count_ != begun_) return false;
  active_ = false;
  completion_ = nullptr;
  cancel_ = nullptr;
  return true;
}

void LoadPacer::cancel() {
  abort();
  remaining_ = 0;
  count_ = 0;
  kind_ = -1;
}

void LoadPacer::abort() {
  if (active_) {
    // The load is still active while its cancel callback runs.
    auto const run = std::exchange(cancel_, nullptr);
    completion_ = nullptr;
    if (run) run();
  }
  completion_ = nullptr;
  cancel_ = nullptr;
  active_ = false;
}

}  // namespace zalvern::formats
