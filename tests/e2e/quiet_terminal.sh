#!/usr/bin/env bash
# The real program's terminal stays quiet: OMDeskClient against the demo's simulators, driven
# through the window as a user would (the partner's sign-in page in the embedded browser, the
# sign-in, the front door's live view, its cloud playback, a download of the selection window,
# an alert's clip in the alert player), then closed the way the desktop does (SIGTERM). Its
# standard output and error together may hold only the lines the program means for a user:
# those matching a pattern of tests/e2e/quiet_terminal.allowed (one extended regular expression
# a line; # starts a comment). Diagnostics belong in the log files. A start without a display
# must still say why it ends.
#
#   tests/e2e/quiet_terminal.sh <build dir>     (needs an X server: run under with-xvfb.sh)
#
# The window is 1024 x 700 at the screen's corner; the clicks are the places of its buttons: the
# partner sign-in button and its dialog's close button, the login fields and button, the front
# door's row, the live view's cloud button, the cloud page's download button and the selection's
# OK, the alert tab and its second row (the front door's clip of 26 minutes ago in the demo data
# set).
set -uo pipefail
build=$(cd "${1:?build dir}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/start-simulators.sh" "$build" || exit 1
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  stop_simulators
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp
mkdir -p "$XDG_DATA_HOME/OMDeskClient" "$XDG_CONFIG_HOME" "$TMPDIR" "$work/saves"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb
# Sound goes out through ALSA configured without any device, as on a machine without a sound
# card: ALSA's complaints about it are diagnostics too.
printf '# no cards\n' > "$work/alsa.conf"
export SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=$work/alsa.conf
# downloads go to a folder of the test's own, without asking for one
printf '[General]\nCloudStorageVideoSaveFlag=1\nCloudStorageVideoSavePath=%s\n' "$work/saves" \
  > "$XDG_DATA_HOME/OMDeskClient/Set.ini"

has_session() { [ "$(control "status $1" | sed -n 's/.*"sessions":\([0-9]*\).*/\1/p')" -ge 1 ] 2>/dev/null; }
wait_for() {  # wait_for <seconds> <command...>
  local t=$1; shift
  for _ in $(seq $((t * 5))); do "$@" && return 0; sleep 0.2; done
  return 1
}
shown() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)" ]; }
requests() { grep -c "$1" "$SIM_DIR/requests.jsonl" 2>/dev/null; }
more_requests() { [ "$(requests "$1")" -gt "$2" ]; }
downloaded() { [ -n "$(find "$work/saves" -name '*.mp4' -size +0 2>/dev/null | head -1)" ]; }
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }

failures=0
step() {  # step <what> <seconds> <command...>: waits for the command, notes a failure
  local what=$1; shift
  if wait_for "$@"; then echo "$what: done"; else echo "$what: FAILED"; failures=$((failures + 1)); fi
}

# What a user must see still reaches the terminal: a start without a display says why it ends.
env -u DISPLAY -u WAYLAND_DISPLAY "$build/bin/OMDeskClient" > "$work/no-display.txt" 2>&1
if grep -q "could not connect to display" "$work/no-display.txt"; then
  echo "start without a display: told"
else
  echo "start without a display: FAILED, the terminal held:"; cat "$work/no-display.txt"
  failures=$((failures + 1))
fi

out=$work/terminal.txt
"$build/bin/OMDeskClient" > "$out" 2>&1 &
pid=$!
step "login window" 60 shown
sleep 2  # the window's first paint and focus, which leave no sign to wait for
# the partner's sign-in page in the embedded browser (HTTPS with the demo's own authority), closed
pages=$(requests '"path":"partner/account/oauth2/authorize"')
click 510 527
step "browser page" 60 more_requests '"path":"partner/account/oauth2/authorize"' "$pages"
sleep 3  # the page's paint
click 832 66
sleep 1
click 510 335; xdotool type --delay 20 "demo@example.com"
click 510 375; xdotool type --delay 20 "Demo#2024"
click 510 456
step "sign-in" 60 has_session DEMOIOTC00000002YZAB
sleep 1
click 182 221
step "live view" 60 has_session DEMO-TNP-000001-ABCDE
sleep 3
segments=$(requests '"path":"cloudts/')
click 899 102
step "cloud playback" 60 more_requests '"path":"cloudts/' "$segments"
sleep 3
click 861 667
sleep 2
click 854 166
step "download" 120 downloaded
clips=$(requests '"path":"hls/main/index.m3u8"')
lists=$(requests '"path":"v2/alert/list"')
click 45 280
step "alert list" 60 more_requests '"path":"v2/alert/list"' "$lists"
sleep 2  # the rows' first paint
click 187 422
step "alert player" 60 more_requests '"path":"hls/main/index.m3u8"' "$clips"
sleep 4
kill -TERM "$pid"
wait "$pid"
code=$?
pid=""
[ "$code" -eq 0 ] || { echo "the program exited $code"; failures=$((failures + 1)); }

allowed=$(grep -v -e '^#' -e '^$' "$here/quiet_terminal.allowed" || true)
if [ -n "$allowed" ]; then
  unexpected=$(grep -v -E -f <(printf '%s\n' "$allowed") "$out" || true)
else
  unexpected=$(cat "$out")
fi
lines=$(wc -l < "$out")
if [ -n "$unexpected" ]; then
  echo "the terminal holds $(printf '%s\n' "$unexpected" | wc -l) lines not meant for a user (of $lines); the first ones:"
  printf '%s\n' "$unexpected" | head -40
  failures=$((failures + 1))
else
  echo "the terminal holds $lines lines, all meant for a user"
fi
[ "$failures" -eq 0 ]
