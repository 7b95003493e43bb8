#pragma once
// Captures what is logged through spdlog's default logger while it lives, so
// tests can check the warnings and messages of a component.

#include <spdlog/common.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace zalvern::testing {

struct LoggedLine {
  spdlog::level::level_enum level;
  std::string text;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(LogCapture const&) = delete;
  LogCapture& operator=(LogCapture const&) = delete;

  std::vector<LoggedLine> lines() const;
  // True when a line of that level equals the text.
  bool has(spdlog::level::level_enum level, std::string_view text) const;
  // The lines of one level, in order.
  std::vector<std::string> at(spdlog::level::level_enum level) const;

  struct Store {
    mutable std::mutex mutex;
    std::vector<LoggedLine> lines;
  };

 private:
  std::shared_ptr<Store> store_;
  std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace zalvern::testing
