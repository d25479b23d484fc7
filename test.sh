#!/usr/bin/env bash
# Installs what is missing, builds the test build (with sanitizers) and runs every test, then
# runs every fuzz target for a short time (scripts/fuzz) when clang is present.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVRA_TESTS=ON -DKOVRA_SANITIZE=ON >/dev/null
cmake --build build/test
(cd build/test && ctest --output-on-failure -j "$(nproc)")
if command -v clang++ >/dev/null 2>&1; then
  scripts/fuzz
else
  echo "test.sh: clang++ is missing, the fuzz targets were not run"
fi
