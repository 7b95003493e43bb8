/*
 * Reads game files, parses them and hands the records out as shared pointers to const, with a
 * different lifetime for each kind. Archives stay in memory while the area or scene inside is
 * parsed on each call, scripts stay with their source, and models are tracked weakly. A file that
 * fails to read or parse is not cached, so the next call tries it again.
 */
#include "game/scene/scene_sources.h"

#include <utility>

namespace zalvern::game {

std::string lowerCaseKey(std::string const& name) {
  std::string key = name;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// The span owns no bytes, so loadArea and loadScene parse it at once and keep only the parsed
// record.
Result<std::span<uint8_t const>> GameSceneSource::entry(Archive& cache, char const* path, char const* what,
                                                        char const* where, int id) {
  if (!cache.loaded) {
    auto bytes = files_.read(path);
    if (!bytes.ok()) return failureOf(bytes);
    auto parsed = formats::parseIamArchive(std::move(bytes).value());
    if (!parsed.ok()) return Failure{std::string(path) + ": " + parsed.error()};
    cache.archive = std::move(parsed).value();
    cache.loaded = true;
  }
  // With 3 entries, ids 0 to 2 pass while -1 and 3 fail; the sign is tested before the cast, which
  // would turn -1 into a huge index.
  if (id < 0 || static_cast<std::size_t>(id) >= cache.archive.entries.size()) {
    return Failure{std::string("Scene slots: ") + what + " " + std::to_string(id) + " not in " + where};
  }
  return cache.archive.entry(static_cast<std::size_t>(id));
}

Result<std::shared_ptr<formats::Area const>> GameSceneSource::loadArea(int id) {
  auto bytes = entry(areas_, "IAM/AREA", "area", "IAM\\AREA", id);
  if (!bytes.ok()) return failureOf(bytes);
  auto area = formats::parseArea(bytes.value());
  if (!area.ok()) return Failure{"IAM/AREA: " + area.error()};
  return std::make_shared<formats::Area const>(std::move(area).value());
}

Result<std::shared_ptr<formats::Scene const>> GameSceneSource::loadScene(int id) {
  auto bytes = entry(scenes_, "IAM/SCENE", "scene", "IAM\\SCENE", id);
  if (!bytes.ok()) return failureOf(bytes);
  auto scene = formats::parseScene(bytes.value());
  if (!scene.ok()) return Failure{"IAM/SCENE: " + scene.error()};
  return std::make_shared<formats::Scene const>(std::move(scene).value());
}

Result<std::shared_ptr<formats::Scx const>> GameScxSource::load(std::string const& name) {
  std::string key = lowerCaseKey(name);
  for (Entry const& entry : cache_) {
    if (entry.key == key) return entry.script;
  }
  // Only the key is lowered, not the path: "A.SCX" and "a.scx" share one entry, read under
  // whichever spelling came first.
  auto bytes = files_.read("SCPTDATA/" + name);
  if (!bytes.ok()) return failureOf(bytes);
  auto parsed = formats::parseScx(bytes.value());
  if (!parsed.ok()) return Failure{name + ": " + parsed.error()};
  auto script = std::make_shared<formats::Scx const>(std::move(parsed).value());
  cache_.push_back({std::move(key), script});
  return script;
}

ModelPtr ModelCache::find(std::string const& key) const {
  for (Entry const& entry : entries_) {
    if (entry.key != key) continue;
    // An expired entry does not end the search, since a later one with the same key may hold the
    // model loaded again; lock() keeps the model alive for the caller.
    if (ModelPtr model = entry.model.lock()) return model;
  }
  return nullptr;
}

void ModelCache::add(std::string key, ModelPtr const& model) { entries_.push_back({std::move(key), model}); }

int ModelCache::purgeExpired() {
  std::size_t const before = entries_.size();
  std::erase_if(entries_, [](Entry const& entry) { return entry.model.expired(); });
  return static_cast<int>(before - entries_.size());
}

Result<ModelPtr> GameModelLoader::load(std::string const& name) {
  std::string key = lowerCaseKey(name);
  // Without this, each reload of a released model would leave one more dead entry to search
  // through.
  cache_.purgeExpired();
  if (ModelPtr shared = cache_.find(key)) return shared;
  auto bytes = files_.read(folder_ + name);
  if (!bytes.ok()) return failureOf(bytes);
  auto parsed = formats::parseThreeDoModel(bytes.value());
  if (!parsed.ok()) return Failure{name + ": " + parsed.error()};
  auto model = std::make_shared<formats::ThreeDoModel>(std::move(parsed).value());
  // The path is set while the pointer still allows changes; ModelPtr points to const.
  model->path = sourceFolder_ + name;
  ModelPtr shared = std::move(model);
  cache_.add(std::move(key), shared);
  return shared;
}

}  // namespace zalvern::game
