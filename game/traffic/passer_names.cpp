/*
 * Hands out fixed lists chosen by passer class, where 2 selects the second list and other values
 * the first. The area load passes the skin lists to loadSkins, which matches each position with a
 * mask bit, and walks the first names with one counter per class.
 */
#include "game/traffic/passer_names.h"

#include <array>

namespace zalvern::game {

namespace {

// The order is part of the data: bit i selects entry i, so mask 0x5 picks PSH_FN and KSH_FN. New
// names belong at the end.
std::vector<std::string> const kClass1Skins{"PSH_FN", "CMH_FN", "KSH_FN", "PVH_FN", "AMH_FN", "CEM_FN",
                                            "KHO_FN", "TEH_FN", "YES_FN", "PSH1_FN", "KSH1_FN", "PVH1_FN"};
std::vector<std::string> const kClass2Skins{"FSH_FN", "CWH_FN", "KWH_FN",  "VFH_FN", "AN1_FN",
                                            "KIL2_FN", "FSH1_FN", "KWH1_FN", "VFH1_FN"};
// Entry 0 is the player's slider, entry 1 the traffic sliders.
std::vector<std::string> const kSliderSkins{"sli_fn", "sli_fn"};
std::vector<std::string> const kMotoSkins{"moto"};

// Invented first names of the project's own.
constexpr std::array<char const*, 31> kClass1Names{
    "Aldric", "Borin",  "Cadell", "Dorran", "Edvin",  "Falk",   "Garen",  "Hollis", "Ivor",   "Jorund", "Kestrel",
    "Lorcan", "Marek",  "Nolan",  "Osric",  "Perrin", "Quill",  "Roderic", "Soren", "Tamsin", "Ulric",  "Varro",
    "Wendel", "Xander", "Yorick", "Zoltan", "Anselm", "Bastian", "Corwin", "Dario",  "Emeric"};
// Keep the size equal to the number of names; spare entries would be null pointers.
constexpr std::array<char const*, 30> kClass2Names{
    "Adela",  "Brisa",  "Calla",  "Delphine", "Elowen", "Fenna",  "Giselle", "Halla",  "Isolde", "Jessa",
    "Katrin", "Liora",  "Mirela", "Nadine",   "Orla",   "Perla",  "Quenna",  "Rosalind", "Selka", "Talia",
    "Una",    "Vesna",  "Wilma",  "Xenia",    "Yelena", "Zarah",  "Ambra",   "Brielle", "Corinna", "Dagny"};

}  // namespace

std::vector<std::string> const& passerSkinNames(int passerClass) {
  return passerClass == 2 ? kClass2Skins : kClass1Skins;
}

std::vector<std::string> const& sliderSkinNames() { return kSliderSkins; }
std::vector<std::string> const& motoSkinNames() { return kMotoSkins; }

// The arrays are static, so Passer::name can keep the bare pointers.
std::span<char const* const> passerFirstNames(int passerClass) {
  if (passerClass == 2) return kClass2Names;
  return kClass1Names;
}

}  // namespace zalvern::game
