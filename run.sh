#!/usr/bin/env bash
# Installs what is missing, builds an optimised kovra and starts it: the server, headless, on its
# first-run defaults (or its settings file), with its message log on standard output, until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target kovra
exec build/release/kovra "$@"
