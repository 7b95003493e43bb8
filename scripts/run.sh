#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds new-zalvern (release) and runs it.
# Every argument goes to the program, for example: scripts/run.sh --game-dir ~/Zalvern
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(bash scripts/setup.sh | tail -n 1)
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZALVERN_TESTS=OFF \
      -DZALVERN_DEPS_PREFIX="$prefix" >/dev/null
cmake --build build-release -j "${ZALVERN_JOBS:-$(nproc)}" --target new-zalvern
exec ./build-release/new-zalvern "$@"
