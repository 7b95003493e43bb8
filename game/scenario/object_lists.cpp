/*
 * Keeps numbered lists of 16-bit object ids, packed from the front with -1 in free entries. Lists
 * 0 to 2 are stored in the scenario state and list 3 in this object; at and set hide that
 * difference from the other methods. The counts are kept apart from the entries, so resetList has
 * to recount after the stored entries change by another route.
 */
#include "game/scenario/object_lists.h"

#include <algorithm>

namespace zalvern::game {

namespace {
// Entries of lists 0 to 2 in the scenario state.
constexpr std::array<int, 3> kStateListSizes = {18, 256, 9};
}  // namespace

ObjectLists::ObjectLists(formats::ScenarioState& state) : state_(&state) {}

int ObjectLists::at(int n, int i) const {
  if (!validList(n) || i < 0) return -1;
  if (n == 3) return i < kOwnListSize ? own_[static_cast<size_t>(i)] : -1;
  int const entry = state_->objectListEntry(n, static_cast<size_t>(i));
  // The cast restores the sign: a stored 0xFFFF reads as -1, a free entry.
  return entry < 0 ? -1 : static_cast<int16_t>(entry);
}

void ObjectLists::set(int n, int i, int id) {
  if (!validList(n) || i < 0) return;
  if (n == 3) {
    if (i < kOwnListSize) own_[static_cast<size_t>(i)] = static_cast<int16_t>(id);
    return;
  }
  state_->setObjectListEntry(n, static_cast<size_t>(i), id);
}

int ObjectLists::indexOf(int n, int id) const {
  for (int i = 0; i < count(n); ++i)
    if (at(n, i) == id) return i;
  return -1;
}

bool ObjectLists::pushFront(int n, int id) {
  if (!validList(n) || count(n) >= capacity(n)) return false;
  // Runs from the back so that each id is copied before it is overwritten: 5, 6 becomes 9, 5, 6
  // when 9 is added.
  for (int i = capacity(n) - 1; i >= 1; --i) set(n, i, at(n, i - 1));
  set(n, 0, id);
  ++count_[static_cast<size_t>(n)];
  return true;
}

bool ObjectLists::remove(int n, int id) {
  int const position = indexOf(n, id);
  if (position < 0) return false;
  removeAt(n, position);
  return true;
}

void ObjectLists::removeAt(int n, int position) {
  if (!validList(n) || position < 0 || position >= count(n)) return;
  int const last = capacity(n) - 1;
  for (int i = position; i < last; ++i) set(n, i, at(n, i + 1));
  set(n, last, -1);
  --count_[static_cast<size_t>(n)];
}

void ObjectLists::removeAll(int n, int id) {
  if (id != -1) {
    // Repeats because an id may be in the list more than once.
    while (remove(n, id)) {
    }
    return;
  }
  int i = 0;
  while (i < count(n)) {
    Header const* h = header(at(n, i));
    // After a removal the next id has moved into position i, so i stays.
    if (h != nullptr && h->removable()) removeAt(n, i);
    else ++i;
  }
}

void ObjectLists::resetList(int n, int capacity) {
  if (!validList(n)) return;
  int limit = std::clamp(capacity, 0, 0x7FFF);
  capacity_[static_cast<size_t>(n)] = static_cast<int16_t>(limit);
  if (n == 3) limit = std::min(limit, kOwnListSize);
  int counted = 0;
  while (counted < limit && at(n, counted) != -1) ++counted;
  count_[static_cast<size_t>(n)] = static_cast<int16_t>(counted);
}

void ObjectLists::clear(int n) {
  if (!validList(n)) return;
  // Wipes the whole storage, not just the capacity, so a later resetList with a larger capacity
  // counts no old ids.
  int const size = n == 3 ? kOwnListSize : kStateListSizes[static_cast<size_t>(n)];
  for (int i = 0; i < size; ++i) set(n, i, -1);
  count_[static_cast<size_t>(n)] = 0;
}

bool ObjectLists::holdsType(int n, int type) const {
  for (int i = 0; i < count(n); ++i) {
    Header const* h = header(at(n, i));
    if (h != nullptr && h->type() == type) return true;
  }
  return false;
}

// True means the object belongs in the list, but adding it is left to the caller; false means it
// was handed to applyObject instead.
bool ObjectLists::admit(int n, Header const& header) {
  auto apply = [&](Header const& h) {
    if (applyObject) applyObject(h);
  };
  int const type = header.type();
  if (type == 12 || type == 13) {
    apply(header);
    return false;
  }
  if (type >= 2 && type <= 6) {
    if (holdsType(n, type)) {
      apply(header);
      return false;
    }
    // The weapon takes its supplies: they go to the character and leave the list.
    int i = 0;
    while (i < count(n)) {
      Header const* h = this->header(at(n, i));
      if (h != nullptr && h->type() == type + 5) {
        apply(*h);
        removeAt(n, i);
      } else {
        ++i;
      }
    }
    return true;
  }
  // Supplies of type 8 are used at once if weapon type 3 is held, otherwise they are kept until
  // that weapon comes.
  if (type >= 7 && type <= 11) {
    if (holdsType(n, type - 5)) {
      apply(header);
      return false;
    }
    return true;
  }
  return true;
}

}  // namespace zalvern::game
