#pragma once
// Where the scene runtime gets its loaded, shared, read-only records: areas
// and scenes from the record archives, scene scripts, and 3DO models (decors,
// misc meshes, carried objects, characters). Each interface has one
// implementation over GameFiles; tests hand in their own.

#include <memory>
#include <string>
#include <vector>

#include "formats/game_files.h"
#include "formats/iam_archive.h"
#include "formats/result.h"
#include "formats/scene_records.h"
#include "formats/scx.h"
#include "formats/three_do_model.h"

namespace zalvern::game {

using ModelPtr = std::shared_ptr<formats::ThreeDoModel const>;

class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual Result<std::shared_ptr<formats::Area const>> loadArea(int id) {
    return Failure{"Scene slots: area " + std::to_string(id) + " not in IAM\\AREA"};
  }
  virtual Result<std::shared_ptr<formats::Scene const>> loadScene(int id) {
    return Failure{"Scene slots: scene " + std::to_string(id) + " not in IAM\\SCENE"};
  }
};

class ScxSource {
 public:
  virtual ~ScxSource() = default;
  virtual Result<std::shared_ptr<formats::Scx const>> load(std::string const& name) {
    return Failure{name + ": no scene-script source"};
  }
};

// The model sources share one shape: a name (with its extension) in, a
// shared model out.
class ModelSource {
 public:
  virtual ~ModelSource() = default;
  virtual Result<ModelPtr> load(std::string const& name) { return Failure{name + ": no model source"}; }
};

class DecorSource : public ModelSource {};
class MiscMeshSource : public ModelSource {};
class ObjectModelSource : public ModelSource {};
class PersoModelSource : public ModelSource {};

// The IAM/AREA and IAM/SCENE archives, read and indexed once; every load
// parses its entry again into a new record.
class GameSceneSource : public SceneSource {
 public:
  explicit GameSceneSource(GameFiles const& files) : files_(files) {}
  Result<std::shared_ptr<formats::Area const>> loadArea(int id) override;
  Result<std::shared_ptr<formats::Scene const>> loadScene(int id) override;

 private:
  struct Archive {
    formats::IamArchive archive;
    bool loaded = false;
  };
  Result<std::span<uint8_t const>> entry(Archive& cache, char const* path, char const* what, char const* where,
                                         int id);

  GameFiles const& files_;
  Archive areas_;
  Archive scenes_;
};

// Scene scripts, kept for the life of the source.
class GameScxSource : public ScxSource {
 public:
  explicit GameScxSource(GameFiles const& files) : files_(files) {}
  Result<std::shared_ptr<formats::Scx const>> load(std::string const& name) override;

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<formats::Scx const> script;
  };
  GameFiles const& files_;
  std::vector<Entry> cache_;
};

// Models by lower-cased name; never keeps a model alive, but shares it while
// someone holds it.
class ModelCache {
 public:
  ModelPtr find(std::string const& key) const;
  void add(std::string key, ModelPtr const& model);
  // Removes the entries whose model is gone; answers how many.
  int purgeExpired();
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string key;
    std::weak_ptr<formats::ThreeDoModel const> model;
  };
  std::vector<Entry> entries_;
};

// Reads folder + name, parses it and names the model's source.
class GameModelLoader {
 public:
  GameModelLoader(GameFiles const& files, std::string folder, std::string sourceFolder)
      : files_(files), folder_(std::move(folder)), sourceFolder_(std::move(sourceFolder)) {}
  Result<ModelPtr> load(std::string const& name);
  ModelCache const& cache() const { return cache_; }

 private:
  GameFiles const& files_;
  std::string folder_;
  std::string sourceFolder_;
  ModelCache cache_;
};

class GameDecorSource : public DecorSource {
 public:
  explicit GameDecorSource(GameFiles const& files) : loader_(files, "MESHES/DECORS/", "DECORS/") {}
  Result<ModelPtr> load(std::string const& name) override { return loader_.load(name); }
  ModelCache const& cache() const { return loader_.cache(); }

 private:
  GameModelLoader loader_;
};

class GameMiscMeshSource : public MiscMeshSource {
 public:
  explicit GameMiscMeshSource(GameFiles const& files) : loader_(files, "MESHES/MISC/", "MISC/") {}
  Result<ModelPtr> load(std::string const& name) override { return loader_.load(name); }
  ModelCache const& cache() const { return loader_.cache(); }

 private:
  GameModelLoader loader_;
};

class GameObjectModelSource : public ObjectModelSource {
 public:
  explicit GameObjectModelSource(GameFiles const& files) : loader_(files, "MESHES/OBJETS/", "OBJETS/") {}
  Result<ModelPtr> load(std::string const& name) override { return loader_.load(name); }
  ModelCache const& cache() const { return loader_.cache(); }

 private:
  GameModelLoader loader_;
};

class GamePersoModelSource : public PersoModelSource {
 public:
  explicit GamePersoModelSource(GameFiles const& files) : loader_(files, "MESHES/PERSOS/", "PERSOS/") {}
  Result<ModelPtr> load(std::string const& name) override { return loader_.load(name); }
  ModelCache const& cache() const { return loader_.cache(); }

 private:
  GameModelLoader loader_;
};

// The name with A-Z lowered, byte by byte (the names are ASCII).
std::string lowerCaseKey(std::string const& name);

}  // namespace zalvern::game
