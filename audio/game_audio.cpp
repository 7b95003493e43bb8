/*
 * Drives all of the game's sound through one SoundDevice: a streamed music track, a streamed
 * voice, banks of scene sounds per area, a small table of screen sounds and looping engine sounds.
 * Each updateMusic call stores the time step and attenuations and works out the stream volumes,
 * which later starts and resumes apply again. Scene sounds must be loaded into an area's bank
 * before they can be looked up and played. Streams started during a pause are opened but held back
 * until resumeAll. Load failures mostly show as kNoSound or false, with messages gathered until
 * takeErrors fetches them.
 */
#include "audio/game_audio.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "audio/adp_stream.h"
#include "audio/wav_file.h"

namespace zalvern::audio {
namespace {

// Screen sounds 0..44; 30..34 are named after the lock's place.
constexpr char const* kUiSoundNames[45] = {
    "men001", "men002", "men003", "pause",  "savgrd", "SNK001", "SNK002", "SNK003", "SNK005",
    "SNK006", "SNK007", "SNK008", "SNK009", "SNK012", "VID001", "VID002", "achat",  "vente",
    "SNK004", "arc001", "arc002", "arc003", "arc007", "arc008", "FS001",  "FS002",  "FS003",
    "asc001", "asc002", "asc003", nullptr,  nullptr,  nullptr,  nullptr,  nullptr,  "gan001",
    "gan002", "gan003", "gan004", "gan005", "gan006", "xach001", "xach002", "xach003", "xach004",
};

float distance(std::array<float, 3> const& a, std::array<float, 3> const& b) {
  float const dx = a[0] - b[0];
  float const dy = a[1] - b[1];
  float const dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

GameAudio::GameAudio(GameFiles const& files) : files_(files) {}

void GameAudio::error(std::string const& path, std::string const& message) {
  errors_.push_back("Audio: " + path + ": " + message);
}

std::vector<std::string> GameAudio::takeErrors() {
  std::vector<std::string> taken;
  // The swap leaves the list empty, so each message is handed out once.
  taken.swap(errors_);
  return taken;
}

void GameAudio::updateMusic(float dt, int32_t voiceAttenuation, int32_t musicAttenuation, int32_t effectAttenuation,
                            bool force) {
  // These are kept because prepareMusic runs this method again with the latest values.
  dt_ = dt;
  voiceAttenuation_ = voiceAttenuation;
  musicAttenuation_ = musicAttenuation;
  effectAttenuation_ = effectAttenuation;

  // Skips the work when no ramp, scripted move or fade-in is under way and the music setting is
  // unchanged; `force` gets past this for a new track.
  bool const idle = rampStep_ == 0 && musicAttenuation == appliedMusicAttenuation_ &&
                    scriptedCurrent_ == scriptedTarget_ && fadeIn_ <= 0 && !force;
  if (!idle) {
    if (fadeIn_ > 0) {
      // The fade-in is an attenuation in 16.16 that falls from 100 to 0. From 100 << 16 = 6553600,
      // at 109226 per unit of dt, it takes about 60 units.
      fadeIn_ += static_cast<int32_t>(std::trunc(dt * -109226.0f));
      if (fadeIn_ < 0) fadeIn_ = 0;
    }
    rampCurrent_ += static_cast<int32_t>(std::trunc(static_cast<float>(rampStep_) * dt));
    // Which side counts as overshoot depends on the direction of the ramp. Landing exactly on the
    // target and clearing the step ends it.
    if (rampStep_ >= 0 ? rampCurrent_ > rampTarget_ : rampCurrent_ < rampTarget_) {
      rampCurrent_ = rampTarget_;
      rampStep_ = 0;
    }
    // Taken as unsigned: a negative sum counts as full attenuation.
    int64_t const sum = static_cast<int64_t>(rampCurrent_ >> 16) + (fadeIn_ >> 16) + scriptedCurrent_ + musicAttenuation;
    int64_t const attenuation = sum < 0 || sum > 100 ? 100 : sum;
    // The parts simply add up: ramp 20, fade-in 30, scripted 0 and setting 10 make 60, so the
    // volume is -6000. The range runs from 0 at full volume to -10000.
    musicVolume_ = static_cast<int32_t>(-100 * attenuation);
    if (music_ != kNoSound) device_.setVolume(music_, musicVolume_);

    // The scripted level moves in whole units, so the fraction is carried over: with dt = 0.5 it
    // moves one unit on every second call instead of never.
    float const move = dt + scriptedFraction_;
    int32_t const step = static_cast<int32_t>(std::trunc(move));
    scriptedFraction_ = move - static_cast<float>(step);
    if (scriptedCurrent_ < scriptedTarget_) {
      scriptedCurrent_ = std::min(scriptedTarget_, scriptedCurrent_ + step);
    } else if (scriptedCurrent_ > scriptedTarget_) {
      scriptedCurrent_ = std::max(scriptedTarget_, scriptedCurrent_ - step);
    }
    appliedMusicAttenuation_ = musicAttenuation;
  }

  if (voiceAttenuation != appliedVoiceAttenuation_) {
    // The cast turns a negative attenuation into a huge number, which then counts as the full 100.
    uint32_t const level = std::min(static_cast<uint32_t>(voiceAttenuation), 100u);
    voiceVolume_ = -100 * static_cast<int32_t>(level);
    if (voice_ != kNoSound) device_.setVolume(voice_, voiceVolume_);
    appliedVoiceAttenuation_ = voiceAttenuation;
  }
  if (effectAttenuation != appliedEffectAttenuation_) {
    // Here a negative value becomes 0, no attenuation, unlike for music and voice, where it means
    // full attenuation.
    device_.setInstanceAttenuation(static_cast<uint32_t>(std::max(effectAttenuation, 0)));
    appliedEffectAttenuation_ = effectAttenuation;
  }
}

void GameAudio::updateListener(std::optional<Vec3> eye, std::optional<Vec3> target, float dt) {
  // Runs before the check below, so placed sounds are still updated when there is no camera.
  device_.updateSpatial();
  if (!eye || !target) return;
  SoundDevice::Listener listener;
  listener.position = *eye;
  listener.up = {0.0f, 1.0f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    listener.front[i] = (*target)[i] - (*eye)[i];
    // Movement per unit of dt times 30: an eye that moved 2 with dt = 1 has velocity 60. A dt of
    // zero would divide by zero, so it gives no velocity.
    listener.velocity[i] = dt != 0.0f ? ((*eye)[i] - lastEye_[i]) * 30.0f / dt : 0.0f;
  }
  device_.setListener(listener);
  // Calls without a camera leave this alone, so the next velocity is measured from the last eye
  // seen.
  lastEye_ = *eye;
}

void GameAudio::stopMusic() {
  if (music_ != kNoSound) {
    device_.stop(music_);
    device_.unload(music_);
  }
  // Cleared after unloading, so later volume changes and pauses do not touch a handle that is
  // gone.
  music_ = kNoSound;
  musicTrack_ = -1;
}

bool GameAudio::prepareMusic(int32_t track, bool loopAndFadeIn) {
  stopMusic();
  // Tracks 0 and 1 start nothing, but the previous music has already been stopped by then.
  if (static_cast<uint32_t>(track) <= 1) return false;
  fadeIn_ = loopAndFadeIn ? 100 << 16 : 0;
  // Forced, so that `musicVolume_` already contains the new fade-in when startMusicTrack applies
  // it; otherwise the track would begin at the old volume.
  updateMusic(dt_, voiceAttenuation_, musicAttenuation_, effectAttenuation_, true);
  return true;
}

bool GameAudio::playMusic(int32_t track, bool loopAndFadeIn) {
  if (!prepareMusic(track, loopAndFadeIn)) return false;
  return startMusicTrack(track, loopAndFadeIn);
}

bool GameAudio::startMusicTrack(int32_t track, bool loop) {
  std::string const path = "TRACKS\\" + std::to_string(track) + ".ADP";
  auto bytes = files_.read(path);
  if (!bytes.ok()) {
    error(path, bytes.error());
    return false;
  }
  auto stream = AdpStream::open(std::make_shared<std::vector<uint8_t> const>(std::move(bytes).value()),
                                AdpDescriptor{22050, 2}, -1);
  if (!stream.ok()) {
    error(path, stream.error());
    return false;
  }
  uint16_t const handle = device_.openStream(std::move(stream).value(), loop);
  if (handle == kNoSound) return false;
  music_ = handle;
  musicTrack_ = track;
  // Set before playing, so the stream does not start at another level. During a pause the handle
  // is stored all the same, and resumeAll starts it.
  device_.setVolume(music_, musicVolume_);
  if (!paused_) device_.play(music_, true, true);
  return true;
}

void GameAudio::fadeMusicTo(int32_t level, int32_t steps) {
  // Shifted as unsigned, because the shift could overflow a signed value.
  rampTarget_ = static_cast<int32_t>(static_cast<uint32_t>(level) << 16);
  // Both are 16.16 values: their difference needs 64 bits.
  if (steps != 0) {
    // The step applies per unit of dt, and updateMusic does the moving. From 0 to level 20 in 40
    // steps it is 1310720 / 40 = 32768, half a level. Zero steps leave the old step in place and
    // avoid the division.
    rampStep_ = static_cast<int32_t>((static_cast<int64_t>(rampTarget_) - rampCurrent_) / steps);
  }
}

bool GameAudio::playVoice(std::string const& path) {
  // The old voice ends even when the new file turns out to be missing.
  stopVoice();
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  auto bytes = files_.read(slashed);
  if (!bytes.ok()) return false;  // a missing voice is silent
  auto stream = AdpStream::open(std::make_shared<std::vector<uint8_t> const>(std::move(bytes).value()),
                                AdpDescriptor{22080, 1}, -1);
  if (!stream.ok()) {
    error(slashed, stream.error());
    return false;
  }
  uint16_t const handle = device_.openStream(std::move(stream).value(), false);
  if (handle == kNoSound) return false;
  voice_ = handle;
  device_.setVolume(voice_, voiceVolume_);
  if (!paused_) device_.play(voice_, true, true);
  return true;
}

void GameAudio::stopVoice() {
  if (voice_ != kNoSound) {
    device_.stop(voice_);
    device_.unload(voice_);
  }
  voice_ = kNoSound;
}

void GameAudio::pauseAll() {
  // A repeated pause does nothing, and pauses are not counted: one resumeAll undoes them all.
  if (paused_) return;
  paused_ = true;
  device_.pauseInstances();
  // The streams are stopped but not unloaded, so their handles stay valid for resumeAll.
  if (voice_ != kNoSound) device_.stop(voice_);
  if (music_ != kNoSound) device_.stop(music_);
}

void GameAudio::resumeAll() {
  if (!paused_) return;
  paused_ = false;
  if (music_ != kNoSound) {
    // Applied again because a stream's volume has to match the latest computed value before it is
    // heard.
    device_.setVolume(music_, musicVolume_);
    device_.play(music_, true, false);
  }
  if (voice_ != kNoSound) {
    device_.setVolume(voice_, voiceVolume_);
    device_.play(voice_, true, false);
  }
  device_.resumeInstances();
}

void GameAudio::loadSceneSounds(uint32_t area, std::string const& name, formats::Scx const& scx) {
  // Frees the area's previous handles, which would be lost when its bank is replaced below.
  unloadSceneSounds(area);
  std::string key = name;
  // Lower case makes different spellings of one scene share a cache entry. The unsigned char
  // parameter matters because tolower is undefined for negative values.
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto cached = decodedCache_.find(key);
  if (cached == decodedCache_.end()) {
    std::vector<std::shared_ptr<SoundDevice::Pcm const>> sounds;
    std::string const path = "SCPTDATA/" + name;
    auto bytes = files_.read(path);
    if (!bytes.ok()) {
      // The empty list is cached as well, so a scene that cannot be read is reported once and not
      // tried again.
      error(path, bytes.error());
    } else {
      std::vector<uint8_t> const& file = bytes.value();
      for (formats::ScxBlock const& block : scx.blocks) {
        if (block.kind != formats::ScxBlock::kSound) continue;
        // Written as a subtraction so that offset plus size cannot wrap. In a file of 100 bytes,
        // offset 90 with size 20 fails because 20 > 10.
        if (block.dataOffset > file.size() || block.size > file.size() - block.dataOffset) {
          // A null entry keeps the positions aligned: the n-th sound block belongs to the n-th
          // entry of `scx.sounds`, so skipping one would shift all later sounds.
          sounds.push_back(nullptr);
          continue;
        }
        auto wav = parseWav(std::span<uint8_t const>(file).subspan(block.dataOffset, block.size));
        if (!wav.ok()) {
          error(name, wav.error());
          sounds.push_back(nullptr);
          continue;
        }
        auto pcm = std::make_shared<SoundDevice::Pcm>();
        pcm->channels = wav.value().channels;
        pcm->bits = wav.value().bitsPerSample;
        pcm->rate = wav.value().rate;
        // Copied, since the cached sound outlives the file bytes read in this branch.
        pcm->bytes.assign(wav.value().samples.begin(), wav.value().samples.end());
        sounds.push_back(std::move(pcm));
      }
    }
    cached = decodedCache_.emplace(key, std::move(sounds)).first;
  }

  Bank bank;
  auto const& sounds = cached->second;
  for (size_t i = 0; i < scx.sounds.size(); ++i) {
    uint16_t handle = kNoSound;
    // A sound that is missing or failed keeps kNoSound, but its id is still recorded, so handles
    // and ids stay the same length and share indexes.
    if (i < sounds.size() && sounds[i]) handle = device_.addPcm(sounds[i]);
    bank.handles.push_back(handle);
    bank.ids.push_back(static_cast<int16_t>(scx.sounds[i].id));
  }
  banks_[area] = std::move(bank);
}

void GameAudio::unloadSceneSounds(uint32_t area) {
  auto found = banks_.find(area);
  if (found == banks_.end()) return;
  for (uint16_t handle : found->second.handles) {
    // Only the device handles go; the decoded samples stay in `decodedCache_`, so loading the
    // scene again needs no file access.
    if (handle != kNoSound) device_.unload(handle);
  }
  banks_.erase(found);
}

uint16_t GameAudio::sceneSound(uint32_t area, size_t index) const {
  auto found = banks_.find(area);
  if (found == banks_.end() || index >= found->second.handles.size()) return kNoSound;
  return found->second.handles[index];
}

uint16_t GameAudio::sceneSoundById(uint32_t area, int16_t id) const {
  auto found = banks_.find(area);
  if (found == banks_.end()) return kNoSound;
  for (size_t i = 0; i < found->second.ids.size(); ++i) {
    // The first match wins, and its handle may be kNoSound if that sound could not be loaded.
    if (found->second.ids[i] == id) return found->second.handles[i];
  }
  return kNoSound;
}

int32_t GameAudio::playSound(uint16_t handle, bool loop, std::optional<Vec3> position, float minDistance,
                             float maxDistance, int32_t owner) {
  if (handle == kNoSound) return -1;
  std::optional<SoundDevice::Emitter> emitter;
  // The emitter gets an empty velocity, so a sound started here counts as standing still. Without
  // a position no emitter is passed, and the distances are unused.
  if (position) emitter = SoundDevice::Emitter{*position, {}, minDistance, maxDistance};
  int32_t const instance = device_.playInstance(handle, loop, emitter, owner);
  if (instance >= 0) ++soundsStarted_;
  return instance;
}

void GameAudio::playAnimationSounds(formats::AniAnimation const* animation, float previousTime, float newTime,
                                    Vec3 const& position) {
  if (animation == nullptr) return;
  for (size_t cue = 0; cue < 2; ++cue) {
    float const time = animation->cueTimes[cue];
    int16_t const id = animation->cueSounds[cue];
    float const at = std::fabs(time);
    // The window includes its start but not its end, so a cue at 5.0 is skipped in the step from
    // 4.5 to 5.0 and plays in the step from 5.0 to 5.5: once, not twice. An id of -1 marks an
    // unused cue.
    if (id == -1 || !(previousTime <= at && at < newTime)) continue;
    // The sign of the cue time carries the loudness and its magnitude the moment: -12 is a loud
    // cue at 12.
    bool const loud = time < 0.0f;
    if (distance(device_.listenerPosition(), position) > (loud ? 1521.0f : 390.0f)) continue;
    // Cue ids are looked up in the global bank, not in that of an area, so this bank must be
    // loaded for them to be heard.
    uint16_t const handle = sceneSoundById(kGlobalBank, id);
    if (handle == kNoSound) continue;
    playSound(handle, false, position, loud ? 390.0f : 78.0f, loud ? 1170.0f : 586.0f, kStepSoundOwner);
  }
}

std::string GameAudio::uiSoundName(int32_t id) const {
  if (id < 0 || id > 44) return {};
  // Has to come before the table, whose entries here are null. Id 30 gives the place name followed
  // by 001, id 34 gives 005.
  if (id >= 30 && id <= 34) return lockPlaceName_ + "00" + std::to_string(id - 29);
  return kUiSoundNames[id];
}

uint16_t GameAudio::loadWavFile(std::string const& path) {
  auto bytes = files_.read(path);
  if (!bytes.ok()) {
    error(path, bytes.error());
    return kNoSound;
  }
  auto wav = parseWav(bytes.value());
  if (!wav.ok()) {
    error(path, wav.error());
    return kNoSound;
  }
  return device_.loadWav(wav.value());
}

void GameAudio::loadUiSounds(std::array<int32_t, 12> const& ids) {
  for (int32_t id : ids) {
    std::string const name = uiSoundName(id);
    if (name.empty()) continue;
    // A row with id -1 is free. When none is left the sound is skipped without an error.
    auto row = std::find_if(uiSounds_.begin(), uiSounds_.end(), [](UiRow const& r) { return r.id == -1; });
    if (row == uiSounds_.end()) continue;
    uint16_t const handle = loadWavFile("I2D/sounds/" + name + ".wav");
    if (handle == kNoSound) continue;
    *row = {id, handle, true};
  }
}

void GameAudio::stopUiSounds(std::array<int32_t, 12> const& ids) {
  for (int32_t id : ids) {
    // Free rows carry this id too, so searching for it would match one of them.
    if (id == -1) continue;
    auto row = std::find_if(uiSounds_.begin(), uiSounds_.end(), [id](UiRow const& r) { return r.id == id; });
    if (row == uiSounds_.end()) continue;
    if (row->loaded) device_.unload(row->handle);
    *row = UiRow{};
  }
}

void GameAudio::playUiSound(int32_t id) {
  if (id == -1) return;
  auto row = std::find_if(uiSounds_.begin(), uiSounds_.end(), [id](UiRow const& r) { return r.id == id; });
  if (row == uiSounds_.end() || !row->loaded) return;
  // Screen sounds have no place in the world, so they are passed without a position.
  playSound(row->handle, false, std::nullopt, 0.0f, 0.0f, 0);
}

void GameAudio::loadEngineSound() {
  // The old handle is released first; if the file then fails to load, the member becomes kNoSound
  // and no new engine loop starts.
  if (engineSound_ != kNoSound) device_.unload(engineSound_);
  engineSound_ = loadWavFile("SOUNDS/sliderm01.wav");
}

void GameAudio::updateEngineSound(int32_t& instance, Vec3 const& position, Vec3 const& direction, float speed,
                                  bool stopped, float divisor, int32_t owner) {
  SoundDevice::Emitter emitter;
  emitter.position = position;
  // A stopped engine keeps the emitter's default velocity. `divisor` must not be zero; with speed
  // 256 and divisor 1 the scale is 30.
  if (!stopped) {
    float const scale = speed * 30.0f / 256.0f / divisor;
    for (int i = 0; i < 3; ++i) emitter.velocity[i] = direction[i] * scale;
  }
  emitter.minDistance = 39.0f;
  emitter.maxDistance = 586.0f;
  float const dist = distance(device_.listenerPosition(), position);
  if (instance == -1) {
    // The caller owns `instance`, where -1 means that no loop is running. Starting needs a
    // distance below 585 while keeping allows exactly 585, both just inside the emitter's maximum
    // of 586.
    if (dist < 585.0f && engineSound_ != kNoSound) instance = device_.playInstance(engineSound_, true, emitter, owner);
  } else if (dist <= 585.0f) {
    device_.setInstanceEmitter(instance, emitter);
  } else {
    device_.stopInstance(instance);
    // Lets a later call start a fresh loop once the source is near again.
    instance = -1;
  }
}

}  // namespace zalvern::audio
