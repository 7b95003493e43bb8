#pragma once
// A synthetic move graph in memory for the walker's allocation check and
// benchmark: one start group whose input-driven entry move offers half the
// moves as children; each child plays through and fades back to the entry
// move through a transition of its own.

#include <bit>
#include <cstdint>

#include "formats/ctl_file.h"
#include "tests/support/pose_fixture.h"

namespace zalvern::testing {

inline formats::CtlFile syntheticMoveGraph(int moveCount, std::vector<uint32_t> const& trackIds) {
  formats::CtlFile file;
  file.banks.push_back(turningBank(12, trackIds, 0.0));
  file.banks.push_back(turningBank(6, trackIds, 20.0));
  formats::CtlFile::Group group;
  group.flags = 1;
  formats::CtlFile::Move entry;
  entry.flags = 0x20 | 0x400;
  entry.bankIndex = 0;
  group.moves.push_back(entry);
  for (int i = 1; i < moveCount; ++i) {
    formats::CtlFile::Move move;
    if (i % 2 == 1) {
      move.flags = 0x1;
      move.word1 = 1u << ((i / 2) % 14);
      move.bankIndex = 1;
      move.link = {0, i + 1 < moveCount ? i + 1 : 0};
      group.moves[0].children.push_back(static_cast<uint32_t>(i));
    } else {
      move.flags = 0x8000;
      move.shorts[1] = 3;  // blend frames
      move.words3to6[3] = std::bit_cast<uint32_t>(1.0f);
      move.link = {0, 0};
    }
    group.moves.push_back(move);
  }
  file.groups.push_back(std::move(group));
  return file;
}

}  // namespace zalvern::testing
