// The engine's own option labels in English and French.

#include "game/ui/options_screen.h"

#include <array>
#include <utility>

#include "game/ui/option_items.h"

namespace zalvern::game {
namespace {

// The English and French engine labels (French in UTF-8).
// clang-format off
constexpr std::array<std::pair<char const*, char const*>, kEngineLabelCount> kEngineLabelTable{{
    {"Texture Filtering", "Filtrage des textures"}, {"Bilinear", "Bilin\xC3\xA9" "aire"},
    {"Nearest", "Au plus proche"}, {"Supersampling", "Sur\xC3\xA9" "chantillonnage"}, {"2x", "2x"}, {"4x", "4x"},
    {"Interface Enhancement", "Am\xC3\xA9liorations interface"},
    {"Font Scaling", "Mise \xC3\xA0 l'\xC3\xA9" "chelle des polices"},
    {"Vector Rune Font", "Police runique vectorielle"}, {"Right Stick Aiming", "Vis\xC3\xA9" "e au stick droit"},
    {"Widescreen", "\xC3\x89" "cran large"}, {"Enhanced Lighting", "\xC3\x89" "clairage am\xC3\xA9lior\xC3\xA9"},
    {"Ambient Occlusion", "Occlusion ambiante"}, {"Smooth Light Transitions", "Transitions de lumi\xC3\xA8re douces"},
    {"Film Grain", "Grain de pellicule"}, {"Crowd Detail", "D\xC3\xA9tail de la foule"}, {"Original", "Original"},
    {"Max", "Max"}, {"Loading Logo", "Logo de chargement"}, {"Joypad Enhancement", "Am\xC3\xA9liorations manette"},
    {"Left Stick Sensitivity", "Sensibilit\xC3\xA9 stick gauche"},
    {"Right Stick Sensitivity", "Sensibilit\xC3\xA9 stick droit"}, {"Subtitles", "Sous-titres"},
    {"Video Enhancement", "Am\xC3\xA9liorations vid\xC3\xA9o"}, {"MSAA", "MSAA"}, {"8x", "8x"},
    {"Frame Rate", "Fr\xC3\xA9quence d'images"}, {"30 fps", "30 fps"}, {"60 fps", "60 fps"},
}};
// clang-format on

}  // namespace

// Starts from an empty string, so null text gives an empty result.
std::string utf8ToLatin1(char const* text) {
  std::string out;
  appendLatin1(text, out);
  return out;
}

// Adds to what out already holds; a caller that wants the label alone must clear it first.
void appendLatin1(char const* text, std::string& out) {
  if (text == nullptr) return;
  for (char const* p = text; *p != 0; ++p) {
    unsigned char const c = static_cast<unsigned char>(*p);
    // Lead bytes C2 and C3 cover the code points 80 to FF, the part of Latin-1 above ASCII. For C3
    // A9, C3 shifted left by six is 30C0; adding the low six bits, 29, and keeping one byte gives
    // E9. The test on the next byte keeps the loop from stepping over the terminator.
    if ((c == 0xC2 || c == 0xC3) && p[1] != 0) {
      out.push_back(static_cast<char>(((c << 6) | (static_cast<unsigned char>(p[1]) & 0x3F)) & 0xFF));
      ++p;
    } else {
      // ASCII passes through unchanged, and so does a byte of a longer sequence.
      out.push_back(static_cast<char>(c));
    }
  }
}

std::string optionLabel(int n, bool french) {
  std::string out;
  optionLabel(n, french, out);
  return out;
}

// Clearing comes first, so a number outside the table leaves an empty label instead of the
// previous one.
void optionLabel(int n, bool french, std::string& out) {
  out.clear();
  if (n < 0 || n >= kEngineLabelCount) return;
  auto const& [english, frenchText] = kEngineLabelTable[static_cast<std::size_t>(n)];
  if (french) {
    appendLatin1(frenchText, out);
  } else {
    // The English labels are plain ASCII and need no conversion.
    out.assign(english);
  }
}

// The comparison is byte for byte in Latin-1, where E9 is the accented e; the same word in UTF-8
// would not match.
bool isFrenchMenuText(std::string_view text) { return text == std::string_view("Vid\xE9o"); }

}  // namespace zalvern::game
