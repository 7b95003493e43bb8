// The duel and the session: what the camera host answers about a fight (is
// one on, and the eye and target of the duel's camera rig after one rig
// update), and what the duel asks of the session through its host: the
// duel camera, the HUD gauges and the screen fade.
#include "game/session/game_session.h"

namespace zalvern::game {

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

void GameSession::DuelHost::initializeHudGauges() { session->hud->initializeGauges(); }

// The curtain, as the character host moves it.
void GameSession::DuelHost::setScreenFadeMode(int mode) { session->characterHost.SetScreenFadeMode(mode); }

}  // namespace zalvern::game
