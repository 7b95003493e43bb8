#pragma once
// A synthetic move graph in memory for the walker's allocation check and
// benchmark: one start group whose input-driven entry move offers half the
// moves as children; each child plays through and fades back to the entry
// move through a transition of its own.

#include <bit>
#include <cstdint>

#include "formats/ctl_file.h"
#include "tests/support/pose_fixture.h"
#include "tests/support/record_store.h"

namespace zalvern::testing {

inline formats::CtlFile syntheticMoveGraph(int moveCount, std::vector<uint32_t> const& trackIds) {
  auto store = std::make_shared<RecordStore>();
  formats::CtlFile file;
  file.storage = store;
  file.banks.push_back(turningBank(12, trackIds, 0.0));
  file.banks.push_back(turningBank(6, trackIds, 20.0));
  formats::CtlFile::Group group;
  group.flags = 1;
  std::vector<formats::CtlFile::Move> moves;
  std::vector<uint32_t> entryChildren;
  formats::CtlFile::Move entry;
  entry.flags = 0x20 | 0x400;
  entry.bankIndex = 0;
  moves.push_back(entry);
  for (int i = 1; i < moveCount; ++i) {
    formats::CtlFile::Move move;
    if (i % 2 == 1) {
      move.flags = 0x1;
      move.word1 = 1u << ((i / 2) % 14);
      move.bankIndex = 1;
      move.link = {0, i + 1 < moveCount ? i + 1 : 0};
      entryChildren.push_back(static_cast<uint32_t>(i));
    } else {
      move.flags = 0x8000;
      move.shorts[1] = 3;  // blend frames
      move.words3to6[3] = std::bit_cast<uint32_t>(1.0f);
      move.link = {0, 0};
    }
    moves.push_back(move);
  }
  moves[0].children = store->keep(std::move(entryChildren));
  group.moves = store->keep(std::move(moves));
  file.groups.push_back(group);
  return file;
}

}  // namespace zalvern::testing
