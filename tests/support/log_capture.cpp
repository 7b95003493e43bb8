#include "tests/support/log_capture.h"

#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <mutex>

namespace zalvern::testing {

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<std::string> lines;

  void sink_it_(spdlog::details::log_msg const& msg) override {
    lines.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

  std::vector<std::string> snapshot() {
    std::lock_guard lock(mutex_);
    return lines;
  }
  void reset() {
    std::lock_guard lock(mutex_);
    lines.clear();
  }
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()), previous_(spdlog::default_logger()) {
  auto logger = std::make_shared<spdlog::logger>("capture", sink_);
  logger->set_level(spdlog::level::trace);
  spdlog::set_default_logger(logger);
}

LogCapture::~LogCapture() { spdlog::set_default_logger(previous_); }

std::vector<std::string> LogCapture::messages() const { return sink_->snapshot(); }

size_t LogCapture::count(std::string_view text) const {
  auto const lines = messages();
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

bool LogCapture::contains(std::string_view part) const {
  auto const lines = messages();
  return std::any_of(lines.begin(), lines.end(),
                     [&](std::string const& line) { return line.find(part) != std::string::npos; });
}

void LogCapture::clear() { sink_->reset(); }

}  // namespace zalvern::testing
