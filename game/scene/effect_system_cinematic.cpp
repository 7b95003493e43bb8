// Cinematic effects: SFX animation records bound to a script's animation
// banks run two effect channels along the animation, at nodes of the
// animated object.

#include <fmt/format.h>

#include "game/scene/effect_system.h"

namespace zalvern::game {
namespace {

constexpr char const* kRecordMissing = "Error while retrieving sfx for cinematic object";
using AnimationRecord = formats::SceneEffects::AnimationRecord;

}  // namespace

// Copies the cinematic records into the play state and creates a state for each record whose bank
// value occurs in bankIds. The key is the area and the bank's index in bankIds, not its value, so
// updateCinematicSfx has to be called with that same index.
void EffectSystem::bindCinematics(unsigned area, formats::SceneEffects const& effects,
                                  std::vector<int16_t> const& bankIds) {
  auto const& records = effects.records;
  if (records.empty()) return;
  play_.cinematicArea_ = static_cast<int>(area);
  std::size_t first = records.size();
  std::size_t count = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].flags() & AnimationRecord::kCinematic) {
      if (count == 0) first = i;
      ++count;
    }
  }
  if (count == 0) return;
  std::size_t const last = std::min(records.size(), first + count);
  // A single run is copied: with flagged records at 4, 5 and 6, first is 4 and count is 3, so the
  // copy covers indices 4 to 6.
  play_.cinematicRecords_.assign(records.begin() + static_cast<std::ptrdiff_t>(first),
                           records.begin() + static_cast<std::ptrdiff_t>(last));
  for (AnimationRecord const& record : play_.cinematicRecords_) {
    for (std::size_t l = 0; l < bankIds.size(); ++l) {
      if (bankIds[l] != record.bankValue()) continue;
      CinematicState state;
      state.recordId = record.id();
      // The state holds the record's id and no record data; loadChannel looks the record up in the
      // copied list when a channel starts. A later record for the same bank replaces this entry.
      play_.cinematicSfx_[{area, static_cast<unsigned long long>(l)}] = state;
      break;
    }
  }
}

// Fills channel a (index 0) or b from its half of the record and rewinds it to time 0. The
// position is left alone, so the caller has to place the channel before it emits.
bool EffectSystem::loadChannel(CinematicState& state, int index) {
  for (AnimationRecord const& record : play_.cinematicRecords_) {
    if (record.id() != state.recordId) continue;
    CinematicChannel& channel = index == 0 ? state.a : state.b;
    auto const fields = record.channel(index);
    channel.effectId = fields.effectId;
    channel.start = fields.start;
    channel.end = fields.end;
    channel.nodeId = fields.nodeId;
    uint32_t const emitFlag = index == 0 ? AnimationRecord::kChannelAEmits : AnimationRecord::kChannelBEmits;
    channel.emits = (record.flags() & emitFlag) != 0;
    channel.time = 0.0f;
    channel.active = 1;
    return true;
  }
  warnings_.report(kRecordMissing);
  return false;
}

bool EffectSystem::channelPosition(CinematicChannel& channel, Vec3 const* offset, CinematicRequest const& request) {
  // Stored node ids count from one: 5 asks the lookup for 4, while 0 and 1 both ask for 0.
  int const id = channel.nodeId == 0 ? 0 : channel.nodeId - 1;
  Vec3 found{};
  int const kind = request.lookup ? request.lookup(id, found) : 0;
  if (kind == 0) {
    warnings_.report(fmt::format("for Cin-SFX, Object with hID {} not found", id));
    return false;
  }
  if (kind == 2) {
    channel.position = found;
  } else if (offset != nullptr) {
    // An offset moves the channel on from where it already is, and the found position goes unused.
    // The first placement passes null, which takes the found position as the starting point.
    for (std::size_t i = 0; i < 3; ++i) {
      channel.position[i] = static_cast<float>(static_cast<double>(channel.position[i]) + (*offset)[i]);
    }
  } else {
    channel.position = found;
  }
  return true;
}

bool EffectSystem::emitCinematic(int effectId, Vec3 const& position, bool immediate) {
  if (play_.cinematicArea_ >= 0) {
    // A bound area uses its own scene set alone: when that set or the definition cannot be found,
    // nothing is emitted and the shooter set is not tried.
    int const s = setOfArea(static_cast<unsigned>(play_.cinematicArea_));
    if (s < 0) return false;
    Definition const* d = findDefinition(s, effectId);
    if (d == nullptr) return false;
    emitSprite(s, *d, position, immediate, std::nullopt);
    return true;
  }
  Definition const* d = findDefinition(kShooterSet, effectId);
  if (d == nullptr) return false;
  emitSprite(kShooterSet, *d, position, immediate, std::nullopt);
  return true;
}

// The two channels run on separate clocks. A clock that has reached frameCount goes back to 0 and
// its channel turns inactive, so the next call loads it afresh and the effect repeats with the
// animation. A bank without a bound effect answers true.
bool EffectSystem::updateCinematicSfx(unsigned area, unsigned long long bank, CinematicRequest const& request) {
  auto found = play_.cinematicSfx_.find({area, bank});
  if (found == play_.cinematicSfx_.end()) return true;
  CinematicState& state = found->second;
  Vec3 const* const delta = &request.delta;

  CinematicChannel& a = state.a;
  bool startedA = false;
  if (!a.active) {
    if (!loadChannel(state, 0)) return false;
    if (!channelPosition(a, nullptr, request)) return false;
    startedA = true;
  }
  if (a.time >= request.frameCount) {
    a.active = 0;
    a.time = 0.0f;
  } else {
    Vec3 const* offsetA = startedA ? nullptr : delta;
    if (a.time < a.start) {
      channelPosition(a, offsetA, request);
    } else if (a.emits) {
      if (a.time <= a.end && channelPosition(a, offsetA, request)) emitCinematic(a.effectId, a.position, startedA);
    } else if (!startedA) {
      channelPosition(a, delta, request);
    }
    a.time += request.dt;
  }

  CinematicChannel& b = state.b;
  bool startedB = false;
  if (!b.active) {
    if (!loadChannel(state, 1)) return false;
    startedB = true;
  }
  if (b.time >= request.frameCount) {
    b.active = 0;
    b.time = 0.0f;
    return true;
  }
  Vec3 const* offsetB = startedB ? nullptr : delta;
  if (b.time < b.start) {
    channelPosition(b, offsetB, request);
  } else if (!b.emits) {
    if (startedB) {
      b.time += request.dt;
      return true;
    }
    channelPosition(b, delta, request);
  } else if (b.time <= b.end) {
    if (channelPosition(b, offsetB, request)) emitCinematic(b.effectId, b.position, startedB);
  }
  b.time += request.dt;
  return true;
}

}  // namespace zalvern::game
