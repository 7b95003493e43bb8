// Loads a crowd and traffic area from an arbitrary trajectory file: the
// graph's cross-references, the skins, the spawning along the paths and 30
// traffic steps.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/characters/collision_entries.h"
#include "game/traffic/passer_system.h"

namespace {

using namespace zalvern;

// Two root nodes, the larger second, with two feet below it.
std::shared_ptr<formats::ThreeDoModel const> skinModel() {
  // The triangle counts are 1 to 4 in node order, which is what makes lod0 larger than lod1.
  auto model = std::make_shared<formats::ThreeDoModel>();
  char const* names[] = {"lod1", "lod0", "Piedg", "Piedd"};
  int const parents[] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    formats::ThreeDoModel::Node node;
    node.name = names[i];
    node.parent = parents[i];
    node.triangleCount = static_cast<uint32_t>(i + 1);
    model->nodes.push_back(node);
  }
  // Child and sibling are node indices and must agree with the parents above: 1 leads down to 2, 2
  // across to 3, and root 0 across to root 1.
  model->nodes[1].child = 2;
  model->nodes[2].sibling = 3;
  model->nodes[0].sibling = 1;
  return model;
}

// Answers every name with the same shared model, so a skin never fails to load.
struct Models : game::PersoModelSource {
  Result<game::ModelPtr> load(std::string const&) override { return model; }
  game::ModelPtr model = skinModel();
};

// Classes 1 and 2, each with a walk (kind 9) that has a bank.
std::shared_ptr<formats::AniFile const> animations() {
  // Five translation keys match the five frames given to makeAnimBank, each with 4 on the third
  // axis.
  formats::AnimTrackKeys track;
  track.id = 1;
  track.translations.assign(5, {0.0f, 0.0f, 4.0f});
  auto bank = std::make_shared<formats::AnimBank const>(formats::makeAnimBank(5, {track}));
  auto file = std::make_shared<formats::AniFile>();
  for (uint32_t id = 1; id <= 2; ++id) {
    formats::AniClass cls;
    cls.id = id;
    formats::AniAnimation walk;
    walk.kind = 9;
    walk.id = 1;
    walk.hasBank = true;
    walk.bank = bank;
    cls.animations.push_back(walk);
    file->classes.push_back(cls);
  }
  return file;
}

// A game folder of this process, removed at exit.
struct Folder {
  // The process id in the name keeps fuzz processes running side by side out of each other's file.
  Folder() : path(std::filesystem::temp_directory_path() / ("passer_area_fuzz_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path / "TRAJECTOIRES");
  }
  ~Folder() {
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

std::filesystem::path const& folder() {
  // Made on the first call and destroyed at exit, which is when the folder goes.
  static Folder const instance;
  return instance.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  {
    // The inner block closes the stream, so the whole input is on disk before loadPaths opens it.
    std::ofstream out(folder() / "TRAJECTOIRES" / "F.OPT", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
  }
  static GameFiles const files{folder()};
  static Models models;
  static std::shared_ptr<formats::AniFile const> const ani = animations();
  // Bodies and passers are new for each input, while the files, models and animations above are
  // reused because building them again would only cost time.
  game::CollisionEntries bodies{300, 8};
  game::PasserSystem passers{files, models, bodies};
  passers.animations = ani;
  int draws = 0;
  // A counter in place of random numbers makes an input replay the same way; it ignores the bound
  // it is given.
  passers.randomOverride = [&draws](int) { return draws++; };
  formats::Area area;
  area.pedestrianSkins = {0xFFFFFFFFu, 0xFFFFFFFFu};
  area.vehicleSkins = {0xFFFF, 0xFFFF};
  passers.loadPaths("F.OPT", 0, area);
  if (passers.graph && bodies.usedCount() > game::PasserSystem::kObjectCount) __builtin_trap();
  for (int step = 0; step < 30; ++step) passers.updateTraffic(1.0f);
  // Clearing must give back every collision entry taken while loading and stepping.
  passers.clear();
  if (bodies.usedCount() != 0) __builtin_trap();
  return 0;
}
