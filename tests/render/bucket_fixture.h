#pragma once
// Comparing draw lists in tests: two bucket vectors are the same when their
// keys, vertices (bit for bit) and lights match, and the memory a list was
// drawn into is told by the addresses of its buckets' vertex arrays.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/raster_records.h"

namespace zalvern::render::testing {

static_assert(sizeof(DrawVertex) == 20 * 4, "a draw vertex has no padding to compare");

inline void expectSameBuckets(std::vector<DrawBucket> const& got, std::vector<DrawBucket> const& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t b = 0; b < got.size(); ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(got[b].key, want[b].key);
    ASSERT_EQ(got[b].vertices.size(), want[b].vertices.size());
    EXPECT_EQ(std::memcmp(got[b].vertices.data(), want[b].vertices.data(), got[b].vertices.size() * sizeof(DrawVertex)),
              0);
    ASSERT_EQ(got[b].lights.size(), want[b].lights.size());
    for (std::size_t i = 0; i < got[b].lights.size(); ++i) {
      EXPECT_EQ(got[b].lights[i].position, want[b].lights[i].position);
      EXPECT_EQ(got[b].lights[i].intensity, want[b].lights[i].intensity);
      EXPECT_EQ(got[b].lights[i].colour, want[b].lights[i].colour);
    }
  }
}

inline std::vector<DrawVertex const*> vertexArraysOf(std::vector<DrawBucket> const& buckets) {
  std::vector<DrawVertex const*> arrays;
  for (DrawBucket const& bucket : buckets) arrays.push_back(bucket.vertices.data());
  return arrays;
}

}  // namespace zalvern::render::testing
