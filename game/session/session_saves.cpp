// The menu host's save-slot and option-block operations: each forwards to
// the session's saved games, or to the session's own option block.
#include "game/session/game_session.h"

namespace zalvern::game {

bool GameSession::MenuHost::loadSlotNames(std::array<std::string, StartMenu::kSlotCount>& names) {
  return session->savedGames.loadSlotNames(names);
}
void GameSession::MenuHost::loadSlotDetails(std::array<SaveSlotDetails, StartMenu::kSlotCount>& details) {
  session->savedGames.loadSlotDetails(details);
}
void GameSession::MenuHost::clearSlot(int slot) { session->savedGames.clearSlot(slot); }
void GameSession::MenuHost::clearSlotsByName(std::string const& name) { session->savedGames.clearSlotsByName(name); }
void GameSession::MenuHost::setGameName(std::string const& name) { session->savedGames.setGameName(name); }
void GameSession::MenuHost::WriteSaveGameData() { session->savedGames.WriteSaveGameData(); }
// Goes to the session's own requestLoad, unlike the other slot operations, which act on the saved
// games directly.
void GameSession::MenuHost::requestLoad(int slot) { session->requestLoad(slot); }
std::string GameSession::MenuHost::gameName() { return session->savedGames.gameName(); }
Result<bool> GameSession::MenuHost::saveToSlot(int slot) {
  // The result passes through keepSaveFailure on its way back, so the session sees a failed save
  // as well as the menu.
  return session->keepSaveFailure(session->savedGames.saveToSlot(slot));
}
Result<bool> GameSession::MenuHost::saveSettings() { return session->savedGames.saveSettings(); }
// Returns a reference, not a copy: what the menu changes here is the very block drawOpenScreen
// hands to the element hooks. Calling applySettings and saveSettings are separate steps.
formats::GameSettingsBlock& GameSession::MenuHost::settings() { return session->options; }
EngineSettings& GameSession::MenuHost::engineSettings() { return session->engineSettings; }
void GameSession::MenuHost::applySettings() { session->applySettings(); }

}  // namespace zalvern::game
