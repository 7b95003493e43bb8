// The screen host's operations that do more than forward to the session's
// object operations: the player's zones, objects and position, the scene's
// name and the district pictures, the sliders, the messages and sounds of
// the screens, and the handshake of a screen a script opened.

#include "game/session/game_session.h"

namespace zalvern::game {

namespace {

// The UI scenes of the Sneak's character and object views.
constexpr int kFirstUiModelScene = 2;
constexpr int kLastUiModelScene = 5;
// Added to a district's position in the name list to form its picture's image id.
constexpr int kDistrictImageFirst = 768;
// Counts the dot and three letters of a decor file name's extension.
constexpr std::size_t kDecorExtensionLength = 4;
constexpr uint32_t kNoSecondObject = 0xFFFF;

// Changes only the letters a to z, whatever the locale; other bytes, accented letters included,
// stay as they are.
std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

void GameSession::ScreenHost::unloadUiModels() {
  // Both ends are included: scenes 2 to 5, the four views fillSceneHooks passes to the screens.
  for (int scene = kFirstUiModelScene; scene <= kLastUiModelScene; ++scene) session->uiScenes.remove(scene);
}

int GameSession::ScreenHost::addZoneToScene(int kind, int value) {
  session->characterHost.AddZoneToScene(kind, value);
  return 0;
}

void GameSession::ScreenHost::attachObjectToPlayer(int object) {
  if (Perso* player = session->persos.controlled()) session->sceneObjects.attachToCharacter(*player, object);
}

bool GameSession::ScreenHost::objectAction(int first, int second) {
  if (first == -1) return false;
  auto const low = [](int index) { return static_cast<uint32_t>(index) & 0xFFFF; };
  // One object sits in the low half with 0xFFFF above it, so 5 alone gives 0xFFFF0005. With two,
  // the first moves to the high half: 5 and 9 give 0x00050009. Masking to 16 bits keeps one index
  // from spilling into the other.
  uint32_t const packed = second == -1 ? low(first) | kNoSecondObject << 16 : low(second) | low(first) << 16;
  return session->combineObjects(packed).status == ui::HostResult::kDone;
}

bool GameSession::ScreenHost::playerPosition(Sneak::Position& out) {
  Perso const* player = session->persos.controlled();
  // Leaves the output unchanged when no character is controlled.
  if (player == nullptr) return false;
  out = player->position;
  return true;
}

std::string GameSession::ScreenHost::currentSceneName() {
  GameSession& s = *session;
  auto const& shown = s.sceneGraph.shownAreas();
  if (s.persos.controlled() == nullptr || shown.empty()) return {};
  int const entry = s.sceneGraph.slotOfArea(shown.front());
  if (entry < 0) return {};
  std::string const path = "MESHES\\DECORS\\" + s.sceneGraph.entry(entry).decorName;
  // The prefix guarantees a backslash, so the search cannot fail. Folders inside the decor name
  // are dropped too: "A\HOUSE.3DO" ends up as "HOUSE".
  std::string const file = path.substr(path.rfind('\\') + 1);
  // Guards the subtraction below, which would wrap around on a name shorter than the extension.
  if (file.size() <= kDecorExtensionLength) return {};
  return file.substr(0, file.size() - kDecorExtensionLength);
}

// Looks the district up by name, ignoring ASCII case, and returns its picture's image id; the
// player is not moved. An empty or unknown name, or a missing picture, gives 0.
int GameSession::ScreenHost::travelToDistrict(std::string const& name) {
  if (name.empty()) return 0;
  std::string const wanted = upperAscii(name);
  auto const& districts = session->districtNames->districts;
  for (std::size_t number = 0; number < districts.size(); ++number) {
    if (districts[number].empty() || upperAscii(districts[number]) != wanted) continue;
    int const index = kDistrictImageFirst + static_cast<int>(number);
    // The first matching name decides, even if its picture is missing. Position 2 in the list
    // gives image 770.
    return session->image(index) != nullptr ? index : 0;
  }
  return 0;
}

void GameSession::ScreenHost::stopSequence(int image) {
  // Skips the 0 that travelToDistrict returns when there is no picture.
  if (image > 0) session->imageCache.erase(image);
}

bool GameSession::ScreenHost::callSlider(Sneak::Position const& position) {
  return session->passers.callSlider(position);
}

bool GameSession::ScreenHost::boardSlider(ui::Instance& /*instance*/, int /*argument*/) { return session->slider->board(); }

void GameSession::ScreenHost::attachCameraToSlider() {
  if (Perso* player = session->persos.controlled()) session->passers.AttachCameraToObject(*player);
}

// The released state is the engine's restart request itself, which sneakReleased reads back; no
// separate flag is kept.
void GameSession::ScreenHost::setSneakReleased() { session->loop->engine().setRestartRequested(true); }

bool GameSession::ScreenHost::sneakReleased() { return session->loop->engine().restartRequested(); }

void GameSession::ScreenHost::showSneakMessage(int entry) {
  // Takes the text from the Sneak's bank whichever screen is open.
  session->screens.showMessage(ui::textBankEntry(session->textBank("Sneak"), entry, -1));
}

void GameSession::ScreenHost::showScreenMessage(int screenId, int entry) {
  I2dScreenInfo const* row = findI2dScreenInfo(screenId);
  // Screens without a short name have no bank of their own, so the entry number is looked up in
  // the Sneak's bank instead.
  if (row == nullptr || row->shortName == nullptr || row->shortName[0] == '\0') {
    showSneakMessage(entry);
    return;
  }
  session->screens.showMessage(ui::textBankEntry(session->textBank(row->shortName), entry, -1));
}

void GameSession::ScreenHost::playSound(int sound) { session->audio.playUiSound(sound); }

void GameSession::ScreenHost::resumeScreenScript() { session->characterHost.resumeScreenScript(); }

void GameSession::ScreenHost::loadScreenSounds(std::array<int32_t, 12> const& ids) { session->audio.loadUiSounds(ids); }

void GameSession::ScreenHost::releaseScreenSounds(std::array<int32_t, 12> const& ids) {
  session->audio.stopUiSounds(ids);
}

}  // namespace zalvern::game
