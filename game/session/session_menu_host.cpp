// The menu host's operations beyond the save slots: the start menu's typed
// name, quit and player statistics, the pause menu's hold on the player, the
// clock, the audio and the input bindings, and the options screen's reach
// into the sound device and the window (the view's hooks).

#include "game/session/game_session.h"
#include "game/ui/display_modes.h"

namespace zalvern::game {

namespace {

// The zone AddZoneAndGetVariable adds before it reads the price.
constexpr int kPriceZone = 25;
constexpr char const* kVoiceSample = "VOICEOFF\\zvod001.adp";

}  // namespace

void GameSession::MenuHost::setTextInput(bool on) {
  textCapture = on;
  typedChars.clear();
}

void GameSession::MenuHost::queueTypedChar(char c) {
  if (textCapture) typedChars.push_back(c);
}

void GameSession::setTypedChar(int code) {
  // Only a byte is a character of the game's text: a larger code kept as its
  // low byte would be another character, or a key (0x10D would be Enter).
  // A 0 is no character at all.
  if (code <= 0 || code > 0xFF) return;
  menuHost.queueTypedChar(static_cast<char>(code));
}

char GameSession::MenuHost::takeTypedChar() {
  if (!textCapture || typedChars.empty()) return 0;
  char const c = typedChars.front();
  typedChars.pop_front();
  return c;
}

int GameSession::MenuHost::playerStat(int stat) { return session->playerStat(stat).value_or(0); }

void GameSession::MenuHost::setPlayerStat(int stat, int value) { (void)session->setPlayerStat(stat, value); }

int GameSession::MenuHost::AddZoneAndGetVariable() {
  GameSession& s = *session;
  s.characterHost.AddZoneToScene(kPriceZone);
  auto const value = s.world.state().variable(s.global->zoneQueryVariable());
  if (!value.ok()) {
    s.reportError("AddZoneAndGetVariable: " + value.error());
    return 0;
  }
  return value.value();
}

bool GameSession::MenuHost::spendStat5(int cost) { return session->spendStat5(cost); }

void GameSession::MenuHost::resetPlayerControl() {
  Perso* player = session->persos.controlled();
  if (player != nullptr && player->control != nullptr) player->control->resetQueue();
}

void GameSession::MenuHost::setPlayerControlEnabled(bool enabled) {
  Perso* player = session->persos.controlled();
  if (player != nullptr && player->control != nullptr) player->control->setInputEnabled(enabled);
}

void GameSession::MenuHost::setSneakReleased() { session->loop->engine().setRestartRequested(true); }

int GameSession::MenuHost::inputBindingMode() { return session->characterHost.inputBindingMode; }

// The pause menu's set is its own: while the menu is up the game's set stays
// as the game last chose it (a fight or a swim that ended in the step the
// menu opened, a restart under it), and that set is in force again once the
// menu closes, rather than the one in force when it opened.
void GameSession::MenuHost::applyInputBindings(int mode) {
  bool const paused = session->characters.globals.textMenuSuspended != 0;
  if (paused && !pauseMenuBindings) {
    pauseMenuBindings = mode;  // the pause menu opens
  } else if (!paused && pauseMenuBindings) {
    pauseMenuBindings.reset();  // it closed
  } else {
    session->characterHost.ApplyInputBindings(mode);
  }
  resetPlayerControl();
}

void GameSession::MenuHost::applyInputBindings() { applyInputBindings(session->characterHost.inputBindingMode); }

// While paused the World answers the script time at which the pause began;
// once resumed, the amount its clock runs ahead of the script time. Every
// pause adds its length to that amount, so the script time neither moves
// under the menu nor jumps at a pause or a resume.
void GameSession::MenuHost::pauseClock() {
  World& world = session->world;
  world.setPause(world.timeMs(), true);
}

int GameSession::MenuHost::resumeClock() {
  World& world = session->world;
  uint32_t const behindMs = world.clockMs() - world.pauseMs();
  world.setPause(behindMs, false);
  return static_cast<int>(behindMs);
}

void GameSession::MenuHost::pauseAudio() { session->audio.pauseAll(); }

void GameSession::MenuHost::resumeAudio() { session->audio.resumeAll(); }

void GameSession::MenuHost::clearPauseRequest() { session->characters.pollCounter = 0; }

void GameSession::MenuHost::countPause() { ++session->characters.globals.restartCounter; }

void GameSession::MenuHost::playVoiceSample() { session->audio.playVoice(kVoiceSample); }

void GameSession::MenuHost::setSpatialSound(bool on) { session->audio.device().setSpatialMode(on ? 1 : 0); }

std::vector<OptionsScreen::Host::DisplayMode> GameSession::MenuHost::displayModes() {
  ViewHooks const& hooks = session->viewHooks;
  if (!hooks.displayModes) return {};
  WindowDisplayModes const window = hooks.displayModes();
  return listDisplayModes(window.modes, window.desktopWidth, window.desktopHeight);
}

void GameSession::MenuHost::setDisplayMode(int width, int height) {
  if (session->viewHooks.resizeWindow) session->viewHooks.resizeWindow(width, height);
}

std::string GameSession::MenuHost::gpuDriverName() {
  return session->viewHooks.gpuBackendName ? session->viewHooks.gpuBackendName() : std::string{};
}

bool GameSession::MenuHost::supportsMsaa(int samples) {
  return !session->viewHooks.supportsSampleCount || session->viewHooks.supportsSampleCount(samples);
}

bool GameSession::MenuHost::pollBindingInput(int device, unsigned& code) {
  code = 0;
  if (!session->viewHooks.captureBindingInput) return false;
  int captured = 0;
  bool const answered = session->viewHooks.captureBindingInput(device, captured);
  code = static_cast<unsigned>(captured);
  return answered;
}

ControlBindings GameSession::controlBindings(int set) const {
  ControlBindings bindings;
  for (int action = 0; action < ControlBindings::kActions; ++action) {
    auto const at = static_cast<std::size_t>(action);
    bindings.keyboard[at] = formats::GameSettingsBlock::binding(options.keyboardBindings, set, action);
    bindings.mouse[at] = formats::GameSettingsBlock::binding(options.mouseBindings, set, action);
    bindings.gamepad[at] = formats::GameSettingsBlock::binding(options.gamepadBindings, set, action);
  }
  return bindings;
}

}  // namespace zalvern::game
