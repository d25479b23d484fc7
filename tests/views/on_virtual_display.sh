#!/usr/bin/env bash
# Runs a command on a virtual display of its own (Xvfb) of the given size, then stops the display.
# Xvfb picks a free display number itself and says which once it is ready, so several runs side
# by side never reach for one display. The command's exit status is this script's.
#   on_virtual_display.sh 1024x700 command [arguments]
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: on_virtual_display.sh WIDTHxHEIGHT command [arguments]" >&2
  exit 2
fi
size=$1
shift
dir=$(mktemp -d)
# -noreset: the display stays as it is when its last client goes, as a desktop's does (a server
# that resets then refuses the window manager connecting just after the first look at the screen).
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
for _ in $(seq 1 600); do
  if grep -q '^[0-9]' "$dir/display" 2>/dev/null; then break; fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "on_virtual_display.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 2
  fi
  sleep 0.05
done
number=$(head -n 1 "$dir/display")
if [ -z "$number" ]; then
  echo "on_virtual_display.sh: Xvfb named no display" >&2
  exit 2
fi
DISPLAY=":$number" "$@"
