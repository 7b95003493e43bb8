// The shooting mode's two screens, which the session draws itself: the Meca
// screen (33: the Meca's model, the energy bars, a number read from the
// player's position, the shot icons, the money) and the shoot screen (34:
// the centre cross, the held weapon's name, model and ammunition, the ring,
// the radar). Opening one loads its models and places the radar; each step
// the overlay decides whether it shows and records the Meca's shots.

#include <algorithm>
#include <cstdio>

#include "game/session/game_session.h"
#include "game/ui/hud_drawing.h"
#include "game/ui/ui_kind_support.h"
#include "render/view/view_math.h"

namespace zalvern::game {

namespace {

// The page and element ids here are lookup keys, not positions: pageIndex and elementIndex turn
// them into rows at the time of use, and the draw hooks compare them with the id of the view they
// are given.
constexpr uint32_t kMecaPage = 0x4C4578;
constexpr uint32_t kShootPage = 0x4C4618;
constexpr uint32_t kRadarElement = 0x4C4388;
constexpr uint32_t kNumberElement = 0x4C4220;
constexpr uint32_t kLeftBar = 0x4C42F8;
constexpr uint32_t kRightBar = 0x4C4340;
// The flag word and bit that hide an element or a group.
constexpr uint32_t kHiddenFlag = 0x40000001;

// Text sources.
constexpr uint32_t kWeaponNameText = 0x42EB20;
// The text source values are keys into the context's textHooks; drawShootScreen registers a
// function under each that builds the string when it is called.
constexpr uint32_t kAmmunitionText = 0x42EB60;
constexpr uint32_t kPositionNumberText = 0x42E6C0;
constexpr uint32_t kShotIconsText = 0x42E730;

// Element drawers.
constexpr uint32_t kMecaModel = 0x42E600;
// The drawer values arrive as the kind argument of kindHook, whose switch picks the drawing code
// by them.
constexpr uint32_t kEnergyGauge = 0x42E670;
constexpr uint32_t kCentreCross = 0x42E870;
constexpr uint32_t kRingModel = 0x42E980;
constexpr uint32_t kMoney = 0x42E9E0;
constexpr uint32_t kWeaponPanel = 0x42EA10;
constexpr uint32_t kRadar = 0x42F000;

// The UI scenes of the Meca, the ring and the held weapon.
constexpr int kMecaScene = 5;
// closeAllScreens removes these scenes by the plain numbers 5, 6 and 7, so a change here has to be
// made there too.
constexpr int kRingScene = 6;
constexpr int kWeaponScene = 7;
constexpr float kWeaponDistance = 25.0f;
constexpr int kMecaMoneyStat = 5;
constexpr float kRadarNear = 2.0f;

// Horizontal modes of the shoot screen's elements on a wide window: the
// radar at the right edge, these at the left, the others in the band.
constexpr uint32_t kLeftElements[] = {0x4C43D0, 0x4C41D8, 0x4C42B0, 0x4C42F8, 0x4C4340, 0x4C4418, 0x4C4460, 0x4C44A8};

// Picks the horizontal mode by element id: 0x4C4388, the radar, is right aligned, 0x4C4418 is in
// the left list and gets kModeScreen, and 0x4C4220, in neither, falls through to the 4:3 layout.
uint8_t shootModeOf(uint32_t element) {
  if (element == kRadarElement) return render::Ui2dList::kModeRightAligned;
  for (uint32_t left : kLeftElements) {
    if (element == left) return render::Ui2dList::kModeScreen;
  }
  return render::Ui2dList::kModeLayout43;
}

// Writes into the stored element itself, so the new box lasts beyond the current draw. An id that
// elementAt finds no element for is passed over.
void setElementBox(ui::System& system, uint32_t id, int16_t y, int16_t height) {
  if (ui::Element* element = system.elementAt(system.elementIndex(id))) {
    element->y = y;
    element->height = height;
  }
}

}  // namespace

// Opens the screen and, if it was not already up, loads its models and sets the radar's layout and
// panel. The set-up is skipped for an open screen, so asking again neither clears the shot list
// nor reloads a model.
void GameSession::openShootScreen(int screen) {
  bool const wasOpen = screens.isOpen(screen);
  screens.open(screen, -1, -1);
  if (!wasOpen) {
    int const width = classicWidth();
    int const height = screenSize().second;
    if (screen == I2dScreens::kMecaScreen) {
      // The list shows what happens while the screen is up: a code the
      // sequence left while it was closed is not pushed into it.
      shotHistory.clear();
      // updateShootOverlay pushes this code into the shot history at each active step on the Meca
      // screen, so it has to be zeroed together with the list.
      shooter.hudEvent = 0;
      loadUiPlayerModel("MECA.CTL");
      radar.useMecaLayout(width, height);
    } else {
      radar.useStandardLayout(width, height);
      // The old weapon scene goes and the flag is lowered with it, so drawWeaponPanel loads no
      // model until the flag is raised again.
      weaponPanelDirty = false;
      uiScenes.remove(kWeaponScene);
      auto ring = objectModelSource.load("anneau.3DO");
      if (!ring.ok()) {
        // A ring model that fails to load is reported and the opening goes on; the radar's panel
        // is still placed below.
        reportError("Scene anneau.3DO: " + ring.error());
      } else {
        uiScenes.set(kRingScene, std::move(ring).value());
      }
    }
    ui::System& system = screens.system;
    int const element = system.elementIndex(kRadarElement);
    if (ui::Element const* radarElement = system.elementAt(element)) {
      // The radar gets a copy of the element's box, taken after its layout was chosen; a later
      // change to the element does not reach the panel by itself.
      radar.panel = {radarElement->x, radarElement->y, radarElement->width, radarElement->height};
      if (screen == I2dScreens::kShootScreen) system.setElementFlags(element, kHiddenFlag, false);
    }
  }
  // Runs for an already open screen as well: this code is what updateShootOverlay and
  // closeAllScreens go by, and the shoot screen's gauges are initialized at each call.
  openScreenCode = screen;
  if (screen == I2dScreens::kShootScreen) hud->initializeGauges();
}

// Called from the loop host's updateOverlay. It leaves shootOverlayActive as the switch that
// drawShootScreen tests, so a step that returns early here draws no overlay.
void GameSession::updateShootOverlay() {
  shootOverlayActive = false;
  if (openScreenCode == 0) return;
  Perso const* player = persos.controlled();
  // In these two control modes the overlay shows only under camera mode 4. Under another camera
  // mode the world is marked as shown and the overlay stays off, with neither the gauge nor the
  // shot history advanced in that step.
  if (player != nullptr &&
      (player->controlMode == Perso::kModeNoHudStats || player->controlMode == Perso::kModeShooting) &&
      characterHost.GetCameraMode() != 4) {
    characters.globals.worldShown = 1;
    return;
  }
  shootOverlayActive = true;
  if (openScreenCode == I2dScreens::kShootScreen) {
    // The radar counts as shown only if its visibility word is bound, is not zero and the radar is
    // loaded; the pointer is tested before it is read.
    bool const shown = radar.visible != nullptr && *radar.visible != 0 && radar.loaded;
    // redrawGauge gets the radar's state and answers whether the element is to be hidden, so its
    // result goes straight into the hidden flag.
    bool const hidden = hud->redrawGauge(shown);
    screens.system.setElementFlags(screens.system.elementIndex(kRadarElement), kHiddenFlag, hidden);
  } else if (openScreenCode == I2dScreens::kMecaScreen) {
    shotHistory.push(shooter.hudEvent, [this] { renderShootScreen(); });
  }
}

// Installs the hooks once, refreshes the drawing context, then draws background, dim and groups in
// that order. It returns before touching the context if the overlay is off, the fonts are not
// loaded or the page is not found.
void GameSession::drawShootScreen(int screen) {
  if (!shootOverlayActive || !fonts.loaded) return;
  ui::System& system = screens.system;
  int const pageRow = system.pageIndex(screen == I2dScreens::kMecaScreen ? kMecaPage : kShootPage);
  ui::Page const* page = system.pageAt(pageRow);
  if (page == nullptr) return;
  ShootFrame& frame = shootFrame;
  ui::UiDrawContext& context = frame.context;
  GameSession* s = this;

  // The hooks stay in the context between frames and capture the session's address, so the session
  // must stay at that address while they are in use. They look up the player and the other values
  // when called, not when installed.
  if (!frame.hooked) {
    frame.hooked = true;
    auto& texts = context.textHooks;
    texts[kWeaponNameText] = [s](ui::UiElementView const&) {
      Perso const* player = s->persos.controlled();
      if (player == nullptr || player->carriedObject < 0 || player->carriedObject >= SceneSlots::kObjectSlots) {
        return std::string{};
      }
      int const id = s->sceneSlots.objectIds()[static_cast<std::size_t>(player->carriedObject)];
      // The record is tested before the id serves as an index into the names; an empty object slot
      // or an unknown id thus gives an empty text instead of a read outside the cache.
      if (s->objectRecord(id) == nullptr) return std::string{};
      return s->objectRecordCache.names[static_cast<std::size_t>(id)];
    };
    texts[kAmmunitionText] = [s](ui::UiElementView const&) { return numberTextOrEmpty(s->hud->shownCount); };
    texts[kPositionNumberText] = [s](ui::UiElementView const& view) {
      Perso const* player = s->persos.controlled();
      if (player == nullptr) return std::string{};
      // One function serves more than one element: the view's id tells gaugeNumberText which
      // number is wanted, and the player's position components 0 and 2 are its input.
      return gaugeNumberText(view.id == kNumberElement, player->position[0], player->position[2]);
    };
    texts[kShotIconsText] = [s](ui::UiElementView const&) {
      std::string text;
      ui::TextBank const* bank = s->shootFrame.context.textBank;
      s->shotHistory.iconText([bank](int code) { return ui::textBankEntry(bank, code, -1); }, text);
      return text;
    };
    context.kindHook = [s](unsigned kind, ui::UiElementView& view, ui::PagePosition position) {
      ui::UiDrawContext& c = s->shootFrame.context;
      switch (kind) {
        case kMecaModel:
          s->uiScenes.view(kMecaScene).drawFar(view, position, c);
          return;
        case kEnergyGauge: {
          // The empty part becomes the top and the filled part the height: with filled 30 and rest
          // 70 the bar starts at y 70 and is 30 high. The box goes into the view at hand and into
          // the stored elements, the two side bars included.
          auto const [filled, rest] = s->hud->gaugeFill();
          view.y = rest;
          view.height = filled;
          for (uint32_t bar : {view.id, kLeftBar, kRightBar}) setElementBox(s->screens.system, bar, rest, filled);
          return;
        }
        case kCentreCross:
          drawCenterCross(s->classicWidth(), s->screenSize().second, view.layer, s->uiDrawList);
          return;
        case kRingModel:
          s->uiScenes.view(kRingScene).drawNear(view, position, c);
          return;
        case kMoney: {
          s->moneyText = centeredNumberText(s->menuHost.playerStat(kMecaMoneyStat));
          TextStyle const style = ui::elementTextStyle(view, &s->moneyText, c);
          ui::kinds::PixelBox const box = ui::kinds::scaledRect(view, position, c);
          c.drawText(box.left, box.top, box.right, box.bottom, s->moneyText, style);
          return;
        }
        case kWeaponPanel:
          s->drawWeaponPanel(view, position, c);
          return;
        case kRadar:
          s->drawRadar();
          return;
        default: {
          // The longest name is 18 characters, "preDraw " and ten for the number, so it fits the
          // 24 bytes with its terminator.
          char name[24];
          std::snprintf(name, sizeof name, "preDraw 0x%08x", kind);
          c.countMissing(name);
        }
      }
    };
    context.preDrawHook = [s](ui::UiElementView const& view) {
      // The mode is set again before an element is drawn, so one element's alignment does not
      // carry over to the next. Outside the shoot screen the 4:3 layout is used.
      s->uiDrawList.horizontalMode =
          s->shootFrame.screen == I2dScreens::kShootScreen ? shootModeOf(view.id) : render::Ui2dList::kModeLayout43;
    };
  }

  I2dScreenInfo const* row = findI2dScreenInfo(screen);
  bool const named = row != nullptr && row->shortName != nullptr && row->shortName[0] != '\0';
  bool const pictured = row != nullptr && row->bitmap != nullptr && row->bitmap[0] != '\0';
  // Has to be set before the drawing starts, since preDrawHook reads it to choose the horizontal
  // mode.
  frame.screen = screen;
  TextContext const& text = textContextState;
  context.text.fonts = text.fonts;
  context.text.width = classicWidth();
  context.text.height = screenSize().second;
  context.text.clipSlack = text.clipSlack;
  context.text.highlight = 0;
  context.text.image = &textCoverage;
  context.text.runs = &screenFrame.runs;
  context.text.spareTexts = &screenFrame.spareTexts;
  auto const& channels = screens.animator.channels;
  context.blinkPhase = channels[0].value != 0 ? 1 : 0;
  context.pulseAlpha = static_cast<uint8_t>(channels[1].value);
  context.particleStyle = static_cast<uint8_t>(channels[2].value);
  context.sceneYaw = channels[3].value;
  // Without a short name there is no bank, and the shot icons' text function then passes a null
  // bank on to textBankEntry.
  context.textBank = named ? textBank(row->shortName) : nullptr;
  context.list = &uiDrawList;
  // Zero stands for no picture, hence the offset of one: screen 33 with a bitmap gives 34.
  context.backgroundBitmap = pictured ? static_cast<uint32_t>(screen + 1) : 0;
  // The context outlives the frame and its counts are added to missingDrawerCounts at the end;
  // without this clear, earlier frames' counts would be added again.
  context.missingHooks.clear();
  context.particlesEnabled = 0;
  context.effectQuads = &uiParticles;
  context.dt = frameAfterStep ? rawDt : 0.0f;  // a frame drawn again moves nothing

  render::Ui2dList& list = uiDrawList;
  list.horizontalMode = render::Ui2dList::kModeLayout43;
  system.drawPageBackground(pageRow, context);
  system.drawPageDim(pageRow, screen, context);
  ui::PagePosition const position{page->slideX, page->slideY};
  for (std::size_t i = 0; i < page->groups.size(); ++i) {
    int32_t const group = page->groups[i];
    // A negative entry is no group and is skipped before its flags are looked up.
    if (group < 0 || system.groupFlags(group, kHiddenFlag) != 0) continue;
    system.drawGroup(pageRow, group, position, context);
  }
  // The last element's hook may have left the list right aligned or at the left; what is drawn
  // into it next starts from the 4:3 layout.
  list.horizontalMode = render::Ui2dList::kModeLayout43;
  for (auto const& [name, count] : context.missingHooks) missingDrawerCounts[name] += count;
}

// Reloads the held weapon's model if the flag asks for it, then draws whatever weapon scene there
// is. The old scene is removed first, so empty hands or a failed load leave the panel empty.
void GameSession::drawWeaponPanel(ui::UiElementView const& view, ui::PagePosition position,
                                  ui::UiDrawContext& frame) {
  if (weaponPanelDirty) {
    uiScenes.remove(kWeaponScene);
    Perso const* player = persos.controlled();
    int const slot = player != nullptr ? player->carriedObject : -1;
    // A slot outside the range gives the id -1, so the file name below depends on objectRecord
    // returning null for it.
    int const id = slot >= 0 && slot < SceneSlots::kObjectSlots ? sceneSlots.objectIds()[static_cast<std::size_t>(slot)] : -1;
    if (objectRecord(id) != nullptr) {
      std::string const file = objectRecordCache.files[static_cast<std::size_t>(id)] + ".3DO";
      auto model = objectModelSource.load(file);
      if (!model.ok()) {
        reportError("Weapon " + file + ": " + model.error());
      } else {
        uiScenes.set(kWeaponScene, std::move(model).value());
        SceneNodeTree* tree = uiScenes.find(kWeaponScene);
        if (tree != nullptr && tree->groupCount() > 0) {
          // The tree is changed after it was handed to uiScenes, through the pointer find returns;
          // the root's flag and the removal of the "tir" node therefore apply to the stored model.
          if (int const root = tree->groupRoot(0); tree->valid(root)) tree->node(root).flags |= SceneObjects::kObjectNodeFlag;
          if (int const muzzle = tree->find("tir", 0); muzzle >= 0) tree->detach(muzzle);
        }
      }
    }
    // Lowered whether or not the load worked, so a file that cannot be read is tried and reported
    // once per change, not at every frame.
    weaponPanelDirty = false;
  }
  if (uiScenes.find(kWeaponScene) == nullptr) return;
  ui::UiScene const weapon = uiScenes.view(kWeaponScene);
  ui::UiSceneCamera const camera = weapon.camera(kWeaponDistance);
  weapon.setYaw(frame.sceneYaw);
  view.drawScene(position, frame, weapon.id, camera);
}

// Builds a view transform from the scene camera for its two scale factors, which tell the radar
// how the world is projected, then fills one entry per character slot and draws.
void GameSession::drawRadar() {
  render::SceneView view;
  if (sceneCamera != nullptr) {
    Camera::View const& seen = sceneCamera->view();
    view.eye = seen.eye;
    view.target = seen.target;
    view.roll = seen.roll;
    view.fov = seen.fieldOfView;
  }
  int const width = classicWidth();
  int const height = screenSize().second;
  view.near = kRadarNear;
  // The clamp keeps a size from wrapping in 16 bits: 70000 becomes 65535, where the bare cast
  // would give 4464.
  view.viewportWidth = static_cast<uint16_t>(std::clamp(width, 0, 65535));
  view.viewportHeight = static_cast<uint16_t>(std::clamp(height, 0, 65535));
  render::ViewTransform const transform = render::makeViewTransform(view);
  RadarView record;
  int const controlled = persos.controlledSlot();
  if (Perso const* player = persos.perso(controlled)) {
    record.playerX = player->position[0];
    record.playerY = player->position[1];
    record.playerZ = player->position[2];
    record.heading = player->angles[1];
  }
  record.focalX = transform.scaleX;
  record.focalY = transform.scaleY;
  record.viewWidth = view.viewportWidth;
  record.viewHeight = view.viewportHeight;
  // The characters by their control mode: those fighting in a shooting
  // sequence (3) are targets; one that leaves it (0, brought down) stays dim
  // once it was seen. The player has its own square, whatever its mode.
  for (int slot = 0; slot < RadarMap::kEntries; ++slot) {
    RadarEntry& entry = radarEntries[static_cast<std::size_t>(slot)];
    Perso const* perso = persos.perso(slot);
    // The entries live in the session between frames, so each is emptied before the null test;
    // otherwise a slot whose character has gone would keep its last position.
    entry = {};
    if (perso == nullptr) continue;
    entry.state = perso->state;
    entry.hidden = slot == controlled ? 1 : 0;
    entry.kind = perso->controlMode;
    entry.x = perso->position[0];
    entry.y = perso->position[1];
    entry.z = perso->position[2];
  }
  radar.draw(record, radarEntries, uiDrawList);
}

}  // namespace zalvern::game
