#!/usr/bin/env bash
# Runs a command on the display of $DISPLAY with a window manager (openbox) managing its windows,
# as on a desktop: the window manager is started first and the command runs once it has taken the
# screen (the root window names it as the supporting window manager); it is stopped afterwards.
# The command's exit status is this script's.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  echo "with_window_manager.sh: no DISPLAY" >&2
  exit 2
fi
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
# A configuration of its own, so that no user's or system's openbox settings change what tests see.
mkdir -p "$config/openbox"
cat >"$config/openbox/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
EOF
XDG_CONFIG_HOME="$config" openbox --config-file "$config/openbox/rc.xml" >"$config/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 1 200); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "with_window_manager.sh: openbox did not start:" >&2
    cat "$config/openbox.log" >&2
    exit 2
  fi
  sleep 0.05
done
# The toolkit keeps some settings of its own (the file chooser's size and sidebar) in the desktop
# session's settings store; a desktop has one, this display no session bus to reach it, so they are
# kept in memory rather than each change warning that it could not be written.
GSETTINGS_BACKEND=memory "$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
