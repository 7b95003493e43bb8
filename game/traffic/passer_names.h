#pragma once
// The static name lists of the crowds: the skin names of the two passer
// classes, the sliders and the motorbikes (an area's skin masks select
// entries of them), and the first names the spawned passers take in turn.

#include <span>
#include <string>
#include <vector>

namespace zalvern::game {

std::vector<std::string> const& passerSkinNames(int passerClass);  // class 1 or 2
std::vector<std::string> const& sliderSkinNames();
std::vector<std::string> const& motoSkinNames();

// The first names of a passer class (1 or 2).
std::span<char const* const> passerFirstNames(int passerClass);

}  // namespace zalvern::game
