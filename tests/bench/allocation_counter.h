#pragma once
// Counts the heap allocations of a benchmark program: replaces the global
// operator new of the one program that includes it (include it from one
// source file only) and keeps a count that the benchmarks read before and
// after their loop.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace zalvern::bench {
inline std::atomic<uint64_t> allocations{0};
}  // namespace zalvern::bench

void* operator new(std::size_t size) {
  zalvern::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too (std::stable_sort's buffer comes from them), so that
// no block crosses between this pair and the runtime's own.
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  zalvern::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, std::nothrow_t const&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
