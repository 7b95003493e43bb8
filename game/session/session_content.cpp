// Scene content the session loads for the game's parts: the script data of a
// named scene script (its sprites for the effects, its sounds for the global
// bank), the shooter's effects, and the models the 2D screens show (UI
// scenes 2 to 5). Script data is read once per name; a name whose loading
// failed is kept empty and not read again.

#include "formats/ctl_file.h"
#include "formats/scene_effects.h"
#include "game/characters/character_animator.h"
#include "game/scene/sprite_model.h"
#include "game/session/game_session.h"

namespace zalvern::game {

namespace {

// The bank of sounds that belong to no area: script data and the shooter's.
constexpr uint32_t kScriptDataBank = static_cast<uint32_t>(-2);
constexpr int kPlayerScene = 5;

// The sprites of SCPTDATA/<name>, or the message of the first step that failed.
Result<std::vector<SpriteModel>> readScriptSprites(GameFiles const& files, std::string const& name) {
  auto bytes = files.read("SCPTDATA/" + name);
  if (!bytes.ok()) return Failure{name + ": " + bytes.error()};
  auto script = formats::parseScx(bytes.value());
  if (!script.ok()) return Failure{name + ": " + script.error()};
  return loadScriptSprites(files, name, script.value());
}

}  // namespace

void GameSession::loadScriptData(std::string const& name) {
  auto set = scriptDataSets.find(name);
  if (set == scriptDataSets.end()) {
    auto sprites = readScriptSprites(*files, name);
    if (!sprites.ok()) effects.addWarning(sprites.error());
    set = scriptDataSets.emplace(name, sprites.ok() ? std::move(sprites).value() : std::vector<SpriteModel>{}).first;
  }
  effects.setSpriteModels(set->second);
  auto script = scxSource.load(name);
  if (script.ok() && script.value() != nullptr) audio.loadSceneSounds(kScriptDataBank, name, *script.value());
}

void GameSession::installShootEffects(std::vector<uint8_t> const& sfxBytes) {
  auto parsed = formats::parseSceneEffects(sfxBytes);
  if (!parsed.ok()) {
    effects.addWarning("shoot2.sfx: " + parsed.error());
    return;
  }
  std::string const name = "shoot2.SCX";
  std::vector<SpriteModel> models;
  if (auto sprites = readScriptSprites(*files, name); sprites.ok()) {
    models = std::move(sprites).value();
  } else {
    effects.addWarning(sprites.error());
  }
  effects.setSpriteModels(models);
  auto script = scxSource.load(name);
  if (script.ok() && script.value() != nullptr) audio.loadSceneSounds(kScriptDataBank, name, *script.value());
  scriptDataSets[name] = models;
  effects.loadShooterEffects(std::make_shared<formats::SceneEffects const>(std::move(parsed).value()),
                             std::move(models));
}

void GameSession::loadUiModels() {
  for (auto const& [id, file] : {std::pair{2, "setek.3DO"}, std::pair{3, "anneau.3DO"}, std::pair{4, "imager.3DO"}}) {
    auto model = objectModelSource.load(file);
    if (!model.ok()) {
      reportError(std::string("Scene ") + file + ": " + model.error());
      continue;
    }
    uiScenes.set(id, std::move(model).value());
  }
  loadUiPlayerModel("F1AVNT.CTL");
}

void GameSession::loadUiPlayerModel(std::string const& ctlName) {
  Perso const* player = persos.controlled();
  if (player == nullptr || player->model == nullptr) return;
  auto bytes = files->read("ANIMS/" + ctlName);
  if (!bytes.ok()) {
    reportError("ANIMS/" + ctlName + ": " + bytes.error());
    return;
  }
  auto control = formats::parseCtlFile(bytes.value());
  if (!control.ok()) {
    reportError("ANIMS/" + ctlName + ": " + control.error());
    return;
  }
  formats::CtlFile const& file = control.value();
  // The first entry move with an animation in the start group.
  formats::AnimBank const* animation = nullptr;
  if (int const group = file.startGroupIndex(); group >= 0) {
    for (auto const& move : file.groups[static_cast<std::size_t>(group)].moves) {
      if ((move.flags & 0x20) == 0 || move.bankIndex < 0) continue;
      if (static_cast<std::size_t>(move.bankIndex) < file.banks.size()) {
        animation = &file.banks[static_cast<std::size_t>(move.bankIndex)];
      }
      break;
    }
  }
  uiScenes.set(kPlayerScene, player->model);
  SceneNodeTree* scene = uiScenes.find(kPlayerScene);
  if (animation == nullptr || scene == nullptr || scene->groupCount() == 0) return;
  CharacterAnimator animator(player->model.get());
  animator.start(animation);
  int const first = scene->groupBase(0);
  std::vector<math::Mat3> const& rotations = animator.pose.rotations;
  for (std::size_t i = 0; i < rotations.size() && scene->valid(first + static_cast<int>(i)); ++i) {
    scene->node(first + static_cast<int>(i)).rotation = rotations[i];
  }
}

}  // namespace zalvern::game
