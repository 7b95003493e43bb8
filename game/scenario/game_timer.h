#pragma once
// The scenario's stopwatch: counts in-game clock units up or down, can be shown
// on the HUD and signals its expiry once.

#include <cstdint>
#include <string>

namespace zalvern::game {

class GameTimer {
 public:
  enum Flag : int32_t { kStopped = 0x01, kCountDown = 0x04, kShown = 0x08, kExpired = 0x10 };

  struct Display {
    bool show = false;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t hundredths = 0;
    bool expired = false;
  };

  // Tag instructions 110 to 114; the value of 115 (written by the world).
  void reset() { flags_ = kStopped; }
  void suspend() { flags_ |= kStopped; }
  void reactivate(int32_t now);
  void setLimitSeconds(int32_t seconds);
  void setFlags(int32_t flags);
  int32_t elapsed(int32_t now) const;

  Display update(int32_t now);
  static std::string text(Display const& display);

  int32_t flags() const { return flags_; }
  int32_t limitMs() const { return limitMs_; }
  int32_t startClock() const { return startClock_; }
  bool stopped() const { return (flags_ & kStopped) != 0; }

 private:
  int32_t flags_ = 0;
  int32_t limitMs_ = 0;
  int32_t startClock_ = 0;
};

}  // namespace zalvern::game
