// The HUD and the doors of the navigation map as the session answers them.
// The HUD host gives the gauges their viewport, the clock and the player's
// statistics, and draws the gauges, the level bar, the statistics panel and
// the particles into the overlay list while the HUD is on and its pictures
// are loaded; every draw call then goes on to the HUD observer, drawn or
// not. The door host answers from the scripted scene objects of the map's
// area.
#include "game/session/game_session.h"

namespace zalvern::game {

namespace {

// The list's horizontal mode while a left (side 0) or right gauge draws.
uint8_t sideMode(int32_t side) {
  return side != 0 ? render::Ui2dList::kModeRightAligned : render::Ui2dList::kModeScreen;
}

}  // namespace

void GameSession::setHudEnabled(bool enabled) {
  hudEnabled = enabled;
  if (!enabled || hudResources) return;
  hudResources = loadHudResources(*files);
  hud->gaugeTextureWidth = hudResources->width;
}

HudViewport GameSession::HudHost::viewport() {
  GameSession const& s = *session;
  int width = s.options.logicalWidth();
  int const height = s.options.logicalHeight();
  // A wide screen with widescreen on shows the HUD in its 4:3 middle.
  if (s.engineSettings.widescreen && width * 3 > height * 4) width = height * 4 / 3;
  HudViewport view;
  view.width = static_cast<uint16_t>(width);
  view.height = static_cast<uint16_t>(height);
  view.left = 0;
  view.right = width;
  view.bottom = height;
  view.top = 0;
  Perso const* player = s.persos.perso(s.persos.controlledSlot());
  view.useRect = player != nullptr && player->controlMode == Perso::kModeSwimming ? 1 : 0;
  return view;
}

int GameSession::HudHost::timeMs() { return static_cast<int>(session->world.timeMs()); }

int GameSession::HudHost::characterStat(int character, int stat) {
  int const slot = character == -1 ? session->persos.controlledSlot() : character;
  auto value = session->tagCharacters.GetCharacterStat(slot, stat, 0);
  return value.ok() ? value.value() : 0;
}

bool GameSession::HudHost::hasPlayer() { return session->persos.controlled() != nullptr; }

bool GameSession::HudHost::drawing() const { return session->hudEnabled && session->hudResources.has_value(); }

void GameSession::HudHost::drawGauge(HudGaugeDraw const& gauge) {
  if (drawing()) {
    render::Ui2dList& list = session->overlayDrawList;
    list.horizontalMode = sideMode(gauge.side);
    viewport().drawGaugeFrame(gauge, *session->hudResources, list);
    list.horizontalMode = render::Ui2dList::kModeLayout43;
  }
  if (session->hudObserver != nullptr) session->hudObserver->drawGauge(gauge);
}

void GameSession::HudHost::drawLevelBar(HudLevelBarDraw const& bar) {
  if (drawing()) viewport().drawLevelBar(bar, *session->hudResources, session->overlayDrawList);
  if (session->hudObserver != nullptr) session->hudObserver->drawLevelBar(bar);
}

// The statistics panel keeps to the window's left edge, its texts too: they
// go into the text image as the step's panels, anchored to the screen.
void GameSession::HudHost::drawStatsPanel(HudStatsPanelDraw const& panel) {
  if (drawing()) {
    GameSession& s = *session;
    render::Ui2dList& list = s.overlayDrawList;
    std::size_t const first = s.hudPanelEntries.size();
    list.horizontalMode = render::Ui2dList::kModeScreen;
    viewport().drawStatsPanel(panel, *s.hudResources, list, s.textContext(&s.hudPanelEntries));
    list.horizontalMode = render::Ui2dList::kModeLayout43;
    for (std::size_t i = first; i < s.hudPanelEntries.size(); ++i) {
      s.hudPanelEntries[i].group = render::Ui2dList::kModeScreen;
    }
  }
  if (session->hudObserver != nullptr) session->hudObserver->drawStatsPanel(panel);
}

void GameSession::HudHost::drawParticle(HudParticle const& particle) {
  if (drawing()) {
    render::Ui2dList& list = session->overlayDrawList;
    list.horizontalMode = sideMode(particle.side);
    particle.draw(list);
    list.horizontalMode = render::Ui2dList::kModeLayout43;
  }
  if (session->hudObserver != nullptr) session->hudObserver->drawParticle(particle);
}

// The doors: the first two scripted scene objects of the map's area with the
// two ids. 64 or 192 while the first or the second moves (the low four bits
// of its flags), 16 while the first is at rest inactive, 48 while the second
// is, else 0.
int GameSession::NavDoorHost::doorPassage(int first, int second) {
  SceneGraph& graph = session->sceneGraph;
  int const entry = graph.slotOfArea(session->navMap.area);
  if (entry < 0) return 0;
  SceneGraph::Entry& e = graph.entry(entry);
  if (!e.scriptedScenePresent) return 0;
  formats::ScxObject const* q = nullptr;
  formats::ScxObject const* p = nullptr;
  for (formats::ScxObject const& object : e.scriptedScene.objects) {
    if (q == nullptr && object.objectId == first) q = &object;
    if (p == nullptr && object.objectId == second) p = &object;
  }
  if (q == nullptr || p == nullptr) return 0;
  if ((q->stateFlags & 0xF) != 0) return 64;
  if ((p->stateFlags & 0xF) != 0) return 192;
  if (q->active == 0) return 16;
  if (p->active == 0) return 48;
  return 0;
}

bool GameSession::NavDoorHost::isAreaLoaded() { return session->sceneGraph.slotOfArea(session->navMap.area) >= 0; }

void GameSession::NavDoorHost::activateDoor(int objectId) {
  session->sceneGraph.activateObject(static_cast<int16_t>(objectId), session->navMap.area, {}, 0);
}

}  // namespace zalvern::game
