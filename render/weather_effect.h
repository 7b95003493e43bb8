#pragma once
// The weather of the area around the camera: rain, snow or sand. The effect
// keeps 200 particles as offsets inside a box in front of the camera and a
// small state machine over game time (idle, starting, full, ending) that
// stops the weather under a roof and tells the scenario through zones 23 and
// 24 when weather begins and ends. Each game step `update` advances the state
// and the particles and fills a `WeatherDrawData` of world-space segments:
// slanted streaks for rain, short horizontal segments for snow and sand
// flakes, which the frame projects and draws as lines and flake bitmaps. The
// owner fills the three hooks (the clock, the roof query, the zones); an
// empty hook keeps its neutral answer. Random draws go through the session's
// random stream, each under its own key, so a replay places the same
// particles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/scenario/random_source.h"
#include "math/rotation.h"
#include "render/truncation.h"

namespace zalvern::render {

// Weather flags of one update, from an area record's weather kind.
inline constexpr uint8_t kWeatherRain = 0x2;
inline constexpr uint8_t kWeatherSnow = 0x4;
inline constexpr uint8_t kWeatherSand = 0x8;

// 1 rain, 2 snow, 3 sand; any other kind is no weather (0).
uint8_t weatherFlags(int16_t kind);

// One segment in world coordinates.
struct WeatherSegment {
  std::array<double, 3> start{};
  std::array<double, 3> end{};
};

// What one update draws: rain streaks (drawn as lines) or snow or sand flakes
// (drawn as the flake bitmap sized by the segment's projected width).
struct WeatherDrawData {
  std::vector<WeatherSegment> streaks;
  std::vector<WeatherSegment> flakes;
  bool sand = false;    // the flakes are sand, not snow
  uint32_t colour = 0;  // 0x00RRGGBB of the streaks' start; set by the caller

  // Empty, keeping the vectors' memory.
  void clear();
};

// The weather records of one game step. Emptying the list keeps its records
// and their vectors, so that refilling it each step allocates nothing once
// warm; iteration sees only the records appended since the last `clear`.
class WeatherDrawList {
 public:
  void clear() { size_ = 0; }
  // The next record, emptied; it stays valid until the next `append`.
  WeatherDrawData& append();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  WeatherDrawData const& operator[](std::size_t i) const { return records_[i]; }
  WeatherDrawData& operator[](std::size_t i) { return records_[i]; }
  WeatherDrawData& back() { return records_[size_ - 1]; }  // the last appended
  WeatherDrawData const* begin() const { return records_.data(); }
  WeatherDrawData const* end() const { return records_.data() + size_; }

 private:
  std::vector<WeatherDrawData> records_;
  std::size_t size_ = 0;
};

// Rain and sand cycle idle (a wait of 480 s or more) -> starting (a 20 s
// ramp, zone 23 as it begins) -> full (150 s or more) -> ending (a 10 s ramp,
// zone 24 as it begins, the particles placed anew at every update) -> idle;
// snow turns full at once and stays full. The effect starts in the ending
// state of a weather that is not there. A roof within 5 m above the eye ends
// rain and sand within 200 ms and holds the idle wait. Without a player, or
// with the player under water, the weather is off: one under way ends at
// once (zone 24 when zone 23 began it) and the idle wait holds, so that the
// scenario hears of no weather nobody sees. A forced weather writes `state`,
// `start`, `duration` and `count` directly.
//
// The weather of one game: its state, the clock of that state and the
// particles. It goes on from area to area, and a new game starts it as a
// fresh session's (resetForNewGame), not in the rain the last game left.
struct WeatherEffectPlay {
  static constexpr int kParticles = 200;

  enum State : int32_t { kIdle = 0, kStarting = 1, kFull = 2, kEnding = 4 };

  int32_t state = kEnding;
  // When the current state began and how long it lasts, in ms of the world's
  // clock; their sum is taken in 64 bits, so both may reach 2^32 - 1.
  uint32_t start = 0;
  uint32_t duration = 0;
  int32_t count = 0;  // particles to draw, 0 to 200
  std::array<float, kParticles> x{};
  std::array<float, kParticles> y{};
  std::array<float, kParticles> z{};
};

class WeatherEffect : public WeatherEffectPlay {
 public:
  using Vec3 = math::Vec3;

  // Zones added to the scene when weather begins and when it ends.
  static constexpr int kZoneBegins = 23;
  static constexpr int kZoneEnds = 24;
  // Control modes in which the weather switches off.
  static constexpr int kNoPlayer = -1;
  static constexpr int kModeSwimming = 14;

  // Random keys of the draws, in the order a particle draws them.
  static constexpr uint32_t kFullDurationKey = 0x4816DD;
  static constexpr uint32_t kIdleDurationKey = 0x4817C4;
  static constexpr uint32_t kOffsetXKey = 0x48180A;
  static constexpr uint32_t kOffsetYKey = 0x481822;
  static constexpr uint32_t kOffsetZKey = 0x481836;

  // Advances the state at the world's time and the particles, and returns what
  // to draw. `flags` come from `weatherFlags`; `eye` and `target` are the
  // camera's; `controlMode` is the controlled character's (-1 without one).
  WeatherDrawData update(uint8_t flags, Vec3 const& eye, Vec3 const& target, int controlMode);
  // The same into a record that keeps its vectors: nothing is allocated once
  // the record has held a full update.
  void update(uint8_t flags, Vec3 const& eye, Vec3 const& target, int controlMode, WeatherDrawData& out);

  // The particle builders `update` uses, with the eye and the unit view
  // direction. Rain draws `count` streaks, snow and sand all 200 flakes;
  // both move the particles they draw.
  void buildRain(Vec3 const& eye, std::array<double, 3> const& view, WeatherDrawData& out);
  void buildFlakes(uint8_t flags, Vec3 const& eye, std::array<double, 3> const& view, WeatherDrawData& out);

  game::RandomSource random;

  // The world's time in ms; empty: 0.
  std::function<unsigned()> timeMs;
  // Whether something lies on the segment (a roof over the camera); empty: no roof.
  std::function<bool(Vec3 const& from, Vec3 const& to)> segmentHitsScene;
  // Adds a zone to the scene for the scenario; empty: nothing.
  std::function<void(int zone)> addZoneToScene;

  // WeatherEffectPlay a fresh session's; the random source and the hooks,
  // wired once, stay.
  void resetForNewGame() { static_cast<WeatherEffectPlay&>(*this) = {}; }

 private:
  void advanceState(uint8_t flags, uint32_t now);
  // The weather off for the update: the weather under way ends, with zone
  // 24 when it had begun with zone 23, and an idle wait begins now.
  void switchOff(uint32_t now);
  // How long the weather stays away once it has ended, drawn from the stream.
  uint32_t idleWait();
  // Every particle anew inside a box of side `side` centred on the box centre.
  void placeParticles(int32_t side);
};

}  // namespace zalvern::render
