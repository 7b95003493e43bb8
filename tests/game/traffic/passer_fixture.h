#pragma once
// A PasserSystem over a synthetic outdoor area in a temporary game folder,
// with the real model source and collision entries, and a table of answers
// for the random draws.

#include <map>
#include <string>
#include <vector>

#include "game/characters/collision_entries.h"
#include "game/scene/scene_sources.h"
#include "game/traffic/passer_names.h"
#include "game/traffic/passer_system.h"
#include "tests/support/outdoor_fixture.h"
#include "tests/support/temp_folder.h"

namespace zalvern::game {

struct PasserFixture {
  PasserFixture() {
    passers.randomOverride = [this](int key) {
      ++draws[key];
      auto found = answers.find(key);
      return found != answers.end() ? found->second : 0;
    };
  }

  static std::vector<std::string> allSkinNames() {
    std::vector<std::string> names = passerSkinNames(1);
    for (std::string const& n : passerSkinNames(2)) names.push_back(n);
    names.push_back(sliderSkinNames()[0]);
    names.push_back(motoSkinNames()[0]);
    return names;
  }

  void write(formats::OptGraph const& graph = zalvern::testing::outdoorGraph(),
             std::vector<zalvern::testing::AniClassSpec> const& classes = zalvern::testing::outdoorAnimationClasses(),
             std::vector<std::string> const& skins = allSkinNames()) {
    zalvern::testing::writeOutdoorArea(folder, graph, classes, skins);
  }

  // Loads the animations and the paths as the scene graph does.
  void load(formats::Area const& area = zalvern::testing::outdoorArea()) {
    passers.loadAnimations(zalvern::testing::OutdoorFixture::kAnimationName);
    passers.loadPaths(zalvern::testing::OutdoorFixture::kGraphName, 0, area);
  }

  int placedPassers() const {
    int count = 0;
    for (PasserSystem::Passer const& p : passers.passers) {
      if (p.object >= 0 && (passers.objects[static_cast<std::size_t>(p.object)].flags & PasserSystem::kPlaced) != 0)
        ++count;
    }
    return count;
  }

  int vehicles() const {
    int count = 0;
    for (PasserSystem::Slot const& s : passers.slots) count += s.object >= 0 ? 1 : 0;
    return count;
  }

  std::vector<std::string> const& errors() const { return passers.errors.entries(); }

  zalvern::testing::TempFolder folder;
  GameFiles files{folder.path()};
  GamePersoModelSource models{files};
  CollisionEntries bodies{300, 8};
  PasserSystem passers{files, models, bodies};
  // The variant draws pick the first animation and the speed factor is 1.
  std::map<int, int> answers{{PasserSystem::kVariantKey, 0}, {PasserSystem::kSpeedFactorKey, 5}};
  std::map<int, int> draws;
};

}  // namespace zalvern::game
