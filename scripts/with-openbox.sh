#!/usr/bin/env bash
# Runs a command on the current X display with the openbox window manager running beside it
# (for tests of what a window manager does to the program's windows). Use inside
# scripts/with-xvfb.sh: scripts/with-xvfb.sh scripts/with-openbox.sh <command...>
set -u
openbox --config-file /dev/null > /dev/null 2>&1 &
wm=$!
# A running window manager names its own check window on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
