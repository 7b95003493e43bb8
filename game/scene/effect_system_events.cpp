// Character events: the timed sprites and sounds that the moves of a
// character's control file carry.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "game/scene/effect_system.h"

namespace zalvern::game {
namespace {

constexpr float kTowardListener = 5.9055123f;
constexpr float kNoEnd = 10000.0f;
constexpr uint16_t kEventListFlag = 0x8;

// Copying the bytes avoids reading a float through a pointer that may be misaligned. The offset
// must be at most 12 to stay within the 16 bytes.
float floatAt(std::array<uint8_t, 16> const& head, std::size_t offset) {
  uint32_t word = 0;
  std::memcpy(&word, head.data() + offset, 4);
  return std::bit_cast<float>(word);
}

}  // namespace

EffectSystem::MoveEvent EffectSystem::MoveEvent::of(formats::CtlFile::Voice const& voice) {
  MoveEvent e;
  e.duration = floatAt(voice.head, 0);
  e.start = floatAt(voice.head, 4);
  e.end = floatAt(voice.head, 8);
  e.soundTime = floatAt(voice.head, 12);
  e.colour = voice.value;
  e.spriteId = static_cast<uint16_t>(voice.shorts[0]);
  e.soundId = static_cast<uint16_t>(voice.shorts[1]);
  e.bodyPart = voice.bytes[0];
  e.flags = voice.bytes[1];
  e.size = std::bit_cast<float>(voice.last);
  return e;
}

// Shifts a point sideways towards the listener position last stored by updateCharacterEvents,
// keeping its height. The step is scaled by the full distance, so a height difference shortens it:
// with dx 3, dy 4 and dz 0, d is 5 and x moves by 5.9055123 * 3 / 5, about 3.54. At distance zero
// the point stays put, which avoids a division by zero.
EffectSystem::Vec3 EffectSystem::towardListener(Vec3 q) const {
  Vec3 const& l = play_.listenerPosition_;
  float const dx = l[0] - q[0];
  float const dy = l[1] - q[1];
  float const dz = l[2] - q[2];
  float const d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d > 0.0f) {
    q[0] += kTowardListener * dx / d;
    q[2] += kTowardListener * dz / d;
  }
  return q;
}

void EffectSystem::updateCharacterSounds(int character, formats::CtlFile const& ctl, CharacterMoves const& control,
                                         float animationTime) {
  formats::CtlRef const c = control.current;
  if (c.group < 0 || static_cast<std::size_t>(c.group) >= ctl.groups.size()) return;
  auto const& moves = ctl.groups[static_cast<std::size_t>(c.group)].moves;
  if (c.move < 0 || static_cast<std::size_t>(c.move) >= moves.size()) return;
  formats::CtlFile::Move const& move = moves[static_cast<std::size_t>(c.move)];
  if ((move.orderAndStep() & kEventListFlag) == 0) return;
  float const t = control.frame;
  float const tp = control.prevFrame;
  // A new pass of the move begins with another move, a frame that went backwards (28 to 2 when it
  // loops) or a restarted group. All its events get their records here at once and then wait for
  // their own times.
  if (c != control.previous || tp > t || control.groupStarted) {
    for (auto const& voice : move.voices) {
      MoveEvent const e = MoveEvent::of(voice);
      // A repeating event gets only its sound from this record; its sprites come from the branch
      // below, a new record on each advancing update inside its window.
      startCharacterEvent(character, c, e, animationTime, false, (e.flags & MoveEvent::kRepeating) != 0);
    }
  } else if (t > tp) {
    for (auto const& voice : move.voices) {
      MoveEvent const e = MoveEvent::of(voice);
      if ((e.flags & MoveEvent::kRepeating) == 0) continue;
      if (e.start <= t && (e.end == 0.0f || t <= e.end)) startCharacterEvent(character, c, e, animationTime, true, false);
    }
  }
}

// Answers -256 when no record is free, -255 when the sprite's model is unknown and 1 otherwise,
// even if no sprite could be taken.
int EffectSystem::startCharacterEvent(int character, formats::CtlRef move, MoveEvent const& event,
                                      float animationTime, bool withoutSound, bool withoutSprite) {
  auto free = std::find_if(play_.characterEvents_.begin(), play_.characterEvents_.end(),
                           [](CharacterEvent const& r) { return r.inUse == 0; });
  if (free == play_.characterEvents_.end()) return -256;
  CharacterEvent& r = *free;
  r = CharacterEvent{};
  // The slot number plus one, so that slot 0 does not read as free.
  r.inUse = static_cast<uint16_t>(free - play_.characterEvents_.begin() + 1);
  r.event = event;
  r.character = character;
  r.move = move;
  Vec3 q{};
  if (characterPartPosition && characterPartPosition(character, event.bodyPart, q)) {
    r.placed = 1;
    q = towardListener(q);
  } else {
    q = {};
  }
  r.time = animationTime;
  // The sound still plays when no sprite could be shown; the record is then
  // freed once its sound is done.
  uint16_t const soundDone = (event.soundId == 0 || withoutSound) ? CharacterEvent::kSoundDone : 0;
  if (event.spriteId != 0 && !withoutSprite) {
    SpriteModel const* model = findModel(spriteModels_, static_cast<int16_t>(event.spriteId));
    if (model == nullptr) {
      r.state = soundDone;
      return -255;
    }
    // The model's data is checked before a sprite is taken, since giving up afterwards would leave
    // that sprite occupied.
    int const si = model->model ? takeSprite() : -1;
    if (si < 0) {
      r.state = soundDone;
      return 1;
    }
    r.sprite = si;
    Sprite& s = play_.sprites_[static_cast<std::size_t>(si)];
    s.model = model;
    s.mode = 4;
    s.frame = 0;
    r.frames = static_cast<float>(model->frameCount());
    if (event.colour != 0) {
      s.colour = event.colour;
      s.transparency = 1.0f;
    }
    s.position = q;
    s.width = s.height = event.size;
    s.angle = (event.flags & MoveEvent::kRandomAngle) ? static_cast<float>(draw(kEventAngleKey) % 360) : 0.0f;
  }
  r.state = soundDone;
  if (withoutSprite) r.state |= CharacterEvent::kSpriteBound;
  return 1;
}

void EffectSystem::updateCharacterEvents(float dt, Vec3 const& listenerAt) {
  // Stored first because towardListener reads it, both below and for events started before the
  // next update.
  play_.listenerPosition_ = listenerAt;
  unsigned area = 0;
  bool const hasArea = currentArea && currentArea(area);
  for (CharacterEvent& r : play_.characterEvents_) {
    if (r.inUse == 0) continue;
    MoveEvent const& e = r.event;
    if ((e.flags & MoveEvent::kEndsWithMove) && characterMove && characterMove(r.character) != r.move) {
      // Leaving the move only cancels a sound that has not played yet; a sprite runs on to the end
      // of its own time.
      r.state |= CharacterEvent::kSoundDone;
    }
    bool const repeating = (e.flags & MoveEvent::kRepeating) != 0;
    float const start = repeating ? 0.0f : e.start;
    float end = repeating ? 0.0f : e.end;
    if (end == 0.0f) end = kNoEnd;
    float const t = r.time;
    if (e.spriteId != 0 && r.sprite >= 0) {
      Sprite& s = play_.sprites_[static_cast<std::size_t>(r.sprite)];
      if (start <= t && t <= start + e.duration && t <= end) {
        if ((r.state & CharacterEvent::kSpriteBound) == 0) {
          // Binding waits for the event's start, so a sprite taken early is not attached to an
          // area before it is due.
          if (hasArea) bindSprite(r.sprite, static_cast<int32_t>(area));
          r.state |= CharacterEvent::kSpriteBound;
        }
        // An event without a duration shows its last frame.
        float const last = r.frames - 1.0f;
        // With 8 frames, a duration of 4 and 1 elapsed this gives frame 2. At 4 elapsed it would
        // give 8, so it is held to the last frame, 7.
        float const f = e.duration > 0.0f ? std::min(last, (t - start) / e.duration * r.frames) : last;
        s.frame = static_cast<int16_t>(std::max(0.0f, f));
        if (e.flags & MoveEvent::kFollow) {
          Vec3 q{};
          if (r.placed && characterPartPosition && characterPartPosition(r.character, e.bodyPart, q)) {
            q = towardListener(q);
          } else {
            q = {};
          }
          s.position = q;
        }
        if (e.flags & MoveEvent::kSpin) s.angle += 2.0f * dt;
      }
      if (t > start + e.duration || t > end) {
        // The sprite is unbound before its slot is given back, and -1 lets the record itself be
        // released below once the sound is done.
        unbindSprite(r.sprite);
        freeSprite(r.sprite);
        r.sprite = -1;
      }
    }
    if (e.soundId != 0 && (r.state & CharacterEvent::kSoundDone) == 0 && t >= e.soundTime) {
      if (playSound) playSound(kShooterSoundArea, static_cast<short>(e.soundId), false, nullptr, 0.0f, 0.0f, 0);
      r.state |= CharacterEvent::kSoundDone;
    }
    // An event with neither a sprite nor a sound has nothing left to do.
    bool const idle = e.spriteId == 0 && e.soundId == 0;
    if (idle || (r.sprite < 0 && (r.state & CharacterEvent::kSoundDone))) {
      r = CharacterEvent{};
    } else {
      r.time += dt;
    }
  }
}

}  // namespace zalvern::game
