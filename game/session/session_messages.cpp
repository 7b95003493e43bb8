// The scenario's messages on the message line: an object's tag message (host
// command 92 and the automation's --tag-message) with its voice-off, a jingle
// or its picture; the three system messages in red with their jingle; and the
// name of the object in a scene-object slot with its voice-off. The voice-off
// plays from the game's VOICEOFF folder; while one plays, the line shows only
// with subtitles on.
#include <spdlog/spdlog.h>

#include <climits>
#include <system_error>

#include "game/session/game_session.h"

namespace zalvern::game {

namespace {

constexpr char const* kVoiceFolder = "VOICEOFF\\";
constexpr char const* kVoiceExtension = ".ADP";
// The jingle that stands for the voice-offs named ZVOT... and ZVOP..., the
// system messages' jingle and the prefix of every jingle.
constexpr char const* kTagJingle = "JINGOFF3.ADP";
constexpr char const* kSystemJingle = "JINGOFF2.ADP";
constexpr std::string_view kJinglePrefix = "JINGOFF";
// The red icon before a system message's text.
constexpr char const* kSystemMarkup = "{I255000000}";
constexpr char const* kCentred = "{C}";
constexpr uint32_t kNoObject = 0xFFFFFFFF;

bool startsWith(std::string const& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// A message's voice-off or jingle, with the log's line when it started.
void playVoiceOff(audio::GameAudio& audio, std::string const& path) {
  if (audio.playVoice(path)) spdlog::info("Game: voice-off {} started", path);
}

}  // namespace

void GameSession::showMessageLine(std::string const& text) {
  screenMessage.show(text, static_cast<int>(world.timeMs()), textContext(nullptr));
}

// An empty text takes the line's place, shown as any message is.
void GameSession::clearMessageLine() { showMessageLine(""); }

void GameSession::DisplayTagMessage(std::span<int32_t const> values) {
  if (values.empty() || static_cast<uint32_t>(values[0]) == kNoObject) return;
  uint32_t const id = static_cast<uint32_t>(values[0]);
  objectRecord(id <= INT32_MAX ? static_cast<int>(id) : -1);
  if (id >= objectRecordCache.texts.size()) return;
  std::string text = objectRecordCache.texts[id];
  if (Perso const* player = persos.controlled();
      player != nullptr &&
      (player->controlMode == Perso::kModeNoHudStats || player->controlMode == Perso::kModeShooting)) {
    text.insert(0, kCentred);
  }
  std::string& voiceOff = tagMessageState.voiceOff;
  voiceOff = objectRecordCache.files[id] + kVoiceExtension;
  tagMessageState.voicePlaying = false;

  // A picture of an earlier message ends; a picture object shows its own and
  // plays nothing.
  endMessagePicture();
  bool const picture = startMessagePicture(static_cast<int>(id));
  if (!picture && voiceOff.size() > std::string_view(kVoiceExtension).size()) {
    if (startsWith(voiceOff, "ZVOT") || startsWith(voiceOff, "ZVOP")) voiceOff = kTagJingle;
    std::string const path = kVoiceFolder + voiceOff;
    playVoiceOff(audio, path);
    if (!startsWith(voiceOff, kJinglePrefix)) {
      auto const resolved = files->resolve(path);
      std::error_code error;
      tagMessageState.voicePlaying = resolved.ok() && std::filesystem::is_regular_file(resolved.value(), error);
    }
  }
  showMessageLine(text);
}

void GameSession::displayTagMessage(std::vector<int> const& arguments) {
  std::vector<int32_t> const values(arguments.begin(), arguments.end());
  DisplayTagMessage(values);
}

void GameSession::showSystemMessage(int message) {
  if (message < 0 || message > 2) return;
  int const id = global->textMessageObject(message);
  objectRecord(id);
  if (id < 0 || static_cast<std::size_t>(id) >= objectRecordCache.texts.size()) return;
  showMessageLine(kSystemMarkup + objectRecordCache.texts[static_cast<std::size_t>(id)]);
  tagMessageState.voiceOff = kSystemJingle;
  tagMessageState.voicePlaying = false;
  playVoiceOff(audio, kVoiceFolder + tagMessageState.voiceOff);
}

void GameSession::showObjectName(int slot) {
  if (slot < 0 || slot >= SceneSlots::kObjectSlots) {
    objectRecord(-1);
    return;
  }
  int const id = sceneSlots.objectIds()[static_cast<std::size_t>(slot)];
  objectRecord(id);
  if (id < 0 || static_cast<std::size_t>(id) >= objectRecordCache.names.size()) return;
  auto const at = static_cast<std::size_t>(id);
  showMessageLine(objectRecordCache.names[at]);
  tagMessageState.voiceOff = objectRecordCache.files[at] + kVoiceExtension;
  tagMessageState.voicePlaying = false;
  playVoiceOff(audio, kVoiceFolder + tagMessageState.voiceOff);
}

}  // namespace zalvern::game
