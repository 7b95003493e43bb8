#pragma once
// What a player meets of a running game, taken after a step as printable
// values, one entry per part: where the player stands and how it is driven,
// its jump and fall, the screens, their pages and the selections inside
// them, the music, the radar, the scenario engine, the scene slot, the
// foreground script and every Tag context, the zones' blocks, the camera,
// the HUD's drawing, the shooter, the inventory, the scenario state's bytes,
// the clock, every loaded character, the crowds and the traffic, the effects
// alive, the weather and the frame's whole 2D picture (its commands, the
// highlight's and the screens' noise among them, the weather under them and
// the fade noise over them). Two sessions that
// should play alike are held against each other entry by entry. A part's
// state joins the digest with one line in `entries`.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "game/session/game_session.h"

namespace zalvern::testing {

class SessionDigest {
 public:
  struct Entry {
    char const* name;
    std::function<std::string(SessionDigest&, game::GameSession&)> value;
    // Whether two values show the same; by default, equal.
    std::function<bool(std::string const&, std::string const&)> alike = std::equal_to<std::string>();
    // How two long values that differ are told apart; empty: both whole.
    std::function<std::string(std::string const&, std::string const&)> difference;
  };

  // Whether the entry's two values show the same.
  static bool alike(Entry const& entry, std::string const& a, std::string const& b) { return entry.alike(a, b); }
  // The entry's two values as a failure shows them: the first as seen, the
  // second as expected.
  static std::string shown(Entry const& entry, std::string const& seen, std::string const& expected) {
    if (entry.difference) return entry.difference(seen, expected);
    return seen + "\n    a fresh session's: " + expected;
  }

  // The HUD's drawing of the session's steps is heard from now on.
  explicit SessionDigest(game::GameSession& session) : session_(&session) { session.hudObserver = &hud_; }
  ~SessionDigest() { session_->hudObserver = nullptr; }
  SessionDigest(SessionDigest const&) = delete;
  SessionDigest& operator=(SessionDigest const&) = delete;

  // Every entry's value now; the HUD's drawing heard since the last take.
  std::vector<std::string> take() {
    std::vector<std::string> values;
    for (Entry const& entry : entries()) values.push_back(entry.value(*this, *session_));
    hud_.draws.clear();
    return values;
  }

  static std::vector<Entry> const& entries() {
    using game::GameSession;
    static std::vector<Entry> const list = {
        {"the player's position", [](SessionDigest&, GameSession& s) { return player(s, Part::position); }},
        {"the player's heading", [](SessionDigest&, GameSession& s) { return player(s, Part::heading); }},
        {"the player's control mode", [](SessionDigest&, GameSession& s) { return player(s, Part::mode); }},
        {"the player's jump and fall", [](SessionDigest&, GameSession& s) { return jumpAndFall(s); }},
        {"the screens open and their pages", [](SessionDigest&, GameSession& s) { return screens(s); }},
        {"the selections in the open screens", [](SessionDigest&, GameSession& s) { return selections(s); }},
        {"the screens' message line",
         [](SessionDigest&, GameSession& s) {
           return s.screens.message.shown ? "\"" + s.screens.message.text + "\"" : std::string("none");
         }},
        {"the music's track", [](SessionDigest&, GameSession& s) { return std::to_string(s.audio.musicTrack()); }},
        // While a track plays. A track that starts within a step (a
        // restart's) has its first music update in the next step, one after
        // a fresh session's: its fade-in may lag by one update.
        {"the music's level (mB)",
         [](SessionDigest&, GameSession& s) {
           return s.audio.musicTrack() > 0 ? std::to_string(s.audio.musicVolume()) : std::string("-");
         },
         [](std::string const& a, std::string const& b) {
           return a == b || (a != "-" && b != "-" && std::abs(std::stoi(a) - std::stoi(b)) <= kFadeStep);
         }},
        {"the radar", [](SessionDigest&, GameSession& s) { return std::string(s.world.radarEnabled() ? "on" : "off"); }},
        {"the scenario engine's state",
         [](SessionDigest&, GameSession& s) { return std::to_string(s.loop->engine().state()); }},
        {"the current scene slot and its area",
         [](SessionDigest&, GameSession& s) {
           int const slot = s.sceneSlots.currentSlot();
           return fmt::format("slot {}, area {}", slot, s.sceneSlots.areaOf(slot));
         }},
        {"the foreground script", [](SessionDigest&, GameSession& s) { return foreground(s); }},
        {"the Tag contexts", [](SessionDigest&, GameSession& s) { return contexts(s); }},
        {"the zones' scenario blocks", [](SessionDigest&, GameSession& s) { return zoneBlocks(s); }},
        {"the camera", [](SessionDigest&, GameSession& s) { return camera(s); }},
        {"the HUD's drawing", [](SessionDigest& d, GameSession&) { return d.hud_.text(); }},
        {"the shooter", [](SessionDigest&, GameSession& s) { return shooter(s); }},
        {"the duel", [](SessionDigest&, GameSession& s) { return duel(s); }},
        {"the navigation map", [](SessionDigest&, GameSession& s) { return navigationMap(s); }},
        {"the dialogue", [](SessionDigest&, GameSession& s) { return dialogue(s); }},
        {"the speech", [](SessionDigest&, GameSession& s) { return speech(s); }},
        {"the slider", [](SessionDigest&, GameSession& s) { return slider(s); }},
        {"the message line",
         [](SessionDigest&, GameSession& s) {
           game::ScreenMessage const& line = s.screenMessage;
           return fmt::format("shown {} \"{}\" until {} at {}", line.visible, line.text, line.expiry, line.top);
         }},
        {"the inventory and the player's record", [](SessionDigest&, GameSession& s) { return inventory(s); }},
        {"the scenario state's bytes", [](SessionDigest&, GameSession& s) { return scenarioBytes(s); },
         std::equal_to<std::string>(), firstDifferentByte},
        {"the clock", [](SessionDigest&, GameSession& s) { return clock(s); }},
        {"the loaded characters", [](SessionDigest&, GameSession& s) { return characters(s); }},
        {"the crowds and the traffic", [](SessionDigest&, GameSession& s) { return traffic(s); }},
        {"the effects alive", [](SessionDigest&, GameSession& s) { return effects(s); }},
        {"the weather", [](SessionDigest&, GameSession& s) { return weather(s); }},
        {"the frame's 2D picture", [](SessionDigest&, GameSession& s) { return picture(s); }},
    };
    return list;
  }

 private:
  enum class Part { position, heading, mode };

  // The most a track's fade-in moves its level in one music update, in mB.
  static constexpr int kFadeStep = 200;
  static constexpr int kCameraRigs = 4;

  // What the HUD drew, in order.
  struct HudDraws : game::Hud::Host {
    void drawGauge(game::HudGaugeDraw const& g) override {
      draws.push_back(fmt::format("gauge {} {}% level {} frame {}", g.side, g.percent, g.levelY, g.frame));
    }
    void drawLevelBar(game::HudLevelBarDraw const& b) override {
      draws.push_back(fmt::format("level bar {}% frame {}", b.percent, b.frame));
    }
    void drawStatsPanel(game::HudStatsPanelDraw const& p) override {
      draws.push_back(fmt::format("stats {} rank {} frame {}", fmt::join(p.stats, ","), p.rank, p.frame));
    }
    std::string text() const { return draws.empty() ? "nothing" : fmt::format("{}", fmt::join(draws, "; ")); }
    std::vector<std::string> draws;
  };

  static std::string vec(std::array<float, 3> const& v) { return fmt::format("({:.3f}, {:.3f}, {:.3f})", v[0], v[1], v[2]); }

  static std::string player(game::GameSession& s, Part part) {
    std::optional<game::PlayerView> const view = s.player();
    if (!view) return "no player";
    switch (part) {
      case Part::position: return vec(view->position);
      case Part::heading: return fmt::format("{:.3f}", view->yaw);
      case Part::mode: return std::to_string(view->state);
    }
    return "";
  }

  // Whether the mode commands hold a jump under way (no fall begins while
  // they do), and how the player falls.
  static std::string jumpAndFall(game::GameSession& s) {
    game::Perso const* player = s.persos.controlled();
    return fmt::format("jump {} fall {}", s.characters.modeState.jumping,
                       player != nullptr ? std::to_string(player->fallState) : std::string("-"));
  }

  // The zones the scenario's blocks are taken by, each with its block's
  // state: entered (its script still to start), or its script running on.
  static std::string zoneBlocks(game::GameSession& s) {
    std::vector<std::string> used;
    for (game::ScenarioBlock const& block : s.zones.blocks()) {
      if (block.zoneTag != -1) used.push_back(fmt::format("zone {} state {}", block.zoneTag, block.state));
    }
    return used.empty() ? "none" : fmt::format("{}", fmt::join(used, "; "));
  }

  static std::string screens(game::GameSession& s) {
    std::vector<std::string> open;
    for (game::ui::Instance const& instance : s.screens.instances) {
      open.push_back(fmt::format("{} page {} state {}", instance.screenId, instance.page, instance.state));
    }
    return open.empty() ? "none" : fmt::format("{}", fmt::join(open, "; "));
  }

  static std::string foreground(game::GameSession& s) {
    vm::TagContext const* context = s.tagVm.foreground();
    if (context == nullptr) return "none";
    return fmt::format("context {} of owner {} at {}, state {}", context->slot, context->ownerKind, context->cursor,
                       context->state);
  }

  // The view, and the scene entry each of the camera's four rigs is bound
  // to (a rig whose entry is not shown falls back to following the player).
  static std::string camera(game::GameSession& s) {
    game::CameraView const view = s.camera();
    std::array<int, kCameraRigs> entries{};
    for (int i = 0; i < kCameraRigs; ++i) entries[static_cast<std::size_t>(i)] = s.sceneCamera->rig(i).sceneEntry;
    return fmt::format("mode {} eye {} target {} fov {:.3f} roll {:.3f}, rigs on scene entries [{}]", view.mode,
                       vec(view.eye), vec(view.target), view.fieldOfView, view.roll, fmt::join(entries, ","));
  }

  static std::string shooter(game::GameSession& s) {
    game::Shooter const& shooter = s.shooter;
    int weakPoints = 0;
    for (game::Shooter::WeakPoint const& point : shooter.weakPoints) weakPoints += point.node.tree != nullptr ? 1 : 0;
    return fmt::format(
        "active {} code {} aim pitch {:.4f} weapon set {} suspended {} truce default {} shoot action {} weak points {}",
        shooter.active, shooter.hudEvent, shooter.aimPitch, shooter.weaponSet, shooter.controlSuspended,
        shooter.combatFlagDefault, shooter.shootActionActive, weakPoints);
  }

  // The fighters and the fight, and the duel's camera.
  static std::string duel(game::GameSession& s) {
    game::Duel const& d = *s.duel;
    return fmt::format("fighters {}/{} opponent {} over {} hits {} rounds {} distance {:.3f}/{:.3f} camera {} eye {} "
                       "target {} updates {}",
                       d.a.slot, d.b.slot, d.opponentSlot, d.fightIsOver, d.hitCount, d.replayRounds,
                       d.fighterDistance, d.minimumDistance, d.cameraMode, vec(d.camera.eye), vec(d.camera.target),
                       d.camera.updateCounter);
  }

  // The map the enemies find their way on: its area, its cells (the holds
  // marked in them) and its doors' counts.
  static std::string navigationMap(game::GameSession& s) {
    game::NavMap const& map = s.navMap;
    if (!map.loaded) return "none";
    Hash hash;
    for (game::NavLayer const& layer : map.data.layers) {
      for (uint8_t cell : layer.cells) hash(cell);
    }
    for (game::NavDoorSlot const& door : map.data.doorSlots) hash(door.occupants);
    return fmt::format("area {}, {} layers, cells and doors {}", map.area, map.data.layers.size(), hash.text());
  }

  // The slider the player drives, or drove last: where it stands and how it
  // moves, and the modes it gives back.
  static std::string slider(game::GameSession& s) {
    game::SliderDrive const& d = *s.slider;
    return fmt::format("driving {} paused {} slot {} at {} speed {:.3f} heading {:.3f} bank {:.3f} last speed {:.3f} "
                       "reverse {} modes {}/{}",
                       d.driving, d.paused, d.drivenSlot, vec(d.position), d.speed, d.heading, d.bank, d.lastSpeed,
                       d.reverse, d.savedPlayerMode, d.savedSlotMode);
  }

  // The dialogue's speaker, its line and text, and its text menu.
  static std::string dialogue(game::GameSession& s) {
    game::DialogueRuntime const& d = s.dialogues;
    return fmt::format("speaker {} character {} line {} \"{}\" speaking {} text hidden {} menu {}", d.speakerSlot,
                       d.dialogueCharacter, d.currentLine, d.currentText, d.speaking, d.hideText, d.menu.menuActive);
  }

  // The speaking character's face and where its speech stands.
  static std::string speech(game::GameSession& s) {
    game::SpeechMorph const& m = s.speech;
    return fmt::format("character {} morph {} failed {} face {} frame {} from {} turned {:.3f} blends {:.3f}/{:.3f} "
                       "path {}, speaker's pose on {}",
                       m.slot, m.loaded, m.failed, m.faceNode, m.frameIndex, m.startTime, m.yawOffset, m.blendInFrames,
                       m.blendOutFrames, m.rootPath.size(), s.persos.speaker());
  }

  // Object list 0 and the statistics the object snapshot keeps and restores.
  static std::string inventory(game::GameSession& s) {
    game::ObjectLists const& lists = s.world.objects();
    std::vector<int> objects;
    for (int i = 0; i < lists.count(0); ++i) objects.push_back(lists.at(0, i));
    std::vector<int> stats;
    for (int stat = 1; stat <= 5; ++stat) {
      stats.push_back(s.menuHost.playerStat(stat));
    }
    return fmt::format("objects [{}] statistics [{}]", fmt::join(objects, ","), fmt::join(stats, ","));
  }

  // Values folded into one number.
  struct Hash {
    void operator()(int64_t value) {
      for (int i = 0; i < 8; ++i) {
        value_ ^= static_cast<uint64_t>(value >> (8 * i)) & 0xFF;
        value_ *= 1099511628211ull;
      }
    }
    // A world position to a thousandth of a unit.
    void operator()(std::array<float, 3> const& v) {
      for (float f : v) (*this)(std::llround(static_cast<double>(f) * 1000.0));
    }
    std::string text() const { return fmt::format("{:016x}", value_); }
    uint64_t value_ = 14695981039346656037ull;
  };

  // Within each open screen, its page's focused group and each of the page's
  // groups' selected position (a terminal's key, a menu's entry, a list's row).
  static std::string selections(game::GameSession& s) {
    std::vector<std::string> open;
    game::ui::System const& system = s.screens.system;
    for (game::ui::Instance const& instance : s.screens.instances) {
      game::ui::Page const* page = system.pageAt(instance.page);
      if (page == nullptr) {
        open.push_back(fmt::format("{} no page", instance.screenId));
        continue;
      }
      std::vector<int> selected;
      for (int32_t row : page->groups) {
        game::ui::Group const* group = system.groupAt(row);
        selected.push_back(group != nullptr ? group->selected : -1);
      }
      open.push_back(fmt::format("{} focus {} selected [{}]", instance.screenId, page->focusedGroup,
                                 fmt::join(selected, ",")));
    }
    return open.empty() ? "none" : fmt::format("{}", fmt::join(open, "; "));
  }

  // Every context of the Tag machine: its script's kind, where it runs and
  // what it waits for.
  static std::string contexts(game::GameSession& s) {
    std::vector<std::string> live;
    for (int slot = 0; slot < vm::kTagContextCount; ++slot) {
      vm::TagContext const* context = s.tagVm.context(slot);
      if (context == nullptr) continue;
      live.push_back(fmt::format("{}: slot {} owner {} kind {} zone {} at {} state {} event {} queued {}", slot,
                                 context->slot, context->ownerKind, context->scriptKind, context->zoneTag,
                                 context->cursor, context->state, context->currentEvent, context->queueCount));
    }
    return live.empty() ? "none" : fmt::format("{}", fmt::join(live, "; "));
  }

  // The 8192 bytes, in hexadecimal.
  static std::string scenarioBytes(game::GameSession& s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(s.world.state().bytes().size() * 2);
    for (uint8_t byte : s.world.state().bytes()) {
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    }
    return text;
  }
  static std::string firstDifferentByte(std::string const& seen, std::string const& expected) {
    std::size_t at = 0;
    while (at < seen.size() && at < expected.size() && seen[at] == expected[at]) ++at;
    std::size_t const byte = at / 2;
    auto const bytesAt = [byte](std::string const& text) {
      return text.substr(byte * 2, std::min<std::size_t>(16, text.size() - std::min(text.size(), byte * 2)));
    };
    return fmt::format("from byte {}: {}\n    a fresh session's: {}", byte, bytesAt(seen), bytesAt(expected));
  }

  // The World's time, the in-game clock and day, and the game timer.
  static std::string clock(game::GameSession& s) {
    game::CharacterGlobals const& globals = s.characters.globals;
    game::GameTimer& timer = s.world.timer();
    return fmt::format("World {} ms, day {} clock {}, timer flags {} limit {} from {}", s.world.timeMs(), globals.day,
                       globals.clock, timer.flags(), timer.limitMs(), timer.startClock());
  }

  // Every record of the characters' pool in use: its character, how it is
  // driven, where it stands and what it holds.
  static std::string characters(game::GameSession& s) {
    std::vector<std::string> loaded;
    for (int slot = 0; slot < game::PersoSystem::kSlotCount; ++slot) {
      game::Perso const* perso = s.persos.perso(slot);
      if (perso == nullptr || perso->id == -1) continue;
      loaded.push_back(fmt::format("{}: id {} state {} mode {}/{} takes {} at {} angles {} scene entry {} object {} "
                                   "fall {} duel {} shooting {}",
                                   slot, perso->id, perso->state, perso->controlMode, perso->savedControlMode,
                                   perso->takes.entries().size(),
                                   vec(perso->position), vec(perso->angles), perso->sceneEntry, perso->scriptObject,
                                   perso->fallState, perso->duelIndex, perso->shootingMarker));
    }
    return fmt::format("controlled {}: {}", s.persos.controlledSlot(),
                       loaded.empty() ? std::string("none") : fmt::format("{}", fmt::join(loaded, "; ")));
  }

  // The passers and vehicles in use, each where it walks or drives, and what
  // the crowds hold of the player: the slider in use or called, the lane.
  static std::string traffic(game::GameSession& s) {
    game::PasserSystem const& passers = s.passers;
    int inUse = 0;
    Hash hash;
    for (game::PasserSystem::TrafficObject const& o : passers.objects) {
      if ((o.flags & game::PasserSystem::kInUse) == 0) continue;
      ++inUse;
      hash(o.kind);
      hash(o.path);
      hash(o.link);
      hash(o.node);
      hash(o.spot);
      hash(o.flags);
      hash(o.body);
      hash(o.lead);
    }
    return fmt::format("{} in use ({}), slider {} called {}, on lane {}, touched {}, picked {}, speaker {}", inUse,
                       hash.text(), passers.currentSlot, passers.sliderCallObject, passers.playerOnLane,
                       passers.touchedPasser, passers.pickedPasser, passers.dialogueSlot);
  }

  // The sprites, particles and emissions alive, and the effect set in use.
  static std::string effects(game::GameSession& s) {
    game::EffectSystem const& effects = s.effects;
    Hash sprites;
    for (game::EffectSystem::Sprite const& sprite : effects.sprites()) {
      if (sprite.used == 0) continue;
      sprites(sprite.key);
      sprites(sprite.position);
      sprites(sprite.frame);
    }
    int emissions = 0;
    for (game::EffectSystem::Emission const& emission : effects.emissions()) emissions += emission.definition != nullptr;
    int events = 0;
    for (game::EffectSystem::CharacterEvent const& event : effects.characterEvents()) events += event.inUse != 0;
    std::vector<std::string> sets;
    for (int i = 0; i < 3; ++i) {
      game::EffectSystem::EffectSet const& set = effects.set(i);
      sets.push_back(set.loaded ? fmt::format("area {} models {}", set.area, set.models.size()) : std::string("-"));
    }
    return fmt::format("sets [{}] in use {}, sprites {} ({}), particles {}, emissions {}, characters' events {}, "
                       "cinematic area {}",
                       fmt::join(sets, "; "), effects.currentSet(), effects.spriteCount(), sprites.text(),
                       effects.particleCount(), emissions, events, effects.cinematicArea());
  }

  static std::string weather(game::GameSession& s) {
    render::WeatherEffect const& weather = s.weather;
    return fmt::format("state {} particles {}", weather.state, weather.count);
  }

  // The frame's 2D list as the view composes it, and the step's overlay:
  // each command's layer, kind and shape (the highlight's quads where they
  // glide, the screens' noise with its pattern), what the list draws under
  // them (the weather) and the fade noise's pattern over them, folded into
  // one number.
  static std::string picture(game::GameSession& s) {
    render::Ui2dList const* frame = s.compose2dFrame();
    Hash hash;
    std::size_t count = 0;
    render::Ui2dList const* const overlay = &s.overlayDrawList;
    for (render::Ui2dList const* list : {frame, overlay}) {
      if (list == nullptr) continue;
      for (render::Ui2dCommand const& command : list->commands()) {
        ++count;
        hash(command.layer);
        hash(static_cast<int64_t>(command.kind()));
        hash(command.hidden ? 1 : 0);
        hash(command.horizontalMode);
        std::visit([&hash](auto const& p) { mixPayload(p, hash); }, command.payload);
      }
    }
    std::size_t const underlay = frame != nullptr ? frame->underlay.size() : 0;
    if (frame != nullptr) {
      for (render::Ui2dPayload const& payload : frame->underlay) {
        std::visit([&hash](auto const& p) { mixPayload(p, hash); }, payload);
      }
    }
    std::size_t shiftRows = 0;
    if (frame != nullptr && frame->shiftEffect != nullptr) {
      render::ShiftEffect const& shift = *frame->shiftEffect;
      shiftRows = shift.rows.size();
      hash(shift.width);
      for (render::ShiftEffect::Row const& row : shift.rows) {
        hash(row.pixel);
        hash(row.bandCount);
      }
      for (render::ShiftEffect::Band const& band : shift.bands) {
        hash(band.source);
        hash(band.age);
        hash(band.mask);
      }
    }
    return fmt::format("{} commands, {} under them, fade noise {}, {}", count, underlay,
                       frame != nullptr && frame->shiftEffect != nullptr ? fmt::format("{} rows", shiftRows)
                                                                         : std::string("none"),
                       hash.text());
  }

  template <typename Mix>
  static void mixPayload(render::Ui2dLine const& p, Mix& mix) { mixPoints(p.points, p.flags, mix); }
  template <typename Mix>
  static void mixPayload(render::Ui2dTriangle const& p, Mix& mix) { mixPoints(p.points, p.flags, mix); }
  template <typename Mix>
  static void mixPayload(render::Ui2dQuad const& p, Mix& mix) { mixPoints(p.points, p.flags, mix); }
  template <typename Mix>
  static void mixPayload(render::Ui2dBitmap const& p, Mix& mix) {
    mixBox(p.source, mix);
    mixBox(p.destination, mix);
    mix(static_cast<int64_t>(p.bitmapId));
  }
  template <typename Mix>
  static void mixPayload(render::Ui2dScreenImage const& p, Mix& mix) {
    mixBox(p.source, mix);
    mixBox(p.destination, mix);
    mix(static_cast<int64_t>(p.value));
  }
  template <typename Mix>
  static void mixPayload(render::Ui2dCloudSurface const& p, Mix& mix) {
    mixBox(p.source, mix);
    mixBox(p.destination, mix);
  }
  // A noise rectangle and the pattern it shows.
  template <typename Mix>
  static void mixPayload(render::Ui2dNoise const& p, Mix& mix) {
    mix(p.rect.x);
    mix(p.rect.y);
    mix(p.rect.width);
    mix(p.rect.height);
    if (p.image == nullptr) return;
    mix(p.image->stride);
    for (render::NoiseEffect::Move const& move : p.image->moves) {
      mix(move.destination);
      mix(move.source);
      mix(move.colour);
      mix(move.band);
    }
  }
  template <typename Mix>
  static void mixPayload(render::Ui2dUiScene const& p, Mix& mix) {
    mix(p.rect.x);
    mix(p.rect.y);
    mix(p.rect.width);
    mix(p.rect.height);
    mix(p.sceneId);
    for (float v : p.eye) mix(std::lround(v * 1000.0f));
    for (float v : p.target) mix(std::lround(v * 1000.0f));
    mix(std::lround(p.fov * 1000.0f));
  }
  template <typename Mix>
  static void mixPayload(render::Ui2dWorldLayer const&, Mix&) {}
  template <typename Points, typename Mix>
  static void mixPoints(Points const& points, uint32_t flags, Mix& mix) {
    for (render::Ui2dPoint const& point : points) {
      mix(point.x);
      mix(point.y);
      mix(point.colour);
    }
    mix(flags);
  }
  template <typename Mix>
  static void mixBox(render::Ui2dBox const& box, Mix& mix) {
    mix(box.x0);
    mix(box.y0);
    mix(box.x1);
    mix(box.y1);
  }

  game::GameSession* session_;
  HudDraws hud_;
};

}  // namespace zalvern::testing
