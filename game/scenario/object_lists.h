#pragma once
// The four Tag object lists: lists 0 to 2 live in the scenario state, list 3
// is the world's own. An entry of -1 ends a list.

#include <array>
#include <cstdint>
#include <functional>

#include "formats/scenario_state.h"

namespace zalvern::game {

// The lists' sizes and the world's own list (list 3) of one game. Lists 0
// to 2 live in the scenario state.
struct ObjectListsPlay {
  static constexpr int kListCount = 4;
  static constexpr int kOwnListSize = 16;
  std::array<int16_t, kListCount> capacity_{};
  std::array<int16_t, kListCount> count_{};
  std::array<int16_t, kOwnListSize> own_ = [] {
    std::array<int16_t, kOwnListSize> empty{};
    empty.fill(-1);
    return empty;
  }();
};

class ObjectLists : private ObjectListsPlay {
 public:
  static constexpr int kListCount = ObjectListsPlay::kListCount;
  static constexpr int kOwnListSize = ObjectListsPlay::kOwnListSize;

  // The first values of an object's IAM\OBJECT record: a value, the type,
  // the flags, then the kind and the two amounts that taking the object adds
  // to the character's statistics (the second for weapons).
  struct Header {
    std::array<int16_t, 7> values{};
    int16_t type() const { return values[1]; }
    int16_t flags() const { return values[2]; }
    int16_t kind() const { return values[3]; }
    int16_t amount() const { return values[4]; }
    int16_t weaponAmount() const { return values[5]; }
    bool removable() const { return (flags() & 0x02) != 0; }
  };

  explicit ObjectLists(formats::ScenarioState& state);

  static bool validList(int n) { return n >= 0 && n < kListCount; }

  int at(int n, int i) const;
  int indexOf(int n, int id) const;
  bool pushFront(int n, int id);
  bool remove(int n, int id);
  void removeAt(int n, int position);
  void removeAll(int n, int id);
  void resetList(int n, int capacity);
  // Every entry -1, count 0.
  void clear(int n);
  // The sizes and the own list as a fresh world has them.
  void resetForNewGame() { static_cast<ObjectListsPlay&>(*this) = {}; }
  bool admit(int n, Header const& header);

  int16_t capacity(int n) const { return validList(n) ? capacity_[static_cast<size_t>(n)] : 0; }
  int16_t count(int n) const { return validList(n) ? count_[static_cast<size_t>(n)] : 0; }
  Header const* header(int id) const { return objectHeader ? objectHeader(id) : nullptr; }

  std::function<Header const*(int id)> objectHeader;
  std::function<void(Header const&)> applyObject;

 private:
  void set(int n, int i, int id);
  bool holdsType(int n, int type) const;

  // Kept: the scenario state the lists 0 to 2 live in, and the hooks.
  formats::ScenarioState* state_;
};

}  // namespace zalvern::game
