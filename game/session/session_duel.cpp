// What the session's camera host answers about the duel: whether a fight is
// on, and the eye and target of the duel's camera rig after one rig update.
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

}  // namespace zalvern::game
