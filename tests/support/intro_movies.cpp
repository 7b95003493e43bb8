/*
 * Generates two test clips with ffmpeg in a scratch folder, then writes them with a one-colour
 * title image into the game folder. The short clip is encoded once and stored under two names.
 */
#include "tests/support/intro_movies.h"

#include "tests/support/bmp_writer.h"
#include "tests/support/ffmpeg_tool.h"

namespace zalvern::testing {

bool writeIntroMovies(TempFolder const& game) {
  // The clips are made apart, so that the game folder holds only its files.
  TempFolder const workshop;
  ClipSpec spec;
  spec.video = "testsrc=size=32x32:rate=25";
  // At 25 frames a second this is a minute of video; the 10 frames of the short clip last 0.4
  // seconds.
  spec.frames = 1500;
  std::vector<uint8_t> const longClip = ffmpegMake(workshop.path(), clipArgs(spec), "long.mpg");
  spec.frames = 10;
  std::vector<uint8_t> const shortClip = ffmpegMake(workshop.path(), clipArgs(spec), "short.mpg");
  // Both clips are checked before the first write, so a failure leaves the game folder as it was.
  if (longClip.empty() || shortClip.empty()) return false;
  game.write("FLIS/KORVA.mpg", longClip);
  game.write("FLIS/BRENTIX.mpg", shortClip);
  game.write("FLIS/GAME.mpg", shortClip);
  BmpFixture title;
  title.width = 64;
  title.height = 48;
  // The pixel count must match the width and height set above.
  title.storedPixels.assign(64 * 48, kTitleImageColour);
  game.write("IMAGES/zalvern.BMP", writeBmp(title).data());
  return true;
}

}  // namespace zalvern::testing
