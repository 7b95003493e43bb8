#pragma once
// Captures what the default logger writes while the object lives, so that a
// test can check the exact messages that were logged.

#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zalvern::testing {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(LogCapture const&) = delete;
  LogCapture& operator=(LogCapture const&) = delete;

  // The messages logged so far, without level or time.
  std::vector<std::string> messages() const;
  // How many messages equal `text` exactly.
  size_t count(std::string_view text) const;
  // Whether any message contains `part`.
  bool contains(std::string_view part) const;
  void clear();

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace zalvern::testing
