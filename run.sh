#!/usr/bin/env bash
# Installs what is missing, builds an optimised kovra and starts it: the server, headless, on its
# first-run defaults (or its settings file), with its message log on standard output, until Ctrl-C.
# The arguments go to the program as they were given: the program stays in the folder the command
# was started in, so a relative settings path names the file it names there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build/release" --target kovra
exec "$here/build/release/kovra" "$@"
