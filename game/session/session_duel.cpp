// The duel and the session: what the camera host answers about a fight (is
// one on, and the eye and target of the duel's camera rig after one rig
// update), and what the duel asks of the session through its host: the
// duel camera, the fight's script data and the adventure's back after it,
// the HUD gauges and the screen fade.
#include <string_view>

#include "game/session/game_session.h"

namespace zalvern::game {

namespace {

// The script whose sprites and sounds a fight uses.
constexpr char const* kFightScript = "fight.SCX";

}  // namespace

bool GameSession::SessionCameraHost::isDuelActive() { return session->duel->opponentSlot != -1; }

bool GameSession::SessionCameraHost::duelCameraPoints(Vec3& eye, Vec3& target) {
  Duel& duel = *session->duel;
  duel.update();
  eye = duel.camera.eye;
  target = duel.camera.target;
  return true;
}

void GameSession::DuelHost::setCameraMode(CharacterCameraRequest const& request) {
  CharacterUpdater& characters = session->characters;
  if (&request != &characters.characterCamera) characters.characterCamera = request;
  characters.sendCameraRequest();
}

void GameSession::DuelHost::loadFightScript() { session->loadScriptData(kFightScript); }

// The one routine the duel names that the session runs: the adventure's
// script data back after a fight. The name is matched exactly.
void GameSession::DuelHost::callRoutine(char const* text) {
  if (text != nullptr && std::string_view(text) == "LoadScptDataScene(aventure.scx)") {
    session->loadScriptData(kStartScript);
  }
}

void GameSession::DuelHost::initializeHudGauges() { session->hud->initializeGauges(); }

// The curtain, as the character host moves it.
void GameSession::DuelHost::setScreenFadeMode(int mode) { session->characterHost.SetScreenFadeMode(mode); }

}  // namespace zalvern::game
