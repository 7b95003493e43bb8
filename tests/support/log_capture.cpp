/*
 * Swaps spdlog's default logger for one whose sink appends to a store in memory, and puts the old
 * logger back on destruction. The store is shared by the capture and its sink, so a logger that
 * someone still holds after the capture ends writes into live memory. Captures that overlap must
 * end in reverse order, or the wrong logger is restored.
 */
#include "tests/support/log_capture.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace zalvern::testing {

namespace {

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CaptureSink(std::shared_ptr<LogCapture::Store> store) : store_(std::move(store)) {}

 protected:
  void sink_it_(spdlog::details::log_msg const& message) override {
    // The base sink's own mutex covers only logging calls; readers in LogCapture do not take it,
    // so the store needs this second one.
    std::lock_guard lock(store_->mutex);
    // The payload is a view that is valid only during this call, hence the copy. It is the bare
    // message, without the time and level of a formatted line.
    store_->lines.push_back({message.level, std::string(message.payload.begin(), message.payload.end())});
  }
  void flush_() override {}

 private:
  std::shared_ptr<LogCapture::Store> store_;
};

}  // namespace

LogCapture::LogCapture() : store_(std::make_shared<Store>()), previous_(spdlog::default_logger()) {
  auto logger = std::make_shared<spdlog::logger>("capture", std::make_shared<CaptureSink>(store_));
  // A new spdlog logger starts at info level, which would drop debug and trace lines.
  logger->set_level(spdlog::level::trace);
  spdlog::set_default_logger(std::move(logger));
}

LogCapture::~LogCapture() { spdlog::set_default_logger(previous_); }

std::vector<LoggedLine> LogCapture::lines() const {
  std::lock_guard lock(store_->mutex);
  // Returns a copy made under the lock, so has() and at() can walk it while other threads log.
  return store_->lines;
}

bool LogCapture::has(spdlog::level::level_enum level, std::string_view text) const {
  for (LoggedLine const& line : lines()) {
    if (line.level == level && line.text == text) return true;
  }
  return false;
}

std::vector<std::string> LogCapture::at(spdlog::level::level_enum level) const {
  std::vector<std::string> texts;
  for (LoggedLine const& line : lines()) {
    if (line.level == level) texts.push_back(line.text);
  }
  return texts;
}

}  // namespace zalvern::testing
