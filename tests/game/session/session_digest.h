#pragma once
// What a player meets of a running game, taken after a step as printable
// values, one entry per part: where the player stands and how it is driven,
// the screens and their pages, the music, the radar, the scenario engine,
// the scene slot, the foreground script, the camera, the HUD's drawing, the
// shooter, the inventory and the frame's 2D picture. Two sessions that
// should play alike are held against each other entry by entry. A part's
// state joins the digest with one line in `entries`.

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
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
  };

  // Whether the entry's two values show the same.
  static bool alike(Entry const& entry, std::string const& a, std::string const& b) { return entry.alike(a, b); }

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
        {"the screens open and their pages", [](SessionDigest&, GameSession& s) { return screens(s); }},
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
        {"the camera", [](SessionDigest&, GameSession& s) { return camera(s); }},
        {"the HUD's drawing", [](SessionDigest& d, GameSession&) { return d.hud_.text(); }},
        {"the shooter", [](SessionDigest&, GameSession& s) { return shooter(s); }},
        {"the inventory and the player's record", [](SessionDigest&, GameSession& s) { return inventory(s); }},
        {"the frame's 2D picture", [](SessionDigest&, GameSession& s) { return picture(s); }},
    };
    return list;
  }

 private:
  enum class Part { position, heading, mode };

  // The most a track's fade-in moves its level in one music update, in mB.
  static constexpr int kFadeStep = 200;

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

  static std::string camera(game::GameSession& s) {
    game::CameraView const view = s.camera();
    return fmt::format("mode {} eye {} target {} fov {:.3f} roll {:.3f}", view.mode, vec(view.eye), vec(view.target),
                       view.fieldOfView, view.roll);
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

  // The frame's 2D list as the view composes it, and the step's overlay:
  // each command's layer, kind and shape, folded into one number.
  static std::string picture(game::GameSession& s) {
    render::Ui2dList const* frame = s.compose2dFrame();
    uint64_t hash = 14695981039346656037ull;
    auto const mix = [&hash](int64_t value) {
      for (int i = 0; i < 8; ++i) {
        hash ^= static_cast<uint64_t>(value >> (8 * i)) & 0xFF;
        hash *= 1099511628211ull;
      }
    };
    std::size_t count = 0;
    render::Ui2dList const* const overlay = &s.overlayDrawList;
    for (render::Ui2dList const* list : {frame, overlay}) {
      if (list == nullptr) continue;
      for (render::Ui2dCommand const& command : list->commands()) {
        ++count;
        mix(command.layer);
        mix(static_cast<int64_t>(command.kind()));
        mix(command.hidden ? 1 : 0);
        mix(command.horizontalMode);
        std::visit([&mix](auto const& p) { mixPayload(p, mix); }, command.payload);
      }
    }
    return fmt::format("{} commands, {:016x}", count, hash);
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
  template <typename Mix>
  static void mixPayload(render::Ui2dNoise const& p, Mix& mix) {
    mix(p.rect.x);
    mix(p.rect.y);
    mix(p.rect.width);
    mix(p.rect.height);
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
