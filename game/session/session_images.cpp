// Every picture the session and the UI renderer draw, by image index: the
// district pictures, the current cutscene picture, object pictures, save
// slot thumbnails, the loading logo, the weather flakes, the HUD gauges and
// the 2D screens' backgrounds, each loaded once and kept. On top of it, the
// cutscene picture: a full-screen image that holds the player (control mode
// 10) until a new key press, or, for a picture of a tag message, until the
// next message.

#include <cstdio>

#include "game/session/game_session.h"

namespace zalvern::game {

namespace {

constexpr int kDistrictFirst = 768;
constexpr int kCutsceneKeyOffset = 0x8000;
constexpr int kObjectPictureFirst = 1024;
constexpr int kThumbnailFirst = 512;
constexpr int kThumbnailLast = 767;
constexpr int kGaugeFirst = 256;
constexpr int kPictureType = 16;
constexpr int kCutsceneLayer = 3;

std::shared_ptr<formats::Bitmap const> readPicture(GameFiles const& files, std::string const& path, bool keyed) {
  auto bytes = files.read(path);
  if (!bytes.ok()) return nullptr;
  auto bitmap = formats::parseBitmap(bytes.value());
  if (!bitmap.ok()) return nullptr;
  if (keyed) {
    for (uint32_t& pixel : bitmap.value().pixels) pixel = formats::blackKeyAlpha(pixel);
  }
  return std::make_shared<formats::Bitmap const>(std::move(bitmap).value());
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::shared_ptr<formats::Bitmap const> GameSession::image(int index) {
  if (auto cached = imageCache.find(index); cached != imageCache.end()) return cached->second;
  std::shared_ptr<formats::Bitmap const> picture;
  CutsceneImage const& cutscene = tagMessageState.cutscene;
  if (index >= kDistrictFirst && index < kDistrictFirst + formats::WorldNames::kDistricts) {
    std::string const& name = districtNames->districts[static_cast<std::size_t>(index - kDistrictFirst)];
    if (!name.empty()) picture = readPicture(*files, "Images/" + lowerAscii(name) + ".bmp", false);
  } else if (cutscene.index >= 0 && index == cutscene.index + kCutsceneKeyOffset) {
    picture = readPicture(*files, "IMAGES/" + cutscene.name + ".BMP", true);
    if (picture == nullptr) {
      reportError("UpdateCutsceneSequence: image IMAGES\\" + cutscene.name + ".BMP unreadable");
    }
  } else if (index >= kObjectPictureFirst) {
    int const id = index - kObjectPictureFirst;
    if (objectRecord(id) != nullptr) {
      picture = readPicture(*files, "Images/" + objectRecordCache.files[static_cast<std::size_t>(id)] + ".BMP", false);
    }
  } else if (index >= kThumbnailFirst && index <= kThumbnailLast) {
    picture = loadSlotThumbnail(index - kThumbnailFirst);
  } else if (index == kLoadingLogoImage) {
    picture = readPicture(*files, "IMAGES/turncd.bmp", true);
  } else if (index == kSnowImage || index == kSandImage) {
    picture = readPicture(*files, index == kSnowImage ? "Images/snow.bmp" : "Images/sand.bmp", true);
  } else if (index >= kGaugeFirst && index <= kGaugeFirst + 2) {
    static char const* const kGauges[] = {"Images/jauge1.bmp", "Images/jauge2.bmp", "Images/jaugeg.bmp"};
    picture = readPicture(*files, kGauges[index - kGaugeFirst], true);
  } else if (index >= 1 && index <= 255) {
    I2dScreenInfo const* screen = findI2dScreenInfo(index - 1);
    if (screen != nullptr && screen->bitmap != nullptr && screen->bitmap[0] != '\0') {
      picture = readPicture(*files, std::string("I2D/bitmaps/") + screen->bitmap, true);
    }
  }
  imageCache[index] = picture;
  return picture;
}

std::shared_ptr<formats::Bitmap const> GameSession::loadSlotThumbnail(int slot) {
  std::optional<render::SaveThumbnail> const stored = savedGames.readThumbnail(slot);
  if (!stored) return nullptr;
  auto picture = std::make_shared<formats::Bitmap>();
  picture->width = render::kSaveThumbnailWidth;
  picture->height = render::kSaveThumbnailHeight;
  picture->pixels.resize(stored->size() / 2);
  auto const widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
  for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
    uint32_t const word = (*stored)[2 * i] | static_cast<uint32_t>((*stored)[2 * i + 1]) << 8;
    uint32_t const red = widen((word >> 10) & 31);
    uint32_t const green = widen((word >> 5) & 31);
    uint32_t const blue = widen(word & 31);
    picture->pixels[i] = red | green << 8 | blue << 16 | 0xFF000000u;
  }
  return picture;
}

void GameSession::forgetThumbnail(int slot) {
  if (slot < 0) {
    imageCache.erase(imageCache.lower_bound(kThumbnailFirst), imageCache.upper_bound(kThumbnailLast));
  } else {
    imageCache.erase(kThumbnailFirst + slot);
  }
}

void GameSession::showCutsceneImage(std::span<int32_t const> args) {
  Perso* player = persos.controlled();
  if (args.empty() || player == nullptr) return;
  CutsceneImage& cutscene = tagMessageState.cutscene;
  char name[16];
  std::snprintf(name, sizeof name, "%06x", static_cast<unsigned>(args[0]));
  if (cutscene.index >= 0) imageCache.erase(cutscene.index + kCutsceneKeyOffset);
  cutscene.index = (tagMessageState.cutsceneCounter & 0x3FFF) | 0x4000;
  ++tagMessageState.cutsceneCounter;
  cutscene.name = name;
  cutscene.shown = 1;
  cutscene.freed = 0;
  cutscene.byCommand = 1;
  imageCache.erase(cutscene.index + kCutsceneKeyOffset);
  CharacterGlobals& globals = characters.globals;
  // A picture over a picture takes its place: its end gives back what the
  // first took, and the keys held then still do not release it.
  bool const over = player->takes.top() == TakeKind::picture && player->controlMode == Perso::kModeCutscene;
  if (!over) takeControl(*player, TakeKind::picture);
  if (player->control != nullptr) {
    player->control->setInputEnabled(false);
    player->control->flags &= ~CharacterControl::kInputDriven;
  }
  ++globals.restartCounter;
  characters.pollCounter = 0;
  globals.savedInputMask = (over ? globals.savedInputMask : 0) | globals.inputMask;
  globals.inputMask = 0;
  globals.cutsceneRelease = 0;
  globals.worldShown = 0;
  player->controlMode = Perso::kModeCutscene;
}

void GameSession::drawCutsceneImage(Perso& character) {
  CharacterGlobals& globals = characters.globals;
  CutsceneImage& cutscene = tagMessageState.cutscene;
  bool const paused = screens.isOpen(I2dScreens::kPauseMenuScreen);
  // Nothing else ends a command's picture: a key that was not held when it
  // came does.
  if (!paused && globals.cutsceneRelease == 0 && cutscene.byCommand != 0 &&
      (globals.inputMask & ~globals.savedInputMask) != 0) {
    globals.cutsceneRelease = 1;
  }
  if (paused || globals.cutsceneRelease == 0) {
    if (cutscene.shown != 0 && cutscene.freed == 0) {
      int const key = cutscene.index + kCutsceneKeyOffset;
      if (std::shared_ptr<formats::Bitmap const> picture = image(key)) addCutscenePicture(*picture, key);
    }
  } else {
    if (cutscene.shown != 0 && cutscene.freed == 0) {
      cutscene.freed = 1;
      imageCache.erase(cutscene.index + kCutsceneKeyOffset);
    }
    // The release is the session's own (see above): taken, it is spent.
    globals.cutsceneRelease = 0;
    globals.savedInputMask = 0;
    characters.pollCounter = 0;
    // The picture gives back what it took: under another take (a dialogue
    // whose answer showed it), that take's mode and input; else the walk.
    GivenBack const given = giveBackControl(character, TakeKind::picture);
    if (given.where == GivenBack::kOutermost || given.where == GivenBack::kNotHeld) {
      if (given.where == GivenBack::kOutermost) restoreControl(character, given.taken);
      else character.controlMode = character.savedControlMode;
      if (character.control != nullptr) {
        character.control->setInputEnabled(true);
        character.control->flags |= CharacterControl::kInputDriven;
      }
    }
    if (character.control != nullptr && given.where != GivenBack::kUnder) character.control->resetQueue();
    if (character.controlMode != Perso::kModeScriptMachine) globals.worldShown = 1;
  }
  characterHost.updateCharacterZones(character);
}

// The picture fills the 4:3 band when it fits in it; a larger one keeps its
// proportions, centred.
void GameSession::addCutscenePicture(formats::Bitmap const& picture, int key) {
  int const width = classicWidth();
  int const height = screenSize().second;
  render::Ui2dBox destination{0, 0, width, height};
  if (picture.width > width || picture.height > height) {
    float const scale = std::min(static_cast<float>(height) / static_cast<float>(picture.height),
                                 static_cast<float>(width) / static_cast<float>(picture.width));
    int const u = static_cast<int>(static_cast<float>(picture.width) * scale);
    int const v = static_cast<int>(static_cast<float>(picture.height) * scale);
    destination = {(width - u) / 2, (height - v) / 2, (width + u) / 2, (height + v) / 2};
  }
  overlayDrawList.addBitmap({0, 0, picture.width, picture.height}, destination,
                            imageBitmapId(key), kCutsceneLayer);
}

bool GameSession::startMessagePicture(int objectId) {
  if (objectRecord(objectId) == nullptr ||
      objectRecordCache.types[static_cast<std::size_t>(objectId)] != kPictureType) {
    return false;
  }
  CutsceneImage& cutscene = tagMessageState.cutscene;
  cutscene.index = objectId;
  cutscene.name = objectRecordCache.files[static_cast<std::size_t>(objectId)];
  cutscene.shown = 1;
  cutscene.freed = 0;
  cutscene.fromTagMessage = 1;
  cutscene.byCommand = 0;
  imageCache.erase(objectId + kCutsceneKeyOffset);
  if (Perso* player = persos.controlled()) {
    if (player->takes.top() != TakeKind::picture || player->controlMode != Perso::kModeCutscene)
      takeControl(*player, TakeKind::picture);
    player->controlMode = Perso::kModeCutscene;
  }
  return true;
}

void GameSession::endMessagePicture() {
  CutsceneImage& cutscene = tagMessageState.cutscene;
  if (cutscene.shown == 0 || cutscene.fromTagMessage == 0) return;
  if (cutscene.freed != 0) {
    reportError("DisplayTagMessage: cutscene image " + cutscene.name +
                " already freed by UpdateCutsceneSequence; the original frees it twice");
  }
  imageCache.erase(cutscene.index + kCutsceneKeyOffset);
  cutscene = CutsceneImage{};
  Perso* player = persos.controlled();
  if (player == nullptr) return;
  // The picture's end walks the player again, unless another take came
  // over it (its end gives back what the picture took) or holds the player
  // under it (given back as that take had it).
  GivenBack const given = giveBackControl(*player, TakeKind::picture);
  if (given.where == GivenBack::kOutermost && given.stillHeld) {
    TakenControl taken = given.taken;
    taken.mode = Perso::kModeControlFile;
    restoreControl(*player, taken);
  } else if (given.where == GivenBack::kNotHeld && player->controlMode == Perso::kModeCutscene) {
    player->controlMode = Perso::kModeControlFile;
  }
}

void GameSession::dropCutscenePicture() {
  CutsceneImage& cutscene = tagMessageState.cutscene;
  if (cutscene.index >= 0) imageCache.erase(cutscene.index + kCutsceneKeyOffset);
  cutscene = CutsceneImage{};
}

}  // namespace zalvern::game
