#pragma once
// LoadPacer: delays the completion of a file load by game time. A paced load
// counts its file's size down at a fixed number of bytes per game tick and
// only then runs its completion. One load is paced at a time.

#include <cstdint>
#include <functional>
#include <string>

namespace zalvern::formats {

// The kind of a file from its extension: 1 "3DT", 2 "ADP", 0 anything else.
int loadKindFromExtension(std::string const& path);

class LoadPacer {
 public:
  // The size of the file a game path names; 0 when unknown.
  std::function<unsigned(std::string const& path)> fileSize;

  // 0 no pacing; 1 (0x20000 bytes a tick) and 2 (0x10000) paced.
  void setMode(int mode);
  // Starts a load; false (neither callback run) when the file has no size.
  bool start(std::string const& path, std::function<void()> completion, std::function<void()> cancel);
  void tick();
  // True when no load is pending; a completed load becomes idle here.
  bool pollFinished();
  // Ends the active load through its cancel callback and resets the counters.
  void cancel();
  // Runs the cancel callback of an active load and drops both callbacks.
  void abort();

  int mode() const { return mode_; }
  int rate() const { return rate_; }
  bool active() const { return active_; }
  int kind() const { return kind_; }
  int count() const { return count_; }
  int begun() const { return begun_; }
  int remaining() const { return remaining_; }
  int size() const { return size_; }
  uint64_t ticks() const { return ticks_; }

 private:
  int mode_ = 0;
  int rate_ = 0x20000;
  bool active_ = false;
  int kind_ = -1;
  int count_ = 0;
  int begun_ = 0;
  int remaining_ = 0;
  int size_ = 0;
  std::function<void()> completion_;
  std::function<void()> cancel_;
  uint64_t ticks_ = 0;
};

}  // namespace zalvern::formats
