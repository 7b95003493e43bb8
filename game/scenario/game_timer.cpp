#include "game/scenario/game_timer.h"

#include <fmt/format.h>

#include <algorithm>

namespace zalvern::game {

namespace {
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
}  // namespace

void GameTimer::reactivate(int32_t now) {
  if (!stopped()) return;
  startClock_ = now;
  flags_ &= ~(kStopped | kExpired);
}

void GameTimer::setLimitSeconds(int32_t seconds) {
  if (stopped()) limitMs_ = static_cast<int32_t>(static_cast<uint32_t>(seconds) * 1000u);
}

void GameTimer::setFlags(int32_t flags) {
  if (stopped()) flags_ = flags | kStopped;
}

int32_t GameTimer::elapsed(int32_t now) const {
  if ((flags_ & kExpired) != 0) return limitMs_;
  if (flags_ == kStopped) return 0;
  return wrapSub(now, startClock_);
}

GameTimer::Display GameTimer::update(int32_t now) {
  Display display;
  if (stopped()) return display;
  bool const expired = (flags_ & kExpired) != 0;
  if ((flags_ & kShown) != 0) {
    // A countdown shows the time left, none once it has run out: the clock's
    // last jump overshoots the limit, and the limit is what it started from.
    // A timer that counts up shows the time taken, its limit once it has run out.
    bool const countDown = (flags_ & kCountDown) != 0;
    int32_t ms = 0;
    if (expired) ms = countDown ? 0 : limitMs_;
    else if (countDown) ms = std::max(wrapAdd(wrapSub(limitMs_, now), startClock_), 0);
    else ms = wrapSub(now, startClock_);
    display.show = true;
    display.hundredths = (ms % 1000) / 10;
    display.seconds = ms / 1000 - (ms / 60000) * 60;
    display.minutes = ms / 60000 - (ms / 3600000) * 60;
  }
  if (!expired && int64_t{startClock_} + limitMs_ < now) {
    flags_ |= kExpired;
    display.expired = true;
    startClock_ = now;
  }
  return display;
}

std::string GameTimer::text(Display const& display) {
  return fmt::format("{:2d}:{:02d}:{:02d}", display.minutes, display.seconds, display.hundredths);
}

}  // namespace zalvern::game
