#include "tests/support/synthetic_game.h"

#include "tests/support/games_writer.h"
#include "tests/support/global_writer.h"
#include "tests/support/start_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "formats/object_table.h"
#include "formats/option_block.h"
#include "math/rotation.h"
#include "tests/support/adp_writer.h"
#include "tests/support/anim_bank_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/ctl_writer.h"
#include "tests/support/font_files.h"
#include "tests/support/iam_writer.h"
#include "tests/support/outdoor_fixture.h"
#include "tests/support/scene_writer.h"
#include "tests/support/scx_camera_writer.h"
#include "tests/support/scx_writer.h"
#include "tests/support/sfx_writer.h"
#include "tests/support/spark_sheet.h"
#include "tests/support/start_writer.h"
#include "tests/support/synthetic_acting_scripts.h"
#include "tests/support/synthetic_menus.h"
#include "tests/support/synthetic_area.h"
#include "tests/support/synthetic_sneak.h"
#include "tests/support/synthetic_combat.h"
#include "tests/support/synthetic_whole.h"
#include "tests/support/synthetic_outdoor_whole.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/text_bank_writer.h"
#include "tests/support/three_dt_writer.h"
#include "tests/support/wav_writer.h"

namespace zalvern::testing {

using vm::TagOpcode;

namespace {

// The key's placement bits when it lies in the scene: present, and in the scene.
constexpr int kKeyInScene = 3;

// A file name without its extension.
std::string stem(std::string const& name) { return name.substr(0, name.find('.')); }

// A short tone of one second's tenth, as the game's ADP files hold music
// (stereo) and voices (mono).
std::vector<uint8_t> adpTone(bool stereo) {
  std::vector<int16_t> samples(stereo ? 4410 : 2205);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 64 < 32 ? 3000 : -3000);
  return stereo ? adpFile({1, 1024, 0, {}, -1}, encodeImaStereo(samples))
                : adpFile({2, 1024, 1, {}, -1}, encodeFilterMono(samples));
}

// The skins of the outdoor area's passers and vehicles: the first two of
// the passer class 1, the first of class 2, the slider and the motorbike,
// as its area record selects them.
std::vector<std::string> outdoorSkinNames() { return {"PSH_FN", "CMH_FN", "FSH_FN", "sli_fn", "moto"}; }
std::vector<std::string> outdoorPasserSkinNames() { return {"PSH_FN", "CMH_FN", "FSH_FN"}; }
std::vector<std::string> outdoorVehicleSkinNames() { return {"sli_fn", "moto"}; }

}  // namespace

void addOutdoorTraffic(AreaHeaderLayout& header) {
  formats::Area const outdoor = outdoorArea();
  header.pathGraph = stem(OutdoorFixture::kGraphName);
  header.animationSet = stem(OutdoorFixture::kAnimationName);
  header.pedestrianSkins = outdoor.pedestrianSkins;
  header.vehicleSkins = outdoor.vehicleSkins;
}

namespace {

// A camera record of mode 12 with a fixed eye and target (file units) and
// its field of view (file angle units).
std::vector<uint8_t> fixedCameraRow(int16_t id, std::array<int32_t, 3> eye, std::array<int32_t, 3> target,
                                    int16_t fieldOfView) {
  std::vector<uint8_t> row = cameraRow(id);
  auto put = [&row](std::size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) row[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  };
  for (std::size_t axis = 0; axis < 3; ++axis) {
    put(4 * axis, static_cast<uint32_t>(eye[axis]), 4);
    put(12 + 4 * axis, static_cast<uint32_t>(target[axis]), 4);
  }
  put(26, 12, 2);                                // mode: the record's own camera
  put(30, static_cast<uint16_t>(fieldOfView), 2);
  put(32, 0xFFFF, 2);                            // target bound to nothing
  put(34, 0xFFFF, 2);                            // eye bound to nothing
  return row;
}

// An entry script placed in the record's tail; by default it ends at once.
SceneRecordLayout withEntryScript(SceneRecordLayout layout, bool area,
                                  std::vector<uint8_t> const& code = TagAssembler().end().build(),
                                  AreaHeaderLayout const& header = {}) {
  uint32_t const at = sceneTailOffset(layout, area, header);
  layout.entryScript = at;
  layout.tail.insert(layout.tail.begin(), code.begin(), code.end());
  return layout;
}

// Writes a 16-bit value into a character row.
void putRow16(std::vector<uint8_t>& row, std::size_t offset, int value) {
  row[offset] = static_cast<uint8_t>(value & 0xFF);
  row[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The shooting variant's enemy: the HERO model, its statistics (health 1,
// kind 7, sight 26, fire range 27, alert radius 28, view angle 29, lose
// range 30, chase time 31) and its weapon: ammunition for fire node 0
// (statistic 35) and weapon 0 (interval, speed, damage).
std::vector<uint8_t> enemyRow(bool boss) {
  std::vector<uint8_t> row = characterRow({.text8 = "Guard",
                                           .animationSet = SyntheticGame::kCharacterAnimations,
                                           .modelName = SyntheticGame::kEnemyModel,
                                           .characterId = static_cast<uint16_t>(SyntheticGame::kEnemyId)});
  putRow16(row, 170, SyntheticGame::kEnemyHealth);
  putRow16(row, 176, boss ? SyntheticGame::kBossKind : SyntheticGame::kEnemyKind);
  putRow16(row, 180, 8);
  putRow16(row, 186, 6);
  putRow16(row, 184, 5);
  putRow16(row, 182, 90);
  putRow16(row, 188, 12);
  putRow16(row, 190, 5);
  putRow16(row, 260, 200);
  putRow16(row, 202, SyntheticGame::kEnemyShotInterval);
  putRow16(row, 210, 20);
  putRow16(row, 218, SyntheticGame::kEnemyDamage);
  return row;
}

}  // namespace

std::vector<uint8_t> secondCharacterRow(SyntheticGameVariant const& variant) {
  CharacterRowLayout foe{.text8 = "Foe",
                         .animationSet = SyntheticGame::kCharacterAnimations,
                         .modelName = SyntheticGame::kCharacterModel,
                         .characterId = static_cast<uint16_t>(SyntheticGame::kOpponentId),
                         .controlFile2 = SyntheticGame::kDuelAnimations};
  // Statistic 1 (health) at row offset 170, statistic 4 after it.
  if (variant.duelFight) foe.ints.push_back({170, SyntheticGame::kFighterHealth});
  if (variant.crowdSpeaker) foe.ints.push_back({176, 1});
  return characterRow(foe);
}

namespace {

std::vector<uint8_t> area0(SyntheticGameVariant const& variant) {
  SceneRecordLayout layout;
  layout.tables[0].push_back(characterPlacementRow(-1, SyntheticGame::kCharacterId, SyntheticGame::kCharacterPosition,
                                                   SyntheticGame::kCharacterHeading,
                                                   SyntheticGame::kCharacterPlacedBit));
  layout.tables[4].push_back(characterRow({.text8 = "Hero",
                                           .animationSet = SyntheticGame::kCharacterAnimations,
                                           .modelName = SyntheticGame::kCharacterModel,
                                           .characterId = static_cast<uint16_t>(SyntheticGame::kCharacterId),
                                           .controlFile2 = SyntheticGame::kDuelAnimations}));
  if (variant.secondCharacter()) {
    layout.tables[0].push_back(characterPlacementRow(
        -1, SyntheticGame::kOpponentId,
        variant.duelFight ? SyntheticGame::kFightOpponentPosition : SyntheticGame::kOpponentPosition,
        SyntheticGame::kOpponentHeading, SyntheticGame::kOpponentPlacedBit));
    layout.tables[4].push_back(secondCharacterRow(variant));
  }
  if (variant.shooting) {
    layout.tables[0].push_back(characterPlacementRow(-1, SyntheticGame::kEnemyId, SyntheticGame::kEnemyPosition,
                                                     SyntheticGame::kEnemyHeading, SyntheticGame::kEnemyPlacedBit));
    layout.tables[4].push_back(enemyRow(variant.boss));
  }
  layout.tables[1].push_back(objectPlacementRow(-1, SyntheticGame::kObjectId,
                                                variant.keyWithinReach ? SyntheticGame::kKeyPlace
                                                                       : std::array<int32_t, 3>{100, 0, 200},
                                                {0, 90, 0}, SyntheticGame::kObjectPlacement));
  layout.tables[3].push_back(objectDefinitionRow({SyntheticGame::kObjectId, 0, 0, 0, 0, 0, 0},
                                                 SyntheticGame::kObjectModel));
  layout.tables[6].push_back(cameraRow(SyntheticGame::kCameraId));
  // 774 file units are 118 world units; 853 file angle units 75 degrees.
  if (variant.fixedCamera || variant.cameraZone) {
    layout.tables[6].push_back(fixedCameraRow(SyntheticGame::kFixedCameraId, {0, 0, 774}, {0, 0, 0}, 853));
  }
  layout.tables[7].push_back(addressRow(0, SyntheticGame::kScriptKind, 0));
  if (variant.chained) {
    // On the floor (an address is a character's feet).
    std::array<int32_t, 3> mark = SyntheticGame::kSavedPosition;
    mark[1] = fileDistance(SyntheticGame::kFloorHeight);
    layout.tables[5].push_back(
        pointRow(mark, static_cast<int16_t>(SyntheticGame::kSavedHeading), SyntheticGame::kDuelMarkAddress));
  }
  // The entry script starts the room's turn (ActivateTagAreaScene, no camera,
  // nobody waiting) and shows a tag message (host command 92); the variants
  // set the fixed camera first, or then begin a fade, wait for a camera
  // travel and run a host command, or start a duel, or show a cutscene picture (host command
  // 94), open the terminal and the lock, each waited for, and start the
  // dialogue, in that order; then it ends.
  TagAssembler entry;
  entry.op(TagOpcode::ActivateTagAreaScene).w(SyntheticGame::kTurnObject).v(-1).v(0);
  if (variant.fixedCamera) entry.op(TagOpcode::SetTagCameraEntity).v(SyntheticGame::kFixedCameraId).v(0).w(0);
  // Stage: a walk through a door into a second area.
  if (variant.door) enableDoorZone(entry);
  if (variant.cameraZone) entry.op(TagOpcode::EnableTagZone).v(SyntheticGame::kCameraZoneTag);
  entry.op(SyntheticGame::kEntryCommand).w(SyntheticGame::kEntryMessage);
  if (variant.entryFade) {
    entry.op(TagOpcode::BeginTagScreenColorFade)
        .d(static_cast<int32_t>(SyntheticGame::kEntryFadeColour))
        .v(SyntheticGame::kEntryFadeTicks)
        .v(0);
  }
  if (variant.cameraWait) {
    entry.op(TagOpcode::WaitTagCameraEntity).v(SyntheticGame::kCameraId).v(SyntheticGame::kCameraTravel).v(0);
    entry.op(SyntheticGame::kCameraWaitCommand);
  }
  // Chained, the duel follows the shooting sequence (the script of an enemy
  // down starts it); with the stages scripted, a test's script starts it.
  bool const stagesAtEntry = !variant.scriptedStages;
  if (variant.duel && !variant.chained && stagesAtEntry) {
    entry.op(TagOpcode::StartTagDuel).v(SyntheticGame::kOpponentId).v(SyntheticGame::kDuelCameraTravel).v(0);
  }
  // The fought duel's script waits for the duel's end, then shows its picture.
  if (variant.duelFight && !variant.chained && stagesAtEntry) {
    entry.op(94).w(static_cast<int16_t>(SyntheticGame::kCutsceneImage));
  }
  // With the door, the cutscene picture comes in the hall instead (area 1's
  // entry script).
  if (variant.cutsceneCommand && !variant.door) entry.op(94).w(static_cast<int16_t>(SyntheticGame::kCutsceneImage));
  if (variant.terminal) {
    entry.op(TagOpcode::ShowTagI2DBitmap).v(SyntheticGame::kTerminalScreen).v(-1).v(SyntheticGame::kTerminalVariable);
    showAnswerMessage(entry, SyntheticGame::kTerminalVariable, SyntheticGame::kTerminalRead);
  }
  if (variant.lock) {
    entry.op(TagOpcode::ShowTagI2DBitmap).v(SyntheticGame::kLockScreen).v(-1).v(SyntheticGame::kLockVariable);
    showAnswerMessage(entry, SyntheticGame::kLockVariable, SyntheticGame::kLockSolved);
  }
  if (variant.shop) addShopScript(entry);
  // The shooting sequence: the player armed with its weapon (the object of
  // its weapon set), the enemy in the sequence and on its patrol path.
  if (variant.shooting && variant.radar && stagesAtEntry) entry.op(TagOpcode::EnableTagRadar);
  if (variant.shooting && !variant.chained && stagesAtEntry) startShootingSequence(entry);
  // Stage: a dialogue with a character. A dialogue does not hold the script
  // that starts it, so it comes after the screens the script waits for: in a
  // game of them all, it starts once their answers are in.
  if (variant.dialogue && stagesAtEntry) entry.op(TagOpcode::LoadTagDialog).v(SyntheticGame::kDialogue);
  // Stage order: the whole game's fights follow the dialogue.
  if (variant.chained) addChainedShooting(entry, variant.chainedPauseTicks);
  entry.raw(variant.entryCode);
  AreaHeaderLayout header;
  if (variant.shop) header.objectIds = {SyntheticGame::kLanternObject};
  header.decor = "DECOR0";
  header.script = "AREA0";
  header.sky = "SKY";
  header.musicTrack = SyntheticGame::kMusicTrack;
  uint32_t const ambient = SyntheticGame::kAmbientColour;
  header.ambientColours = {ambient, ambient, ambient, ambient};
  header.weather = variant.weather;
  if (variant.shooting) {
    header.navMap = "AREA0";
    header.animationSet = "SOLDIERS";
  }
  if (variant.outdoor) addOutdoorTraffic(header);
  std::vector<uint8_t> code = entry.end().build();
  std::size_t const entrySize = code.size();
  // The shooting variant's script of an enemy down ends the sequence (the
  // player's weapon put away, the shooting mode left) and shows the picture;
  // with the radar it does nothing, and the sequence goes on as it does while
  // enemies are left. Its script of the player down follows.
  std::size_t enemyDownSize = 0;
  std::size_t playerDownRow = 0;
  if (variant.shooting) {
    std::vector<uint8_t> const end = variant.radar ? TagAssembler().end().build() : enemyDownScript(variant.chained);
    std::vector<uint8_t> const down = playerDownScript();
    enemyDownSize = end.size();
    code.insert(code.end(), end.begin(), end.end());
    code.insert(code.end(), down.begin(), down.end());
    // Its row, placed below; the rows come before the scripts in the file.
    playerDownRow = layout.tables[7].size();
    layout.tables[7].push_back(addressRow(0, SyntheticGame::kPlayerDownZone, 0));
  }
  // The weather's zones: each script adds 1 to its counter. Their rows are
  // placed below.
  std::size_t const weatherScripts = code.size();
  std::size_t weatherScriptSize = 0;
  std::size_t weatherRow = 0;
  if (variant.weatherZones) {
    for (int const counter : {SyntheticGame::kWeatherBeganVariable, SyntheticGame::kWeatherEndedVariable}) {
      TagAssembler count;
      count.pushInt(1).op(TagOpcode::AddTagVariable).v(static_cast<int16_t>(counter));
      std::vector<uint8_t> const script = count.end().build();
      weatherScriptSize = script.size();
      code.insert(code.end(), script.begin(), script.end());
    }
    weatherRow = layout.tables[7].size();
    layout.tables[7].push_back(addressRow(0, SyntheticGame::kWeatherBeginsZone, 0));
    layout.tables[7].push_back(addressRow(0, SyntheticGame::kWeatherEndsZone, 0));
  }
  // The script of the game timer's end counts its runs; its row too is
  // placed below.
  std::size_t timeUpScript = 0;
  std::size_t timeUpRow = 0;
  if (variant.timeUp) {
    TagAssembler up;
    up.op(TagOpcode::PushTagConstantShort).v(1);
    up.op(TagOpcode::AddTagVariable).v(SyntheticGame::kTimeUpVariable);
    std::vector<uint8_t> const upCode = up.end().build();
    timeUpScript = code.size();
    code.insert(code.end(), upCode.begin(), upCode.end());
    timeUpRow = layout.tables[7].size();
    layout.tables[7].push_back(addressRow(0, SyntheticGame::kTimeUpZone, 0));
  }
  layout = withEntryScript(layout, true, code, header);
  if (variant.door) layout = withDoorZone(layout, header);
  if (variant.cameraZone) {
    using G = SyntheticGame;
    layout = withZones(layout, header,
                       {{{}, zoneCorners(G::kCameraZoneLeft, G::kCameraZoneRight, G::kCameraZoneNear,
                                         G::kCameraZoneFar, G::kFloorHeight),
                         G::kCameraZoneTag, G::kFixedCameraId}});
  }
  // The second character's title, at the end of the record's tail; its row
  // is the second character row.
  if (variant.secondCharacter()) {
    uint32_t const title = sceneTailOffset(layout, true, header) + static_cast<uint32_t>(layout.tail.size());
    std::string const text = SyntheticGame::kOpponentTitle;
    layout.tail.insert(layout.tail.end(), text.begin(), text.end());
    layout.tail.push_back(0);
    std::vector<uint8_t>& foe = layout.tables[4][1];
    for (int i = 0; i < 4; ++i) foe[4 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(title >> (8 * i));
  }
  // The script-table row starts at the entry script (the shooting variant's
  // at the script of an enemy down).
  uint32_t const rowScript =
      variant.shooting ? layout.entryScript + static_cast<uint32_t>(entrySize) : layout.entryScript;
  layout.tables[7][0] = addressRow(rowScript, SyntheticGame::kScriptKind, 0);
  if (variant.shooting) {
    uint32_t const playerDown = rowScript + static_cast<uint32_t>(enemyDownSize);
    layout.tables[7][playerDownRow] = addressRow(playerDown, SyntheticGame::kPlayerDownZone, 0);
  }
  if (variant.weatherZones) {
    std::vector<std::vector<uint8_t>>& rows = layout.tables[7];
    uint32_t const began = layout.entryScript + static_cast<uint32_t>(weatherScripts);
    rows[weatherRow] = addressRow(began, SyntheticGame::kWeatherBeginsZone, 0);
    rows[weatherRow + 1] =
        addressRow(began + static_cast<uint32_t>(weatherScriptSize), SyntheticGame::kWeatherEndsZone, 0);
  }
  if (variant.timeUp) {
    uint32_t const up = layout.entryScript + static_cast<uint32_t>(timeUpScript);
    layout.tables[7][timeUpRow] = addressRow(up, SyntheticGame::kTimeUpZone, 0);
  }
  return writeArea(layout, header);
}

std::vector<uint8_t> area1(SyntheticGameVariant const& variant) {
  SceneRecordLayout layout;
  layout.tables[5].push_back(pointRow(SyntheticGame::kPlacePosition, 0, SyntheticGame::kPlaceAddress));
  // Stage: a cutscene picture. Behind the door, the hall's entry script
  // shows it as the player walks in.
  TagAssembler entry;
  if (variant.door && variant.cutsceneCommand) entry.op(94).w(static_cast<int16_t>(SyntheticGame::kCutsceneImage));
  // Stage: the outdoor area behind the hall. The hall's entry script enables
  // its zones: the turn at its wall and the door into the outdoor area.
  if (variant.street) {
    layout.tables[5].push_back(hallTurnPoint());
    enableHallZones(entry);
  }
  // The hall's camera, which its scripts may ask for as area 0's do.
  if (variant.door) layout.tables[6].push_back(cameraRow(SyntheticGame::kCameraId));
  layout = withEntryScript(layout, true, entry.end().build());
  AreaHeaderLayout header;
  header.decor = "DECOR1";
  header.musicTrack = SyntheticGame::kHallTrack;
  if (variant.door) {
    uint32_t const ambient = SyntheticGame::kHallAmbientColour;
    header.ambientColours = {ambient, ambient, ambient, ambient};
  }
  if (variant.street) layout = withHallZones(layout, header);
  return writeArea(layout, header);
}

// The title area: its decor TITLE, and an entry script that opens the start
// menu and waits for it to close; in the new-game variant, the save point at
// the end of the new game's walk.
std::vector<uint8_t> titleArea(SyntheticGameVariant const& variant) {
  SceneRecordLayout layout;
  AreaHeaderLayout header;
  header.decor = "TITLE";
  TagAssembler menuOnly;
  menuOnly.op(TagOpcode::ShowTagI2DBitmap).v(SyntheticGame::kStartMenuScreen).v(-1).v(-1).end();
  // The new game's walk waits for a camera travel of the title's own.
  if (variant.newGame) layout.tables[6].push_back(cameraRow(SyntheticGame::kCameraId));
  // A game loaded from the title's save point stays in the title area until
  // the player's first step in area 0, after area 0's shops: the title lists
  // what they sell.
  if (variant.newGame && variant.shop) header.objectIds = {SyntheticGame::kLanternObject};
  layout = withEntryScript(layout, true, variant.newGame ? newGameTitleScript() : menuOnly.build(), header);
  if (variant.newGame) {
    using G = SyntheticGame;
    ZoneScripts const savePoint{{titleSavePointScript(), {}, {}},
                                zoneCorners(G::kTitleSaveLeft, G::kTitleSaveRight, G::kTitleSaveNear,
                                            G::kTitleWallDistance, G::kTitleFloorHeight),
                                G::kTitleSavePointTag};
    layout = withZones(layout, header, {savePoint});
  }
  uint32_t const ambient = SyntheticGame::kAmbientColour;
  header.ambientColours = {ambient, ambient, ambient, ambient};
  return writeArea(layout, header);
}

std::vector<uint8_t> scene0(SyntheticGameVariant const& variant) {
  SceneRecordLayout layout;
  layout.tables[2].push_back(zoneRow({0, 0, 0}, {}, 0, 0, SyntheticGame::kZoneTag, 0));
  // The entry script ends at once, or begins a flash first.
  TagAssembler entry;
  if (variant.sceneFlash) {
    entry.op(TagOpcode::BeginTagScreenFlash)
        .d(static_cast<int32_t>(SyntheticGame::kSceneFlashColour))
        .v(SyntheticGame::kEntryFadeTicks)
        .v(0);
  }
  return writeScene(withEntryScript(layout, false, entry.end().build()));
}

std::vector<uint8_t> objectModel() {
  ThreeDoModelFixture fixture;
  ThreeDoNodeFixture root;
  root.id = 1;
  root.name = "key";
  root.childId = 2;
  ThreeDoNodeFixture muzzle;
  muzzle.id = 2;
  muzzle.name = "tir";
  muzzle.parentId = 1;
  muzzle.parentOffset = {0, 0, 5};
  fixture.nodes = {root, muzzle};
  fixture.topNodeId = 1;
  return writeThreeDo(fixture).data();
}

// A 2 x 2 untextured panel facing -z, with a bounding sphere around it.
void addPanel(ThreeDoNodeFixture& node) {
  auto vertex = [](float x, float y) {
    formats::ThreeDoModel::VertexRecord v;
    v.words = {std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y), 0, 0, 0, std::bit_cast<uint32_t>(-1.0f), 0,
               0x808080};
    return v;
  };
  node.vertices = {vertex(0, 0), vertex(0, 2), vertex(2, 2), vertex(2, 0)};
  formats::ThreeDoModel::Quad panel;
  panel.corners = {0, 1, 2, 3};
  panel.word = 0xFFFFFFFF;  // no material
  node.quads = {panel};
  node.values[0] = std::bit_cast<uint32_t>(3.0f);
  node.values[1] = std::bit_cast<uint32_t>(1.0f);
  node.values[2] = std::bit_cast<uint32_t>(1.0f);
}

using Point = std::array<float, 3>;

// Appends a quad of four corners in drawing order with its own four vertices
// of one colour; the corners turn so that (c1 - c0) x (c2 - c0) points along
// the outward normal (y points down).
void addFace(ThreeDoNodeFixture& node, std::array<Point, 4> const& corners, Point const& normal, uint32_t colour) {
  auto const first = static_cast<uint16_t>(node.vertices.size());
  for (Point const& corner : corners) {
    formats::ThreeDoModel::VertexRecord v;
    v.words = {std::bit_cast<uint32_t>(corner[0]), std::bit_cast<uint32_t>(corner[1]),
               std::bit_cast<uint32_t>(corner[2]), std::bit_cast<uint32_t>(normal[0]),
               std::bit_cast<uint32_t>(normal[1]), std::bit_cast<uint32_t>(normal[2]),
               0,
               colour};
    node.vertices.push_back(v);
  }
  formats::ThreeDoModel::Quad quad;
  quad.corners = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                  static_cast<uint16_t>(first + 3)};
  quad.word = 0xFFFFFFFF;  // no material
  quad.values = normal;
  node.quads.push_back(quad);
}

}  // namespace

// A quad in the plane `axis` = `at` between `low` and `high` on the two other
// axes, facing the positive or the negative side of that axis.
void addAxisFace(ThreeDoNodeFixture& node, std::size_t axis, float at, bool positive, Point const& low,
                 Point const& high, uint32_t colour) {
  std::size_t const u = (axis + 1) % 3;
  std::size_t const v = (axis + 2) % 3;
  auto corner = [&](bool highU, bool highV) {
    Point p{};
    p[axis] = at;
    p[u] = highU ? high[u] : low[u];
    p[v] = highV ? high[v] : low[v];
    return p;
  };
  Point normal{};
  normal[axis] = positive ? 1.0f : -1.0f;
  if (positive) {
    addFace(node, {corner(false, false), corner(true, false), corner(true, true), corner(false, true)}, normal, colour);
  } else {
    addFace(node, {corner(false, false), corner(false, true), corner(true, true), corner(true, false)}, normal, colour);
  }
}

// A closed box of six outward faces between two corners.
void addBox(ThreeDoNodeFixture& node, Point const& low, Point const& high, uint32_t colour) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    addAxisFace(node, axis, low[axis], false, low, high, colour);
    addAxisFace(node, axis, high[axis], true, low, high, colour);
  }
}

// The node's bounding sphere and box around its vertices, in its own frame.
void boundVertices(ThreeDoNodeFixture& node) {
  Point low{}, high{};
  for (std::size_t i = 0; i < node.vertices.size(); ++i) {
    Point const p = node.vertices[i].position();
    for (std::size_t k = 0; k < 3; ++k) {
      low[k] = i == 0 ? p[k] : std::min(low[k], p[k]);
      high[k] = i == 0 ? p[k] : std::max(high[k], p[k]);
    }
  }
  Point centre{};
  float radius = 0.0f;
  for (std::size_t k = 0; k < 3; ++k) {
    centre[k] = (low[k] + high[k]) / 2.0f;
    radius += (high[k] - centre[k]) * (high[k] - centre[k]);
  }
  node.values = {std::bit_cast<uint32_t>(std::sqrt(radius)), std::bit_cast<uint32_t>(centre[0]),
                 std::bit_cast<uint32_t>(centre[1]),         std::bit_cast<uint32_t>(centre[2]),
                 std::bit_cast<uint32_t>(low[0]),            std::bit_cast<uint32_t>(low[1]),
                 std::bit_cast<uint32_t>(low[2]),            std::bit_cast<uint32_t>(high[0]),
                 std::bit_cast<uint32_t>(high[1]),           std::bit_cast<uint32_t>(high[2])};
}

std::array<uint32_t, 10> rootBounds(ThreeDoNodeFixture node) {
  boundVertices(node);
  float reach = 0.0f;
  for (auto const& vertex : node.vertices) {
    Point const p = vertex.position();
    reach = std::max(reach, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
  }
  node.values[0] = std::bit_cast<uint32_t>(reach);
  for (std::size_t k = 1; k < 4; ++k) node.values[k] = 0;
  return node.values;
}

namespace {

ThreeDoNodeFixture characterNode(uint32_t id, std::string name, uint32_t parent, uint32_t child, uint32_t sibling,
                                 std::array<float, 3> position) {
  ThreeDoNodeFixture node;
  node.id = id;
  node.name = std::move(name);
  node.parentId = parent;
  node.childId = child;
  node.siblingId = sibling;
  node.position = position;
  return node;
}

// The character's banks: `frames` frames in which the head nods; in the
// walk's the root also turns and moves kWalkStride units a frame along x,
// while the stand's root stays where it is.
std::vector<uint8_t> characterBank(bool walking, int frames) {
  AnimTrackSpec root{1, "Hanche", {}, {}};
  AnimTrackSpec head{3, "Tete", {}, {}};
  for (int k = 0; k <= frames; ++k) {
    float const half = 0.05f * static_cast<float>(k);
    float const stride = k == 0 || !walking ? 0.0f : SyntheticGame::kWalkStride;
    float const turn = walking ? half : 0.0f;
    root.translations.push_back({stride, 0.0f, 0.0f});
    root.rotations.push_back({std::cos(turn), 0.0f, std::sin(turn), 0.0f});
    head.rotations.push_back({std::cos(half), std::sin(half), 0.0f, 0.0f});
  }
  return writeAnimBank({static_cast<uint32_t>(frames), {root, head}});
}

uint32_t floatBits(float value) {
  uint32_t out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

// The quarter turn about y of the room's node, scalar first.
constexpr std::array<float, 4> kQuarterTurn{0.70710678f, 0.0f, 0.70710678f, 0.0f};

// A follow-path command's parameters: node 0 of its object, path `path` of
// file 0, linear, forward, relative, `runTime` ticks for the whole path; the
// times, base and angles start at 0.
std::vector<uint32_t> followParameters(uint32_t path, float runTime) {
  std::vector<uint32_t> pool = {0, 0, path, 1, 0, 1, floatBits(runTime)};
  pool.resize(15, 0);
  return pool;
}

// The door rises 50 units along its path in 10 ticks, from wherever its node
// stands, while its camera editing plays for the first 30 ticks. The room's
// node takes its quarter turn, where it stands, in the script's first tick.
std::vector<uint8_t> sceneScript() {
  ScxPathSpec rise{"rise", SyntheticGame::kDoorPathTime, {}};
  rise.keys.push_back({0.0f, {0, 0, 0}, {1, 0, 0, 0}});
  rise.keys.push_back({static_cast<float>(SyntheticGame::kDoorPathTime), {0, SyntheticGame::kDoorRise, 0}, {1, 0, 0, 0}});
  ScxPathSpec quarter{"quarter", 1, {}};
  quarter.keys.push_back({0.0f, {0, 0, 0}, kQuarterTurn});
  quarter.keys.push_back({1.0f, {0, 0, 0}, kQuarterTurn});

  ScxObjectSpec door;
  door.name = "door";
  door.objectId = 1;
  door.loopLimit = 1;
  door.nodeNames = {SyntheticGame::kSharedNode};
  formats::ScxCommand follow;
  follow.code = 0x3000008;
  follow.runLimit = 1;
  door.steps = {follow};
  std::vector<uint32_t> pool = followParameters(0, static_cast<float>(SyntheticGame::kDoorPathTime));

  ScxObjectSpec turn;
  turn.name = "turn";
  turn.objectId = SyntheticGame::kTurnObject;
  turn.loopLimit = 1;
  turn.nodeNames = {SyntheticGame::kRoomNode};
  formats::ScxCommand settle = follow;
  settle.parameterIndex = static_cast<uint32_t>(pool.size());
  turn.steps = {settle};
  std::vector<uint32_t> const turning = followParameters(1, 1.0f);
  pool.insert(pool.end(), turning.begin(), turning.end());

  ScxCameraSpec camera;
  camera.states = {{1, {0, 0, 0, 0, 0, 1, 0, 0}}, {2, {30, 0, 0, 30, 0, 1, 0, 0}}};
  camera.keys = {{1, 1, 0.0f}, {2, 2, SyntheticGame::kDoorEditingTime}};
  camera.takes = {{1, {1, 2}}};
  camera.editings = {{SyntheticGame::kDoorEditing, SyntheticGame::kDoorEditingTime, 1, {1}}};
  TexturedModelFiles const spark = sparkSheet();
  return ScxWriter()
      .paths({{"rise", 0, {rise, quarter}}})
      .objects({door, turn}, pool)
      .sprites({{"spark", static_cast<uint16_t>(SyntheticGame::kEffectSprite), spark.model, spark.textures}})
      .camera(writeScxCamera(camera))
      .end()
      .bytes();
}

std::vector<uint8_t> sceneEffects(bool roomEmitter) {
  EffectFields smoke;
  smoke.id = SyntheticGame::kEffectId;
  smoke.spriteId = SyntheticGame::kEffectSprite;
  smoke.count = SyntheticGame::kEffectParticles;
  smoke.lifetime = 30.0f;
  smoke.direction = {0.0f, -1.0f, 0.0f};
  // Drawn additively, as sparks glow: the texture's black rim adds nothing.
  smoke.mode = 4;
  SfxFileFixture fixture;
  fixture.slots = {effectSlot(smoke)};
  std::string const key = (roomEmitter ? SyntheticGame::kRoomEmitterNode : SyntheticGame::kEmitterNode).substr(0, 4);
  int32_t const nodeKey = static_cast<int32_t>(static_cast<uint32_t>(key[0]) | static_cast<uint32_t>(key[1]) << 8 |
                                               static_cast<uint32_t>(key[2]) << 16 | static_cast<uint32_t>(key[3]) << 24);
  fixture.entries = {emitterEntry(SyntheticGame::kEffectId, nodeKey, 10000.0f, 0)};
  return writeSfx(fixture).data();
}

Point plus(Point const& a, Point const& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// Moves a node's vertices and face normals, given in world coordinates, into
// the frame of a node standing at `origin` turned by `rotation` (points map
// to the world as p x rotation + origin).
void intoNodeFrame(ThreeDoNodeFixture& node, Point const& origin, math::Mat3 const& rotation) {
  auto back = [&rotation](Point const& v) { return math::matrixTimesVectorDouble(rotation, v); };
  for (auto& vertex : node.vertices) {
    Point const p = vertex.position();
    Point const local = back({p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]});
    Point const normal = back(vertex.normal());
    for (std::size_t k = 0; k < 3; ++k) {
      vertex.words[k] = std::bit_cast<uint32_t>(local[k]);
      vertex.words[3 + k] = std::bit_cast<uint32_t>(normal[k]);
    }
  }
  for (auto& quad : node.quads) quad.values = back(quad.values);
}

// The room's faces in world coordinates: the floor facing up and a wall 200
// units high at its far end, facing the start position.
void addRoomFaces(ThreeDoNodeFixture& floorNode, ThreeDoNodeFixture& wallNode) {
  float const floor = SyntheticGame::kFloorHeight;
  float const wall = SyntheticGame::kWallDistance;
  addAxisFace(floorNode, 1, floor, false, {-260, 0, wall}, {260, 0, 110}, SyntheticGame::kFloorColour);
  addAxisFace(wallNode, 2, wall, true, {-260, floor - 200, 0}, {260, floor, 0}, SyntheticGame::kWallColour);
}

// The bounds of the whole room, in world coordinates, for the decor's root.
std::array<uint32_t, 10> roomBounds() {
  ThreeDoNodeFixture room;
  addRoomFaces(room, room);
  return rootBounds(room);
}

// The room of area 0: under the decor's root, the room's node, and under it
// the floor and the wall, each in its own frame, and with `torch` the torch
// (an emitter node without faces). The ids follow `firstId`.
std::vector<ThreeDoNodeFixture> roomNodes(uint32_t firstId, bool torch) {
  math::Mat3 const turn = roomTurn();
  Point const room = SyntheticGame::kRoomPosition;
  ThreeDoNodeFixture parent;
  parent.id = firstId;
  parent.name = SyntheticGame::kRoomNode;
  parent.parentId = 1;
  parent.childId = firstId + 1;
  parent.position = room;
  parent.parentOffset = room;
  auto child = [&](uint32_t id, std::string const& name, Point const& offset) {
    ThreeDoNodeFixture node;
    node.id = id;
    node.name = name;
    node.parentId = firstId;
    node.position = plus(room, offset);
    node.parentOffset = offset;
    return node;
  };
  ThreeDoNodeFixture ground = child(firstId + 1, SyntheticGame::kFloorNode, SyntheticGame::kFloorOffset);
  ground.siblingId = firstId + 2;
  ThreeDoNodeFixture back = child(firstId + 2, SyntheticGame::kWallNode, SyntheticGame::kWallOffset);
  addRoomFaces(ground, back);
  intoNodeFrame(ground, plus(room, math::vectorTimesMatrix(SyntheticGame::kFloorOffset, turn)), turn);
  boundVertices(ground);
  intoNodeFrame(back, plus(room, math::vectorTimesMatrix(SyntheticGame::kWallOffset, turn)), turn);
  boundVertices(back);
  if (!torch) return {parent, ground, back};
  back.siblingId = firstId + 3;
  ThreeDoNodeFixture light = child(firstId + 3, SyntheticGame::kRoomEmitterNode, SyntheticGame::kRoomEmitterOffset);
  light.flags |= 0x40000000;  // emits effects
  return {parent, ground, back, light};
}

// The title area's decor: a floor under the start position on its root and,
// for a new game, the wall that ends its walk.
ThreeDoModelFixture titleDecor(SyntheticGameVariant const& variant) {
  ThreeDoModelFixture title = decorFixture("title", 1, "");
  float const floor = variant.newGame ? SyntheticGame::kTitleFloorHeight : SyntheticGame::kFloorHeight;
  addAxisFace(title.nodes.front(), 1, floor, false, {-200, 0, -200}, {200, 0, 200}, SyntheticGame::kFloorColour);
  // The new game's walk ends at a wall across the floor, facing the start.
  if (variant.newGame) {
    addAxisFace(title.nodes.front(), 2, SyntheticGame::kTitleWallDistance, true, {-200, floor - 200.0f, 0},
                {200, floor, 0}, SyntheticGame::kWallColour);
  }
  boundVertices(title.nodes.front());
  return title;
}

// The object table: the weapon, the applied object, the picture, the note,
// the system messages' text, empty records up to the key of area 0.
std::vector<uint8_t> objectTable(SyntheticGameVariant const& variant) {
  std::vector<std::vector<uint8_t>> records(SyntheticGame::kObjectCount, objectRecord({}, "", "", ""));
  auto record = [&records](int16_t id, std::array<int16_t, 7> values, std::string const& file, std::string const& name,
                           std::string const& text) {
    values[0] = id;
    records[static_cast<std::size_t>(id)] = objectRecord(values, file, name, text);
  };
  // Weapon class (0x20), discardable; 30 rounds of ammunition come with it.
  record(SyntheticGame::kWeaponObject, {0, 2, 0x22, 0, 0, 30, 0}, SyntheticGame::kWeaponModel, "Gun", "A small gun.");
  // Applied when taken (bit 0), weapon class: type 12 adds to statistic 4.
  // In the Sneak stage the purse has its model, as every object a Sneak's
  // inventory shows has.
  record(SyntheticGame::kAppliedObject, {0, 12, 0x21, 0, 0, SyntheticGame::kAppliedAmount, 0},
         variant.sneak ? SyntheticGame::kPurseModel : "", "Purse", "Coins.");
  record(SyntheticGame::kPictureObject, {0, 16, 0, 0, 0, 0, 0}, SyntheticGame::kPictureFile, "Plan", "A plan.");
  record(SyntheticGame::kNoteObject, {}, "ZVOT12", "Note", SyntheticGame::kNoteText);  // kJingleVoiceOff
  record(SyntheticGame::kWarningObject, {}, "", "Warning", SyntheticGame::kWarningText);
  record(SyntheticGame::kObjectId, {0, 1, 0x2, 0, 0, SyntheticGame::kKeyPrice, 3}, SyntheticGame::kObjectModel,
         "Key", "An old key with a long story.");
  // The Sneak stage's shop offers the lantern (discardable, so it sells too).
  record(SyntheticGame::kLanternObject, {0, 1, 0x2, 0, 0, SyntheticGame::kLanternPrice, 0},
         SyntheticGame::kObjectModel, "Lantern", "A lantern for the old gate.");
  return writeFixedRecords(records, formats::ObjectDefinition::kStride);
}

// A picture of one colour in 8-bit palette form: a screen background of
// 640 x 480 stays small.
std::vector<uint8_t> solidPaletteBmp(int32_t width, int32_t height, uint32_t colour) {
  BmpFixture fixture;
  fixture.width = width;
  fixture.height = -height;
  fixture.bits = 8;
  fixture.palette = {colour};
  fixture.coloursUsed = 1;
  fixture.storedPixels.assign(static_cast<std::size_t>(width * height), 0);
  return writeBmp(fixture).take();
}

// The text bank of a screen: entry n reads "<name> <n>".
std::vector<uint8_t> screenTextBank(std::string const& name) {
  std::vector<std::string> entries;
  for (int n = 0; n < SyntheticGame::kTextBankEntries; ++n) entries.push_back(name + " " + std::to_string(n));
  return writeTextBank(entries);
}

constexpr char const* kUiSounds[] = {
    "men001", "men002", "men003", "pause",  "savgrd", "SNK001", "SNK002", "SNK003", "SNK005", "SNK006",
    "SNK007", "SNK008", "SNK009", "SNK012", "VID001", "VID002", "achat",  "vente",  "SNK004", "arc001",
    "arc002", "arc003", "arc007", "arc008", "FS001",  "FS002",  "FS003",  "asc001", "asc002", "asc003",
    "gan001", "gan002", "gan003", "gan004", "gan005", "gan006", "xach001", "xach002", "xach003", "xach004",
};

void writeScreens(TempFolder const& folder) {
  // "Arch": a terminal without an opening pause (screen 18) for the runs
  // played by keys; "Morg": the terminal that opens on the key last chosen
  // (screen 19).
  for (char const* name : {"Term", "Arch", "Morg", "Sneak", "Menu", "Save", "Pause", "Buy", "Options"}) {
    folder.write(std::string("IAM/") + name, screenTextBank(name));
  }
  folder.write("I2D/bitmaps/Ecran36.bmp", solidPaletteBmp(640, 480, SyntheticGame::kTerminalColour));
  folder.write("I2D/bitmaps/sneak.bmp", solidPaletteBmp(640, 480, SyntheticGame::kSneakColour));
  folder.write("I2D/bitmaps/gfxint.bmp", solidPaletteBmp(640, 480, SyntheticGame::kMenuColour));
  folder.write("I2D/bitmaps/boutiq.bmp", solidPaletteBmp(640, 480, SyntheticGame::kShopColour));
  std::vector<int16_t> const click(220, 800);
  std::vector<uint8_t> const sound = wavFile({}, pcm16Bytes(click));
  for (char const* name : kUiSounds) folder.write(std::string("I2D/sounds/") + name + ".wav", sound);
  // Stage: the script's screens answer. The wheel lock (screen 13), under the
  // names the engine supplies for the lock screens' files and for the place
  // in the names of their sounds.
  folder.write("I2D/bitmaps/lock-wheels-placeholder.bmp", solidPaletteBmp(640, 480, SyntheticGame::kLockColour));
  folder.write("IAM/LockWheelsPlaceholder", screenTextBank("LockWheelsPlaceholder"));
  for (int n = 1; n <= 5; ++n) folder.write("I2D/sounds/XXX00" + std::to_string(n) + ".wav", sound);
}

// The screens' models: the Sneak's three UI models (the device, the ring,
// which the shoot screen also shows, and the imager), each a box of one
// colour on a root node away from its model's origin, and the player's poses
// in the Sneak and the Meca screen, ANIMS/F1AVNT.CTL and ANIMS/MECA.CTL, the
// character's own move graph.
void writeScreenModels(TempFolder const& folder) {
  struct UiModel {
    char const* name;
    uint32_t colour;
  };
  for (UiModel const& model : {UiModel{"setek", 0x506070}, UiModel{"anneau", 0xD0B040}, UiModel{"imager", 0x40A0A0}}) {
    ThreeDoNodeFixture root;
    root.id = 1;
    root.name = model.name;
    root.position = {0, -4, 2};
    addBox(root, {-6, -6, -2}, {6, 6, 2}, model.colour);
    boundVertices(root);
    ThreeDoModelFixture fixture;
    fixture.nodes = {root};
    fixture.topNodeId = 1;
    folder.write(std::string("MESHES/OBJETS/") + model.name + ".3DO", writeThreeDo(fixture).data());
  }
  folder.write("ANIMS/F1AVNT.CTL", characterControlFile());
  folder.write("ANIMS/MECA.CTL", characterControlFile());
}

std::vector<uint8_t> solidBmp(int32_t width, int32_t height, uint32_t colour) {
  BmpFixture fixture;
  fixture.width = width;
  fixture.height = -height;
  fixture.storedPixels.assign(static_cast<std::size_t>(width * height), colour);
  return writeBmp(fixture).take();
}

// A 256 x 256 map of palette indexes with slopes in both directions.
std::vector<uint8_t> cloudMap() {
  BmpFixture fixture;
  fixture.width = 256;
  fixture.height = 256;
  fixture.bits = 8;
  fixture.palette.assign(256, 0);
  for (int row = 0; row < 256; ++row) {
    for (int column = 0; column < 256; ++column) {
      fixture.storedPixels.push_back(static_cast<uint32_t>((column * 3 + row * 5) & 255));
    }
  }
  return writeBmp(fixture).take();
}

// The start script of the game's script data: one sound and one sprite of
// two frames.
std::vector<uint8_t> startScript() {
  std::vector<uint8_t> const flash = writeThreeDo(decorFixture("flash", 3, "g")).data();
  std::vector<uint8_t> samples(400);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
  return ScxWriter()
      .sounds({{"chime", static_cast<uint16_t>(SyntheticGame::kStartSound), wavFile({}, samples)}})
      .sprites({{"flash", static_cast<uint16_t>(SyntheticGame::kStartSprite), flash, {5, 6, 7, 8}}})
      .end()
      .bytes();
}

// The fight's script data: one sprite of two frames.
std::vector<uint8_t> fightScript() {
  std::vector<uint8_t> const spark = writeThreeDo(decorFixture("spark", 3, "g")).data();
  return ScxWriter()
      .sprites({{"spark", static_cast<uint16_t>(SyntheticGame::kFightSprite), spark, {5, 6, 7, 8}}})
      .end()
      .bytes();
}

// The characters' shadow, as a game's shadow model is made: one square of
// four points, 200 units wide, lying flat and facing up, mapped onto a 64 x 64
// texture of 16 greys that holds a soft round spot (black, the texture's
// transparent colour, at the rim), drawn translucent and subtractive: what it
// lies on darkens by the spot's grey times the face's colour.
TexturedModelFiles shadowModel() {
  constexpr uint8_t kFormat = 4;
  constexpr uint16_t kSide = 64;
  std::vector<uint8_t> palette;
  for (int i = 0; i < 16; ++i) palette.insert(palette.end(), 3, static_cast<uint8_t>(i * 17));
  std::vector<uint8_t> const pixels = radialPixels(kSide, [](float distance) {
    float const spot = static_cast<float>(SyntheticGame::kShadowSpotGrey) / 17.0f;
    return static_cast<uint8_t>(std::lround(std::clamp(spot * (1.5f - 1.5f * distance / 30.0f), 0.0f, spot)));
  });
  ThreeDtWriter textures;
  ThreeDoModelFixture fixture;
  fixture.textures.push_back(textures.add(palette, pixels, kFormat, kSide, kSide, TextureStorage::Raw));
  ThreeDoNodeFixture root;
  root.id = 1;
  root.name = "ombre";
  root.flags = SyntheticGame::kShadowFlags;
  addAxisFace(root, 1, 0.0f, false, {-100, 0, -100}, {100, 0, 100}, 0xFFFFFF);
  formats::ThreeDoModel::Quad& face = root.quads.back();
  face.bytes = {0, 0, kSide - 1, 0, kSide - 1, kSide - 1, 0, kSide - 1};
  face.word = 0;  // texture 0
  boundVertices(root);
  fixture.nodes = {root};
  fixture.topNodeId = 1;
  fixture.materials.push_back({"ombre", {root.id}});
  return {writeThreeDo(fixture).data(), textures.bytes()};
}

// A light above area 0's floor, reaching the whole room, or with `near` the
// part of it in front of z kNearLightBoxEnd.
ThreeDoLightFixture roomLight(bool near) {
  ThreeDoLightFixture light;
  light.name = "lamp";
  light.values = {1000, 500, 0, 0, 1};
  light.bytes = {40, 160, 255};
  light.position = {0, SyntheticGame::kFloorHeight - 150.0f, -100};
  float const far = near ? SyntheticGame::kNearLightBoxEnd : -400.0f;
  light.points = {{{0, SyntheticGame::kFloorHeight, -100}, {0, 0, 0}, {-300, -300, far}, {300, 300, 200}, {0, 0, 0}}};
  return light;
}

}  // namespace

// The outdoor stage: the traffic lane of the sliders, a strip of area 0's
// floor a little above it, hung on the decor's root after the room (or as the
// root's first child in a decor without one); its node's name makes it a lane.
void addSliderLane(ThreeDoModelFixture& decor) {
  uint32_t id = 0;
  for (ThreeDoNodeFixture const& node : decor.nodes) id = std::max(id, node.id);
  ThreeDoNodeFixture lane;
  lane.id = id + 1;
  lane.name = SyntheticGame::kSliderLane;
  lane.parentId = 1;
  float const x = SyntheticGame::kSliderLaneX;
  addAxisFace(lane, 1, SyntheticGame::kFloorHeight - 0.5f, false, {x - 130.0f, 0, SyntheticGame::kWallDistance},
              {x + 130.0f, 0, 110}, 0x505860);
  boundVertices(lane);
  for (ThreeDoNodeFixture& node : decor.nodes) {
    if (node.name == SyntheticGame::kRoomNode) node.siblingId = lane.id;
  }
  if (decor.nodes.front().childId == 0xFFFFFFFF) decor.nodes.front().childId = lane.id;
  decor.nodes.push_back(lane);
}

namespace {

// The outdoor fixture's skin with boxes, each between two corners, on both
// levels of detail.
ThreeDoModelFixture bodySkin(std::vector<std::pair<Point, Point>> const& boxes, uint32_t colour) {
  ThreeDoModelFixture skin = skinFixture();
  for (ThreeDoNodeFixture& node : skin.nodes) {
    if (node.name != "lod0" && node.name != "lod1") continue;
    for (auto const& [low, high] : boxes) addBox(node, low, high, colour);
  }
  return skin;
}

// The passers' skin: a thin figure, so that a crowd shows, its body over two
// legs a little apart. A passer is drawn the radius of its skin's first level
// above its path, as a figure's origin is at its hip, so the legs reach that
// far down to the feet. The first level is the skin's largest root, not the
// file's first root. The foot nodes ("Piedg", "Piedd"), whose midpoint the
// passer's shadow is laid under, stand at the ankles.
ThreeDoModelFixture passerSkin() {
  float const feet = OutdoorFixture::kFirstLevelRadius;
  constexpr float kLegsTop = 18.0f;
  constexpr float kAnkle = 2.0f;
  ThreeDoModelFixture skin = bodySkin({{{-3, -10, -2}, {3, kLegsTop, 2}},
                                       {{-3, kLegsTop, -1.5f}, {-0.8f, feet, 1.5f}},
                                       {{0.8f, kLegsTop, -1.5f}, {3, feet, 1.5f}}},
                                      SyntheticGame::kPasserColour);
  for (ThreeDoNodeFixture& node : skin.nodes) {
    bool const left = node.name.starts_with("Piedg");
    if (!left && !node.name.starts_with("Piedd")) continue;
    node.parentOffset = {left ? -2.0f : 2.0f, feet - kAnkle, 0.0f};
    node.position = node.parentOffset;
  }
  return skin;
}

// The vehicles' skin: a hull on both levels of detail, its bottom 30 units
// under its origin. The traffic draws a vehicle its hover height above its
// path, so the hull floats just above the path's height.
ThreeDoModelFixture vehicleSkin() { return bodySkin({{{-20, -8, -40}, {20, 30, 40}}}, SyntheticGame::kVehicleColour); }

}  // namespace

void writeOutdoorTraffic(TempFolder const& folder) {
  writeOutdoorArea(folder, sliderLaneGraph(), crowdAnimationClasses(), outdoorSkinNames());
  std::vector<uint8_t> const passer = writeThreeDo(passerSkin()).data();
  for (std::string const& name : outdoorPasserSkinNames()) folder.write("MESHES/PERSOS/" + name + ".3DO", passer);
  std::vector<uint8_t> const vehicle = writeThreeDo(vehicleSkin()).data();
  for (std::string const& name : outdoorVehicleSkinNames()) folder.write("MESHES/PERSOS/" + name + ".3DO", vehicle);
  std::vector<int16_t> const hum(2205, 500);
  folder.write("SOUNDS/sliderm01.wav", wavFile({}, pcm16Bytes(hum)));
}

namespace {

}  // namespace

SyntheticGameVariant wholeGameVariant() {
  return {.duel = true, .cutsceneCommand = true, .startMenu = true, .savedGame = true, .terminal = true,
          .dialogue = true, .lock = true, .door = true, .sneak = true, .shop = true, .duelFight = true,
          .shooting = true, .chained = true, .street = true};
}

std::array<float, 3> worldPlace(std::array<int32_t, 3> const& file) {
  std::array<float, 3> out{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    out[axis] = static_cast<float>(int64_t{file[axis]} * 100) * 0.00390625f * 0.39370078f - 1.0f;
  }
  return out;
}

std::array<float, 9> roomTurn() { return math::quaternionToMatrix(kQuarterTurn); }

ThreeDoModelFixture decorFixture(std::string const& rootName, int nodeCount, std::string const& prefix,
                                 std::vector<std::string> const& extraNames) {
  ThreeDoModelFixture fixture;
  std::vector<std::string> names;
  for (int i = 1; i < nodeCount - static_cast<int>(extraNames.size()); ++i) names.push_back(prefix + std::to_string(i));
  names.insert(names.end(), extraNames.begin(), extraNames.end());
  ThreeDoNodeFixture root;
  root.id = 1;
  root.name = rootName;
  root.childId = names.empty() ? 0xFFFFFFFF : 2;
  fixture.nodes.push_back(root);
  for (std::size_t i = 0; i < names.size(); ++i) {
    ThreeDoNodeFixture node;
    node.id = static_cast<uint32_t>(i + 2);
    node.name = names[i];
    node.parentId = 1;
    node.siblingId = i + 1 < names.size() ? static_cast<uint32_t>(i + 3) : 0xFFFFFFFF;
    node.parentOffset = {static_cast<float>(i), 1.0f, 0.0f};
    node.position = {static_cast<float>(i), 1.0f, 0.0f};
    addPanel(node);
    fixture.nodes.push_back(node);
  }
  fixture.topNodeId = 1;
  return fixture;
}

namespace {

// A move event of SyntheticGameVariant::walkSprite's walk.
formats::CtlFile::Voice walkSpriteEvent(int16_t sprite) {
  formats::CtlFile::Voice event;
  auto const put = [](std::array<uint8_t, 16>& head, std::size_t at, float value) {
    uint32_t const bits = std::bit_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) head[at + i] = static_cast<uint8_t>(bits >> (8 * i));
  };
  put(event.head, 0, SyntheticGame::kWalkSpriteTicks);   // its duration, from the move's first frame
  put(event.head, 12, SyntheticGame::kWalkSpriteTicks);  // its sound's time, as the sprite ends
  event.shorts = {sprite, SyntheticGame::kStartSound};
  event.last = std::bit_cast<uint32_t>(8.0f);  // its size
  return event;
}

}  // namespace

std::vector<uint8_t> characterControlFile(bool startGroup, int frames, CharacterMoves const& extra) {
  // Both moves play round while their input lasts and take the input that
  // led to them off the queue, so that holding the forward action keeps the
  // walk going and letting it go queues the stand.
  constexpr uint32_t kInputDriven = 0x400;
  constexpr uint32_t kPopOnEntry = 0x100000;
  CtlMoveSpec stand;
  stand.id = 10;
  stand.flags = 0x20 | kInputDriven | kPopOnEntry;
  stand.name = "Stand";
  stand.childIds = {11};
  setMoveFields(stand, {.inputCondition = SyntheticGame::kForwardInput << 15});  // forward not held
  stand.bank = characterBank(false, frames);
  CtlMoveSpec walk;
  walk.id = 11;
  walk.flags = kInputDriven | kPopOnEntry;
  walk.name = "Walk";
  walk.childIds = {10};
  setMoveFields(walk, {.inputCondition = SyntheticGame::kForwardInput});
  walk.bank = characterBank(true, frames);
  walk.voices = extra.walkEvents;
  std::vector<CtlMoveSpec> moves = {stand, walk};
  if (extra.sneakKey) {
    constexpr uint32_t kSneakMove = 12;
    for (CtlMoveSpec& move : moves) move.childIds.push_back(kSneakMove);
    if (extra.sneakReach) {
      for (CtlMoveSpec const& move : sneakReachMoves(kSneakMove, stand.id, characterBank(false, frames))) {
        moves.push_back(move);
      }
    } else {
      moves.push_back(sneakKeyMove(kSneakMove));
    }
  }
  std::vector<CtlGroupSpec> sliderGroups;
  if (extra.ridesSliders) addSliderMoves(moves, sliderGroups, stand.id, 50, frames);
  std::vector<CtlGroupSpec> shootingGroups;
  if (extra.shoots) {
    std::vector<CtlMoveSpec> keyed;
    addShootingMoves(moves.front(), keyed, shootingGroups, 30, 40);
    moves.insert(moves.end(), keyed.begin(), keyed.end());
  }
  CtlSpec spec{0, {{100, startGroup ? 1u : 0u, "Idle", moves}}, {}};
  spec.groups.insert(spec.groups.end(), shootingGroups.begin(), shootingGroups.end());
  spec.groups.insert(spec.groups.end(), sliderGroups.begin(), sliderGroups.end());
  if (extra.talks) {
    // Stage: a dialogue. The dialogue's group: the character listens, and
    // each step the validation, down and up inputs give the dialogue menu its
    // keys through the menu mode commands of three instant moves.
    constexpr uint32_t kInstant = 0x2;
    constexpr uint32_t kModeCommand = 0x10;
    constexpr uint32_t kCommandEveryStep = 0x200000;
    CtlMoveSpec listen;
    listen.id = 20;
    listen.flags = 0x20 | kInputDriven;
    listen.name = "Listen";
    listen.childIds = {21, 22, 23};
    listen.bank = characterBank(false, frames);
    std::vector<CtlMoveSpec> talk = {listen};
    std::pair<uint32_t, char const*> const keys[] = {{0x10, "I2DM0"}, {0x8, "I2DMD"}, {0x4, "I2DMU"}};
    for (auto const& [input, command] : keys) {
      CtlMoveSpec key;
      key.id = static_cast<uint32_t>(20 + talk.size());
      key.flags = kInstant | kModeCommand | kCommandEveryStep;
      key.secondName = command;
      setMoveFields(key, {.inputCondition = input});
      talk.push_back(key);
    }
    spec.groups.push_back({400, 0, "Talk", talk});
  }
  return writeCtlFile(spec);
}

ThreeDoModelFixture areaDecorFixture(bool roomEmitter) {
  ThreeDoModelFixture decor = decorFixture("decor0", 4, "room", {SyntheticGame::kSharedNode});
  for (auto& node : decor.nodes) {
    if (node.name == SyntheticGame::kEmitterNode) node.flags |= 0x40000000;  // emits effects
  }
  // The room's node follows the root's other children; the root's bounds hold
  // the whole room, as a decor's root holds its model.
  auto const firstRoomId = static_cast<uint32_t>(decor.nodes.size() + 1);
  decor.nodes.back().siblingId = firstRoomId;
  for (ThreeDoNodeFixture const& node : roomNodes(firstRoomId, roomEmitter)) decor.nodes.push_back(node);
  decor.nodes.front().values = roomBounds();
  return decor;
}

ThreeDoNodeFixture characterFace() {
  constexpr uint32_t kNone = 0xFFFFFFFF;
  // On the head's place, just ahead of the head's front (the model faces -z).
  ThreeDoNodeFixture face = characterNode(SyntheticGame::kFaceNodeId, "Visage", 3, kNone, kNone, {0, -26, 0});
  addAxisFace(face, 2, -6.5f, false, {-3, -10, 0}, {3, -4, 0}, SyntheticGame::kHeadColour);
  boundVertices(face);
  return face;
}

ThreeDoModelFixture characterFixture(bool fist, bool shoulder, bool face) {
  constexpr uint32_t kNone = 0xFFFFFFFF;
  constexpr float kFeet = SyntheticGame::kHipHeight;
  // A figure 72 units tall (a person of 1.8 m) whose root, the hip, stands
  // kHipHeight above the feet, where the lowest touch sphere ends: legs on the
  // hip, a torso on the chest (6 above the hip) and a head on the head (at
  // the neck, 20 above the chest). Node positions are the nodes' places in
  // the model; their vertices are in their own frames.
  ThreeDoNodeFixture hip = characterNode(1, "Hanche", kNone, 2, 9, {0, 0, 0});
  ThreeDoNodeFixture shadow = characterNode(9, "Ombre", kNone, kNone, kNone, {0, kFeet, 0});
  addBox(hip, {-8, 0, -5}, {8, kFeet, 5}, SyntheticGame::kLegsColour);
  boundVertices(hip);
  ThreeDoNodeFixture chest = characterNode(2, "Buste", 1, 3, kNone, {0, -6, 0});
  chest.parentOffset = {0, -6, 0};
  addBox(chest, {-11, -20, -6}, {11, 6, 6}, SyntheticGame::kTorsoColour);
  boundVertices(chest);
  ThreeDoNodeFixture head = characterNode(3, "Tete", 2, kNone, 4, {0, -26, 0});
  head.parentOffset = {0, -20, 0};
  addBox(head, {-6, -14, -6}, {6, 0, 6}, SyntheticGame::kHeadColour);
  boundVertices(head);
  ThreeDoNodeFixture hand = characterNode(4, "Maing", 2, 5, shoulder ? 7 : kNone, {10, 0, 0});
  hand.parentOffset = {10, 6, 0};
  if (fist) {
    // At chest height, kFistReach ahead of it (the model faces -z).
    float const reach = SyntheticGame::kFistReach;
    addBox(hand, {-13, -13, -reach - 3}, {-7, -7, -reach + 3}, SyntheticGame::kFistColour);
    boundVertices(hand);
  }
  ThreeDoNodeFixture fire = characterNode(5, "Tire1", 4, kNone, 6, {10, 0, 10});
  fire.parentOffset = {0, 0, 10};
  ThreeDoNodeFixture aim = characterNode(6, "Vise1", 4, kNone, kNone, {10, 0, 0});
  ThreeDoModelFixture fixture;
  fixture.nodes = {hip, shadow, chest, head, hand, fire, aim};
  if (face) {
    fixture.nodes[3].childId = SyntheticGame::kFaceNodeId;
    fixture.nodes.push_back(characterFace());
  }
  if (shoulder) {
    // The left shoulder, at the top of the chest on the hand's side.
    ThreeDoNodeFixture left = characterNode(7, "Epauleg", 2, kNone, kNone, {10, -24, 0});
    left.parentOffset = {10, -18, 0};
    fixture.nodes.push_back(left);
  }
  fixture.topNodeId = 1;
  // The legs' sphere ends at the feet; the body's above it.
  fixture.touchSpheres = {{0, kFeet - 10, 0, 10}, {0, kFeet - 30, 0, 12}};
  return fixture;
}

std::vector<uint8_t> syntheticAreaFile(SyntheticGameVariant const& variant) {
  IamRecords areas = {area0(variant), area1(variant)};
  if (variant.startMenu) areas.push_back(titleArea(variant));
  // The outdoor area behind the hall follows the title area (the whole game
  // has a start menu).
  if (variant.street) areas.push_back(outdoorWholeArea(variant));
  return writeIamArchive(areas);
}

void writeSyntheticGame(TempFolder const& folder, SyntheticGameVariant const& variant) {
  if (variant.startMenu) folder.write("MESHES/DECORS/TITLE.3DO", writeThreeDo(titleDecor(variant)).data());
  if (variant.savedGame) folder.write("IAM/GAMES", syntheticSavesFile(SyntheticGame::kSavedSlot, variant));
  if (variant.dialogue) {
    std::vector<uint8_t> const dialogues =
        dialogueArchive(variant.firstAnswerScript, variant.firstAnswerLeadsOn, variant.firstAnswerCondition);
    folder.write("IAM/DIALOG", variant.actingDialogues ? withActingDialogues(dialogues) : dialogues);
    folder.write("MORPH/" + SyntheticGame::kDialogueSpeech + ".3dm", dialogueSpeech());
  }
  folder.write("IAM/AREA", syntheticAreaFile(variant));
  folder.write("IAM/SCENE", writeIamArchive({scene0(variant)}));
  ThreeDoModelFixture decor0 = areaDecorFixture(variant.roomEmitter);
  if (variant.decorLight) decor0.lights.push_back(roomLight(variant.nearLightBox));
  if (variant.outdoor) addSliderLane(decor0);
  folder.write("MESHES/DECORS/DECOR0.3DO", writeThreeDo(decor0).data());
  folder.write("MESHES/DECORS/DECOR1.3DO",
               writeThreeDo(variant.door ? hallDecorFixture()
                                         : decorFixture("decor1", 5, "hall", {SyntheticGame::kSharedNode}))
                   .data());
  if (variant.door) folder.write("TRACKS/" + std::to_string(SyntheticGame::kHallTrack) + ".ADP", adpTone(true));
  folder.write("MESHES/MISC/SKY.3DO", writeThreeDo(decorFixture("sky", 2, "dome")).data());
  folder.write("MESHES/OBJETS/KEY.3DO", objectModel());
  folder.write("SCPTDATA/AREA0.SCX", sceneScript());
  folder.write("SCPTDATA/AREA0.SFX", sceneEffects(variant.roomEmitter));
  folder.write("MESHES/PERSOS/" + SyntheticGame::kCharacterModel + ".3DO",
               writeThreeDo(characterFixture(variant.duelFight, variant.keyWithinReach, variant.dialogue)).data());
  folder.write("ANIMS/" + SyntheticGame::kCharacterAnimations + ".CTL",
               variant.shooting && !variant.chained && !variant.scriptedStages
                   ? shootingControlFile()
                   : characterControlFile(true, 4,
                                          {.walkEvents = variant.walkSprite
                                                             ? std::vector{walkSpriteEvent(SyntheticGame::kStartSprite),
                                                                           walkSpriteEvent(SyntheticGame::kHitSprite)}
                                                             : std::vector<formats::CtlFile::Voice>{},
                                           .talks = variant.dialogue,
                                           .sneakKey = variant.sneak,
                                           .sneakReach = variant.sneakReach,
                                           .shoots = variant.shooting,
                                           .ridesSliders = variant.outdoor || variant.street || variant.keyWithinReach}));
  if (variant.shooting) {
    // The fighters hold their weapons at chest height (with the fought duel,
    // the fist is on that hand); the enemy fires from the middle of its
    // chest, its muzzle ahead of its sight, so that its shots leave forwards.
    auto place = [](ThreeDoModelFixture& model, std::string const& name, Point const& at, Point const& offset) {
      for (ThreeDoNodeFixture& node : model.nodes) {
        if (node.name != name) continue;
        node.position = at;
        node.parentOffset = offset;
      }
    };
    ThreeDoModelFixture hero = characterFixture(variant.duelFight, variant.keyWithinReach, variant.dialogue);
    place(hero, "Maing", {10, -10, 0}, {10, -4, 0});
    place(hero, "Tire1", {10, -10, 10}, {0, 0, 10});
    place(hero, "Vise1", {10, -10, 0}, {0, 0, 0});
    folder.write("MESHES/PERSOS/" + SyntheticGame::kCharacterModel + ".3DO", writeThreeDo(hero).data());
    ThreeDoModelFixture guard = hero;
    place(guard, "Tire1", {0, -10, -10}, {-10, 0, -10});
    place(guard, "Vise1", {0, -10, 0}, {-10, 0, 0});
    folder.write("MESHES/PERSOS/" + SyntheticGame::kEnemyModel + ".3DO", writeThreeDo(guard).data());
    folder.write("ANIMS/SOLDIERS.ANI", enemyAnimationFile());
    folder.write("MAP2D/AREA0.MPT", shootingNavMap());
    if (variant.radar) folder.write("RADAR/" + SyntheticGame::kRadarScene + ".WRE", areaRadarWireframe());
    folder.write("SCPTDATA/shoot2.sfx", shootEffectsFile());
    folder.write("SCPTDATA/shoot2.SCX", shootScriptData());
  }
  folder.write("ANIMS/" + SyntheticGame::kDuelAnimations + ".CTL",
               variant.duelFight ? duelFightControlFile() : characterControlFile());
  folder.write("IAM/START", syntheticStartFile(variant));
  folder.write("IAM/GLOBAL", syntheticGlobalFile(variant));
  folder.write("TRACKS/" + std::to_string(SyntheticGame::kMusicTrack) + ".ADP", adpTone(true));
  for (std::string const& name : {SyntheticGame::kKeyVoiceOff, SyntheticGame::kJingleVoiceOff,
                                  SyntheticGame::kTagJingle, SyntheticGame::kSystemJingle}) {
    folder.write("VOICEOFF/" + name, adpTone(false));
  }
  if (variant.outdoor || variant.street) writeOutdoorTraffic(folder);
  // Stage: the outdoor area behind the hall.
  if (variant.street) folder.write("MESHES/DECORS/DECOR3.3DO", writeThreeDo(outdoorWholeDecor()).data());

  folder.write("IAM/OBJECT", objectTable(variant));
  folder.write("MESHES/OBJETS/" + SyntheticGame::kWeaponModel + ".3DO", objectModel());
  folder.write("MESHES/OBJETS/" + SyntheticGame::kPurseModel + ".3DO", objectModel());
  TexturedModelFiles const shadow = shadowModel();
  folder.write("MESHES/MISC/shadows.3DO", shadow.model);
  folder.write("MESHES/MISC/shadows.3DT", shadow.textures);
  folder.write("SCPTDATA/aventure.SCX", startScript());
  if (variant.duel) folder.write("SCPTDATA/fight.SCX", fightScript());
  std::vector<std::vector<uint8_t>> fonts = writeSampleFonts();
  // The menus' big font (MENUINTR, 36 units a line) has letters of a size
  // that fills its line, as an installed game's has.
  fonts[0] = writeSampleFont(8, SyntheticGame::kMenuFontHeight);
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    folder.write("FONTS/" + std::string(kSampleFontNames[i]) + ".FNT", fonts[i]);
  }
  folder.write("IMAGES/turncd.bmp",
               solidBmp(SyntheticGame::kLogoWidth, SyntheticGame::kLogoHeight, SyntheticGame::kLogoColour));
  folder.write("Images/snow.bmp", solidBmp(8, 8, SyntheticGame::kSnowColour));
  folder.write("Images/sand.bmp", solidBmp(8, 8, SyntheticGame::kSandColour));
  folder.write("IMAGES/cloud.bmp", cloudMap());
  folder.write("Images/jauge1.bmp", solidBmp(64, 16, SyntheticGame::kPlayerGaugeColour));
  folder.write("Images/jauge2.bmp", solidBmp(64, 16, SyntheticGame::kOpponentGaugeColour));
  folder.write("Images/jaugeg.bmp", solidBmp(32, 8, 0x2020A0));
  // The picture object's picture, as an object picture and as a message's picture.
  folder.write("Images/" + SyntheticGame::kPictureFile + ".BMP", solidBmp(64, 48, 0x808020));
  folder.write("IMAGES/" + SyntheticGame::kPictureFile + ".BMP", solidBmp(64, 48, 0x808020));
  if (variant.cutsceneCommand || variant.duelFight || variant.shooting) {
    folder.write("IMAGES/001a2b.BMP", solidBmp(320, 240, SyntheticGame::kCutsceneColour));
  }
  if (variant.shooting) folder.write("IMAGES/001a2c.BMP", solidBmp(320, 240, SyntheticGame::kPlayerDownColour));
  writeScreens(folder);
  writeScreenModels(folder);
}

namespace {

// A scenario with the synthetic character active in `area` at `position`
// facing `heading` (file units).
ScenarioImageLayout activeCharacterLayout(SyntheticGameVariant const& variant, int area,
                                          std::array<int32_t, 3> const& position, int32_t heading) {
  ScenarioImageLayout layout = smallScenario();
  layout.linkedScenes = {SyntheticGame::kScene, -1, -1};
  // The outdoor area behind the hall has no linked scene either.
  if (variant.street) layout.linkedScenes.push_back(-1);
  // The weather's counters have variables of their own, 0 at the start.
  if (variant.weatherZones) layout.variables.resize(SyntheticGame::kWeatherEndedVariable + 1, 0);
  layout.currentArea = static_cast<uint16_t>(area);
  // Scene 0 belongs to area 0; the title area has none.
  layout.currentLinkedScene = area == SyntheticGame::kArea ? SyntheticGame::kScene : 0xFFFF;
  layout.activeCharacterId = static_cast<uint16_t>(SyntheticGame::kCharacterId);
  layout.position = position;
  layout.angle = heading;
  // The variable that counts the runs of the timer's end.
  if (variant.timeUp) layout.variables.resize(SyntheticGame::kTimeUpVariable + 1, 0);
  if (variant.actingDialogues || variant.priceOpensScreen) layout.variables.resize(SyntheticGame::kActingVariables, 0);
  return layout;
}

// The active character's row (state offset 60): its control file name at row
// offset 72, its duel control file (bank 2) at 90, its model name at 144.
void nameActiveCharacter(std::vector<uint8_t>& state) {
  auto put = [&state](std::size_t at, std::string const& text) {
    std::copy(text.begin(), text.end(), state.begin() + static_cast<std::ptrdiff_t>(60 + at));
  };
  put(72, SyntheticGame::kCharacterAnimations);
  put(90, SyntheticGame::kDuelAnimations);
  put(144, SyntheticGame::kCharacterModel);
  state[60 + 174] = static_cast<uint8_t>(SyntheticGame::kSavePoints);  // statistic 5
}

// What the fights add to the active character of a scenario image (the
// start data's or a save's; its row at offset 60): the fighting duel's
// health; the shooting sequence's health, speed (statistic 3), aim cone
// (statistic 29), ammunition for its weapon (statistic 35, element 0) and
// the weapon alone in its inventory (object list 0 at offset 848); the
// Meca's kind.
void putFighterState(std::vector<uint8_t>& image, SyntheticGameVariant const& variant) {
  auto put = [&image](std::size_t offset, int value) {
    image[offset] = static_cast<uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  };
  if (variant.duelFight) put(60 + 170, SyntheticGame::kFighterHealth);
  if (variant.shooting) {
    put(60 + 170, SyntheticGame::kPlayerHealth);
    put(60 + 158, 100);
    put(60 + 182, 30);
    put(60 + 260, SyntheticGame::kPlayerAmmunition);
    put(848, SyntheticGame::kWeaponObject);
    put(850, 0xFFFF);
  }
  if (variant.mecaPlayer) put(60 + 176, SyntheticGame::kMecaKind);  // statistic 7
}

}  // namespace

std::vector<uint8_t> syntheticStartFile(SyntheticGameVariant const& variant) {
  int const area = variant.startMenu ? SyntheticGame::kTitleArea : SyntheticGame::kArea;
  // A new game starts facing the way its walk takes it, as the saved game faces.
  std::vector<uint8_t> bytes = writeStartFile(
      variant.newGame
          ? activeCharacterLayout(variant, area, SyntheticGame::kTitleStartPosition, SyntheticGame::kSavedHeading)
          : activeCharacterLayout(variant, area, SyntheticGame::kStartPosition, SyntheticGame::kStartHeading));
  nameActiveCharacter(bytes);
  putFighterState(bytes, variant);
  // The place of area 1 is enabled; in the duel variant the opponent is placed.
  auto state = formats::parseStartFile(bytes);
  EXPECT_TRUE(state.ok()) << state.error();
  if (!state.ok() || !state.value().setAddressEnabled(SyntheticGame::kPlaceAddress, true)) return bytes;
  if (variant.secondCharacter() && !state.value().setCharacterPlaced(SyntheticGame::kOpponentPlacedBit, 1)) {
    return bytes;
  }
  if (variant.shooting && !state.value().setCharacterPlaced(SyntheticGame::kEnemyPlacedBit, 1)) return bytes;
  if (variant.terminal &&
      !state.value().setVariable(SyntheticGame::kTerminalVariable, SyntheticGame::kTerminalVariableStart)) {
    return bytes;
  }
  // A new game's object lists start empty: every entry -1.
  if (variant.newGame) {
    constexpr std::array<std::size_t, 3> kListSizes{18, 256, 9};
    for (int list = 0; list < 3; ++list) {
      for (std::size_t i = 0; i < kListSizes[static_cast<std::size_t>(list)]; ++i) {
        state.value().setObjectListEntry(list, i, -1);
      }
    }
  }
  if (variant.sneak) giveSneakBelongings(state.value());
  if (variant.keyWithinReach) state.value().setPlacementState(SyntheticGame::kObjectPlacement, kKeyInScene);
  // The document and the money of a new game are the title script's to give.
  if (variant.newGame) {
    state.value().setObjectListEntry(SyntheticGame::kNewGameList, 0, -1);
    std::span<uint8_t> const record = state.value().activeCharacterRecord();
    record[172] = record[173] = 0;
  }
  std::copy_n(state.value().bytes().begin(), bytes.size(), bytes.begin());
  return bytes;
}

namespace {

// The option block binds the keyboard, the mouse and the gamepad, as an
// installed game's file does: the keys and buttons a player presses in an
// interactive run, in every control set.
std::vector<uint8_t> defaultBindingsBlock() {
  OptionBlockLayout options;
  formats::GameSettingsBlock const defaults;
  options.keyboard.assign(defaults.keyboardBindings.begin(), defaults.keyboardBindings.end());
  options.mouse.assign(defaults.mouseBindings.begin(), defaults.mouseBindings.end());
  options.gamepad.assign(defaults.gamepadBindings.begin(), defaults.gamepadBindings.end());
  return writeOptionBlock(options);
}

}  // namespace

std::vector<uint8_t> syntheticSavesFile(int slot, SyntheticGameVariant const& variant) {
  std::vector<uint8_t> state = writeScenarioImage(
      activeCharacterLayout(variant, SyntheticGame::kArea, SyntheticGame::kSavedPosition, SyntheticGame::kSavedHeading));
  nameActiveCharacter(state);
  putFighterState(state, variant);
  // The saved game also has the second character (the duel's opponent, the
  // dialogue's speaker) or the shooting sequence's enemy placed, or both.
  if (variant.secondCharacter() || variant.shooting) {
    auto parsed = formats::parseScenarioState(state);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    bool placed = parsed.ok();
    if (placed && variant.secondCharacter()) {
      placed = parsed.value().setCharacterPlaced(SyntheticGame::kOpponentPlacedBit, 1);
    }
    if (placed && variant.shooting) placed = parsed.value().setCharacterPlaced(SyntheticGame::kEnemyPlacedBit, 1);
    if (placed) std::copy_n(parsed.value().bytes().begin(), state.size(), state.begin());
  }
  if (variant.sneak || variant.keyWithinReach) {
    auto parsed = formats::parseScenarioState(state);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    if (parsed.ok()) {
      if (variant.sneak) giveSneakBelongings(parsed.value());
      if (variant.keyWithinReach) parsed.value().setPlacementState(SyntheticGame::kObjectPlacement, kKeyInScene);
      state.assign(parsed.value().bytes().begin(), parsed.value().bytes().end());
    }
  }
  return writeSaveGamesImage(defaultBindingsBlock(), {{slot, SyntheticGame::kSavedName, 1, 0, state, thumbnailPattern(slot)}});
}

std::vector<uint8_t> syntheticUnsavedFile() { return writeSaveGamesImage(defaultBindingsBlock(), {}); }

std::vector<uint8_t> syntheticGlobalFile(SyntheticGameVariant const& variant) {
  GlobalLayout layout;
  layout.combinations.push_back({SyntheticGame::kObjectId, SyntheticGame::kAppliedObject, SyntheticGame::kPictureObject, 1});
  std::string const& district = variant.placePrefix;
  layout.destinations.push_back({SyntheticGame::kHiddenAddress, SyntheticGame::kArea, district + "Square"});
  layout.destinations.push_back({SyntheticGame::kPlaceAddress, SyntheticGame::kNeighbourArea, district + SyntheticGame::kPlaceName});
  layout.settings[SyntheticGame::kWeaponSet] = SyntheticGame::kWeaponObject;
  layout.settings[16] = SyntheticGame::kObjectId;  // the special object of the combinations
  // The objects of the system messages 0 and 1; message 2 has none.
  layout.settings[17] = SyntheticGame::kWarningObject;
  layout.settings[18] = SyntheticGame::kWarningObject;
  layout.settings[19] = -1;
  if (variant.priceOpensScreen) addPriceScript(layout);
  return writeGlobal(layout);
}

formats::ScenarioState syntheticScenarioState() {
  ScenarioImageLayout layout = smallScenario();
  layout.linkedScenes = {SyntheticGame::kScene, -1, -1};
  layout.currentArea = SyntheticGame::kArea;
  layout.currentLinkedScene = SyntheticGame::kScene;
  auto parsed = formats::parseScenarioState(writeScenarioImage(layout));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  formats::ScenarioState state = parsed.ok() ? parsed.value() : formats::ScenarioState{};
  state.setPlacementState(SyntheticGame::kObjectPlacement, 3);
  state.setCharacterPlaced(SyntheticGame::kCharacterPlacedBit, 1);
  return state;
}

}  // namespace zalvern::testing
