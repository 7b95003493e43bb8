// Pictures of a running session over the synthetic game: the image cache by
// index, save slot thumbnails and the thumbnail request, and the cutscene
// pictures of host command 94 and of tag messages.

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/games_file.h"
#include "game/session/game_session.h"
#include "game/ui/screen_table.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/bmp_writer.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

// The bitmap ids checked below are this bit 32 or'ed with an image index in the low bits, so image
// 0xC000 has the id 0x10000C000. The literal has to be 64 bits wide before the shift, since
// shifting a 32-bit value by 32 is undefined.
constexpr uint64_t kImage = uint64_t{1} << 32;

// Gives the bytes of a BMP in one colour except for its first stored pixel. The negative height
// makes the rows run top-down, so storedPixels[0] is the top left corner, which the tests read
// back as pixels[0].
std::vector<uint8_t> picture(int32_t width, int32_t height, uint32_t colour, uint32_t corner) {
  testing::BmpFixture fixture;
  fixture.width = width;
  fixture.height = -height;
  fixture.storedPixels.assign(static_cast<std::size_t>(width * height), colour);
  fixture.storedPixels[0] = corner;
  return testing::writeBmp(fixture).take();
}

struct SessionImagesTest : testing::SessionFixture {
  // The bitmaps of the step's overlay list.
  std::vector<render::Ui2dBitmap> overlayBitmaps() const {
    std::vector<render::Ui2dBitmap> out;
    // The list holds commands of several kinds. Skipping the others lets a test count pictures by
    // the size of the result, whatever else the step drew.
    for (auto const& command : session->overlayDrawList.commands()) {
      if (auto const* bitmap = std::get_if<render::Ui2dBitmap>(&command.payload)) out.push_back(*bitmap);
    }
    return out;
  }
  // Calls the host command directly, with a context made only to stand as its caller, so no script
  // has to run. A failed ASSERT leaves this helper but not the test that called it. The picture
  // reaches the overlay list only with the next step.
  void command94(int32_t name) {
    std::vector<uint8_t> const script{0x02, 0x03};
    vm::TagContext* caller = session->tagVm.allocateContext(1, script, 1, 0, 0);
    ASSERT_NE(caller, nullptr);
    std::vector<int32_t> const args{name};
    session->loopHost->hostCommand(94, args, *caller);
    session->tagVm.freeContext(caller);
  }
  Perso& player() { return *session->persos.controlled(); }
  void stepWith(uint32_t input) {
    session->setInputMask(input);
    session->step(1.0f);
  }
};

TEST_F(SessionImagesTest, EachIndexReadsItsPictureOnceAndKeepsAFailure) {
  formats::WorldNames names;
  // District n has the index 768 + n: 768 finds harbour.bmp although the name has capitals, 769
  // has no name and 770 has a name but at first no file.
  names.districts = {"HarBour", "", "Docks", "Old Town"};
  folder.write("Images/harbour.bmp", picture(4, 2, 0x101010, 0));
  // A file with an empty base name exists, so the null expected for 769 must come from the empty
  // name and not from a failed read.
  folder.write("Images/.bmp", picture(4, 2, 0x101010, 0));
  I2dScreenInfo const* pause = findI2dScreenInfo(31);
  ASSERT_NE(pause, nullptr);
  ASSERT_NE(pause->bitmap, nullptr);
  folder.write(std::string("I2D/bitmaps/") + pause->bitmap, picture(6, 6, 0x405060, 0));
  ASSERT_TRUE(make());
  GameSession& s = *session;
  s.districtNames = &names;
  struct Case {
    char const* name;
    int index;
    int width;  // 0: no picture
    bool keyed;
  };
  Case const cases[] = {
      {"district, lower-cased", 768, 4, false},
      {"district without a name", 769, 0, false},
      {"district without a file", 770, 0, false},
      {"object picture", 1024 + SyntheticGame::kPictureObject, 64, false},
      {"object without a record", 1024 + 99, 0, false},
      {"thumbnail without a save file", 512, 0, false},
      {"loading logo", 400, SyntheticGame::kLogoWidth, true},
      {"snow", 384, 8, true},
      {"sand", 385, 8, true},
      {"gauge", 256, 64, true},
      {"level bar", 258, 32, true},
      {"pause menu background", 32, 6, true},
      {"nothing at 0", 0, 0, false},
      {"nothing at 259", 259, 0, false},
      {"nothing at 401", 401, 0, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<formats::Bitmap const> const got = s.image(c.index);
    if (c.width == 0) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->width, c.width);
    }
    // Shared pointers compare by address, so a picture decoded a second time would fail here even
    // with equal pixels. For null results this proves nothing yet; the docks.bmp check further
    // down covers them.
    EXPECT_EQ(s.image(c.index), got) << "cached";
  }
  // The colour key makes black pixels of the keyed pictures transparent.
  folder.write("IMAGES/turncd.bmp", picture(4, 4, 0x808080, 0x070707));
  // Without this, index 400 would still give the logo read in the loop above and the new file
  // would go unseen.
  s.imageCache.clear();
  // The top byte of a pixel is its alpha: 0 is transparent, 0xFF opaque.
  EXPECT_EQ(s.image(400)->pixels[0] >> 24, 0u);
  EXPECT_EQ(s.image(400)->pixels[1] >> 24, 0xFFu);
  EXPECT_EQ(s.image(768)->pixels[0] >> 24, 0xFFu) << "district pictures keep their black";

  // Read once: neither a removed file nor a new one changes what is cached.
  ASSERT_TRUE(std::filesystem::remove(folder.path() / "IMAGES" / "turncd.bmp"));
  EXPECT_NE(s.image(400), nullptr);
  EXPECT_EQ(s.image(770), nullptr);
  folder.write("Images/docks.bmp", picture(4, 2, 0x101010, 0));
  // Index 770 was asked for while its file was missing. The null stays although the file now
  // exists, so a failure is cached like a picture.
  EXPECT_EQ(s.image(770), nullptr);
  EXPECT_TRUE(s.engineErrors().empty());

  // The renderer asks the same cache.
  EXPECT_EQ(s.uiSources().bitmapImage(384), s.image(384));
}

// Slot 2 carries a known picture: purple (5-5-5 0x7C1F) with a green first pixel.
TEST_F(SessionImagesTest, AThumbnailDecodesItsWordsAndIsFreshAfterASave) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  auto games = formats::newGamesImage(s.options.serialize());
  ASSERT_TRUE(games.ok()) << games.error();
  std::vector<uint8_t>& bytes = games.value();
  // A slot holds its header, then the saved state, then the thumbnail, so the picture's first byte
  // lies past both of the others.
  std::size_t const at = formats::saveSlotOffset(2) + formats::kSaveSlotHeaderSize + formats::kSaveStateSize;
  // Each pixel is a 16-bit word with its low byte first: 0x1F, 0x7C is 0x7C1F, which has red 31,
  // green 0 and blue 31.
  for (std::size_t i = 0; i < formats::kThumbnailSize; i += 2) {
    bytes[at + i] = 0x1F;
    bytes[at + i + 1] = 0x7C;
  }
  bytes[at] = 0xE0;  // 0x03E0: green
  bytes[at + 1] = 0x03;
  folder.write("IAM/GAMES", bytes);

  std::shared_ptr<formats::Bitmap const> const stored = s.image(512 + 2);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->width, 128);
  EXPECT_EQ(stored->height, 96);
  // A full 5-bit channel of 31 becomes 0xFF, and the alpha is set to opaque, so 0x03E0 turns into
  // 0xFF00FF00.
  EXPECT_EQ(stored->pixels[0], 0xFF00FF00u);
  EXPECT_EQ(stored->pixels[1], 0xFFFF00FFu);
  EXPECT_EQ(stored->pixels.back(), 0xFFFF00FFu);
  // Slot numbers outside the range give null on either side and, as the last check of the test
  // shows, no engine error.
  EXPECT_EQ(s.loadSlotThumbnail(256), nullptr);
  EXPECT_EQ(s.loadSlotThumbnail(-1), nullptr);

  s.savedGames.savesWritable = true;
  render::SaveThumbnail grey{};
  for (std::size_t i = 0; i < grey.size(); i += 2) {
    grey[i] = 0x10;  // 0x4210: 16 in each channel
    grey[i + 1] = 0x42;
  }
  // The save stores the picture handed over last, so this has to come before saveToSlot.
  s.takeThumbnail(grey);
  ASSERT_TRUE(s.savedGames.saveToSlot(2).ok());
  std::shared_ptr<formats::Bitmap const> const fresh = s.image(512 + 2);
  ASSERT_NE(fresh, nullptr);
  // The save must drop the cached picture of its slot. The old one is still held by stored, so a
  // new picture cannot land at the same address and pass for it.
  EXPECT_NE(fresh, stored);
  // The 5-bit value 16 widens to 0x84, which is 16 << 3 | 16 >> 2 = 128 + 4. A plain shift would
  // give 0x80.
  EXPECT_EQ(fresh->pixels[0], 0xFF848484u);

  std::shared_ptr<formats::Bitmap const> const kept = s.image(512 + 3);
  s.savedGames.clearSlot(3);
  EXPECT_NE(s.image(512 + 3), kept) << "a cleared slot is read again";
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

TEST_F(SessionImagesTest, OpeningThePauseMenuAsksForTheThumbnailThatTheNextSaveStores) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // An ordinary step asks for no thumbnail, so the request seen below comes from the menu opening.
  s.step(1.0f);
  EXPECT_FALSE(s.thumbnailRequested());
  s.setStepFlags(false, true);
  s.step(1.0f);
  s.setStepFlags(false, false);
  ASSERT_TRUE(s.screens.isOpen(I2dScreens::kPauseMenuScreen));
  EXPECT_TRUE(s.thumbnailRequested());
  render::SaveThumbnail picture{};
  // The bytes run 0, 31, 62 and so on modulo 251. As 251 is prime the pattern repeats only every
  // 251 bytes, out of step with the 256-byte rows, so a shifted copy would not compare equal.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 31 % 251);
  s.takeThumbnail(picture);
  EXPECT_FALSE(s.thumbnailRequested());
  // The request belongs to the step that opens the menu. Were it raised on each step while the
  // menu is up, it would be back here.
  s.step(1.0f);
  EXPECT_FALSE(s.thumbnailRequested()) << "the menu was open already";

  auto games = formats::newGamesImage(s.options.serialize());
  ASSERT_TRUE(games.ok());
  folder.write("IAM/GAMES", games.value());
  s.savedGames.savesWritable = true;
  ASSERT_TRUE(s.savedGames.saveToSlot(5).ok());
  // The file is read back from disk and its bytes compared directly, so neither the image cache
  // nor the colour conversion can hide a wrong save.
  auto const written = formats::readGamesFile(s.savesFolder());
  ASSERT_TRUE(written.ok());
  std::size_t const at = formats::saveSlotOffset(5) + formats::kSaveSlotHeaderSize + formats::kSaveStateSize;
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), written.value().begin() + static_cast<std::ptrdiff_t>(at)));
}

TEST_F(SessionImagesTest, CommandPicturesAreNumberedAndScaledIntoTheBand) {
  // The command's number becomes the file name as six hexadecimal digits: 0x140 is 000140.
  folder.write("IMAGES/000140.BMP", picture(320, 240, 0x2060A0, 0x2060A0));
  folder.write("IMAGES/000141.BMP", picture(1024, 768, 0x2060A0, 0x2060A0));
  folder.write("IMAGES/000142.BMP", picture(1000, 400, 0x2060A0, 0x2060A0));
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.step(1.0f);
  struct Case {
    int32_t name;
    render::Ui2dBox destination;
  };
  // Pictures are scaled to the width of 640 with their proportions kept, and centred in the height
  // of 480. 1024 x 768 shrinks by 0.625 to fill the screen; 1000 x 400 shrinks by 0.64 to 640 x
  // 256, which leaves (480 - 256) / 2 = 112 above it and ends at 368.
  Case const cases[] = {
      {0x140, {0, 0, 640, 480}},
      {0x141, {0, 0, 640, 480}},
      {0x142, {0, 112, 640, 368}},
  };
  // Command pictures are numbered from 0x4000, one number for each command.
  int32_t index = 0x4000;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    command94(c.name);
    EXPECT_EQ(s.tagMessageState.cutscene.index, index);
    stepWith(0);
    auto const bitmaps = overlayBitmaps();
    // Only the newest picture is drawn: each command replaces the one before it.
    ASSERT_EQ(bitmaps.size(), 1u);
    // The image index is the picture's number plus 0x8000, so the first picture is image 0xC000.
    EXPECT_EQ(bitmaps[0].bitmapId, kImage | static_cast<uint64_t>(index + 0x8000));
    EXPECT_EQ(bitmaps[0].destination.x0, c.destination.x0);
    EXPECT_EQ(bitmaps[0].destination.y0, c.destination.y0);
    EXPECT_EQ(bitmaps[0].destination.x1, c.destination.x1);
    EXPECT_EQ(bitmaps[0].destination.y1, c.destination.y1);
    ++index;
  }
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  // Added to the base as it is, a counter of 0x4000 would give the number 0x8000. It starts again
  // at 0 instead, which gives 0x4000.
  s.tagMessageState.cutsceneCounter = 0x4000;
  command94(0x140);
  EXPECT_EQ(s.tagMessageState.cutscene.index, 0x4000) << "the numbers wrap";
  EXPECT_EQ(s.tagMessageState.cutscene.name, "000140");

  command94(0xABCDEF);
  stepWith(0);
  // A second step with the same unreadable picture must not add a second error; the check below
  // expects exactly one.
  stepWith(0);
  EXPECT_TRUE(overlayBitmaps().empty());
  ASSERT_EQ(s.engineErrors().size(), 1u);
  EXPECT_EQ(s.engineErrors()[0], "UpdateCutsceneSequence: image IMAGES\\abcdef.BMP unreadable");
}

// The picture holds the player until a key that was not held when it came;
// a second picture keeps the mode from before the first.
TEST_F(SessionImagesTest, ANewKeyGivesThePlayerBackTheModeFromBeforeThePictures) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  uint32_t const held = SyntheticGame::kForwardInput;
  stepWith(held);
  int const before = player().controlMode;
  ASSERT_NE(before, Perso::kModeCutscene);
  // The mask is set without a step, so the command itself finds the key down and notes it as held.
  s.setInputMask(held);
  command94(0x140);
  EXPECT_EQ(s.characters.globals.savedInputMask, held);
  EXPECT_EQ(s.characters.globals.worldShown, 0);
  // The player is already in the cutscene mode here. Were that mode saved in turn, the release
  // would restore the cutscene mode and the player would never get out.
  command94(0x141);
  EXPECT_EQ(player().controlMode, Perso::kModeCutscene);
  EXPECT_EQ(player().savedControlMode, before);
  ASSERT_NE(player().control, nullptr);
  EXPECT_EQ(player().control->flags & CharacterControl::kInputDriven, 0u);

  for (int i = 0; i < 3; ++i) stepWith(held);
  EXPECT_EQ(player().controlMode, Perso::kModeCutscene) << "the key held at the start does not count";
  // Only the bit 0x10 is new against the saved mask; the forward key stays down throughout.
  stepWith(held | 0x10);
  EXPECT_EQ(player().controlMode, before);
  EXPECT_EQ(s.characters.globals.worldShown, 1);
  EXPECT_EQ(s.characters.globals.cutsceneRelease, 0u);
  EXPECT_NE(player().control->flags & CharacterControl::kInputDriven, 0u);
  EXPECT_EQ(s.tagMessageState.cutscene.freed, 1);
  stepWith(0);
  EXPECT_TRUE(overlayBitmaps().empty());
}

TEST_F(SessionImagesTest, ThePauseMenuKeepsThePictureUntilItCloses) {
  folder.write("IMAGES/000140.BMP", picture(320, 240, 0x2060A0, 0x2060A0));
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  stepWith(0);
  command94(0x140);
  ASSERT_TRUE(s.screens.open(I2dScreens::kPauseMenuScreen, -1, -1));
  // The release is asked for directly instead of by a key. With the menu open it stays pending,
  // and the step after closeAll carries it out although no key is down.
  s.characters.globals.cutsceneRelease = 1;
  stepWith(0);
  EXPECT_EQ(player().controlMode, Perso::kModeCutscene);
  EXPECT_EQ(overlayBitmaps().size(), 1u);
  s.screens.closeAll();
  stepWith(0);
  EXPECT_NE(player().controlMode, Perso::kModeCutscene);
}

TEST_F(SessionImagesTest, APlayerWithoutMoveGraphTakesAPicture) {
  ASSERT_TRUE(makeAndStart());
  stepWith(0);
  // Taking the control away leaves the player's pointer null, so both the start and the end of a
  // picture must do without the input flag they otherwise change.
  std::unique_ptr<CharacterControl> control = std::move(player().control);
  command94(0x140);
  EXPECT_EQ(player().controlMode, Perso::kModeCutscene);
  stepWith(0x10);
  EXPECT_NE(player().controlMode, Perso::kModeCutscene);
  // Ownership goes back to the player, so the session ends with the player it was started with.
  player().control = std::move(control);
}

TEST_F(SessionImagesTest, MessagePicturesEndWithTheNextMessage) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  stepWith(0);
  int const before = player().controlMode;
  s.startMessagePicture(SyntheticGame::kObjectId);
  EXPECT_EQ(s.tagMessageState.cutscene.index, -1) << "not a picture object";
  s.startMessagePicture(SyntheticGame::kPictureObject);
  EXPECT_EQ(player().controlMode, Perso::kModeCutscene);
  EXPECT_EQ(player().savedControlMode, before);
  // The same new key would end a picture of command 94. A message picture lasts until
  // endMessagePicture or a release.
  stepWith(0x10);
  EXPECT_EQ(player().controlMode, Perso::kModeCutscene) << "keys do not end it";
  auto const bitmaps = overlayBitmaps();
  ASSERT_EQ(bitmaps.size(), 1u);
  EXPECT_EQ(bitmaps[0].bitmapId, kImage | static_cast<uint64_t>(SyntheticGame::kPictureObject + 0x8000));
  s.endMessagePicture();
  EXPECT_EQ(player().controlMode, Perso::kModeControlFile);
  EXPECT_EQ(s.tagMessageState.cutscene.index, -1);
  // Ending the picture also drops it from the cache, whose keys are plain image indices without
  // bit 32.
  EXPECT_EQ(s.imageCache.count(SyntheticGame::kPictureObject + 0x8000), 0u);
  EXPECT_TRUE(s.engineErrors().empty());

  // Ended by a release first, the next message frees it again and says so.
  s.startMessagePicture(SyntheticGame::kPictureObject);
  // A release ends the picture but leaves its index in place and only marks it as freed. That is
  // how endMessagePicture still finds it and reports the second free.
  s.characters.globals.cutsceneRelease = 1;
  stepWith(0);
  EXPECT_EQ(s.tagMessageState.cutscene.freed, 1);
  s.endMessagePicture();
  ASSERT_EQ(s.engineErrors().size(), 1u);
  EXPECT_EQ(s.engineErrors()[0],
            "DisplayTagMessage: cutscene image PLAN already freed by UpdateCutsceneSequence; the original frees it "
            "twice");
}

// The command-94 variant: area 0's entry script shows picture 001a2b over
// the whole screen until a key is pressed.
TEST(SessionPictureVariantTest, AreaZerosPictureHoldsThePlayerUntilANewKey) {
  testing::SessionWorld world(testing::SyntheticGameVariant{.cutsceneCommand = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  Perso* player = s.persos.controlled();
  ASSERT_NE(player, nullptr);
  // The script needs some steps to reach its command, five at most. No key is down meanwhile, so
  // nothing is noted as held and the forward key counts as new later.
  for (int i = 0; i < 5 && player->controlMode != Perso::kModeCutscene; ++i) {
    s.setInputMask(0);
    s.step(1.0f);
  }
  ASSERT_EQ(player->controlMode, Perso::kModeCutscene);
  EXPECT_EQ(s.tagMessageState.cutscene.name, "001a2b");
  EXPECT_EQ(s.tagMessageState.cutscene.index, 0x4000);
  s.setInputMask(0);
  s.step(1.0f);
  bool covered = false;
  for (auto const& command : s.overlayDrawList.commands()) {
    auto const* bitmap = std::get_if<render::Ui2dBitmap>(&command.payload);
    // 0xC000 is the first command picture: number 0x4000 plus 0x8000.
    if (bitmap == nullptr || bitmap->bitmapId != (kImage | 0xC000u)) continue;
    covered = bitmap->destination.x0 == 0 && bitmap->destination.y0 == 0 && bitmap->destination.x1 == 640 &&
              bitmap->destination.y1 == 480;
  }
  EXPECT_TRUE(covered);
  EXPECT_EQ(player->controlMode, Perso::kModeCutscene);
  s.setInputMask(SyntheticGame::kForwardInput);
  s.step(1.0f);
  EXPECT_EQ(player->controlMode, Perso::kModeControlFile);
  EXPECT_EQ(s.characters.globals.worldShown, 1);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

}  // namespace
}  // namespace zalvern::game
