#!/usr/bin/env bash
# Installs what is missing, builds the test build (with sanitizers) and runs every test, runs the
# tests of the threaded code under ThreadSanitizer, then runs every fuzz target for a short time
# (scripts/fuzz) when clang is present.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVRA_TESTS=ON -DKOVRA_SANITIZE=ON >/dev/null
cmake --build build/test
(cd build/test && ctest --output-on-failure -j "$(nproc)")
# The tests of the threaded code again, built with ThreadSanitizer in a folder of their own: a
# data race fails the run.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVRA_TESTS=ON -DKOVRA_TSAN=ON >/dev/null
cmake --build build/tsan --target kovra_thread_tests
(cd build/tsan && ctest --output-on-failure -j "$(nproc)")
if command -v clang++ >/dev/null 2>&1; then
  scripts/fuzz
else
  echo "test.sh: clang++ is missing, the fuzz targets were not run"
fi
