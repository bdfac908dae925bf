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
# Each click waits for a sign the program gives (its window or dialog shown, a line in its log, a
# request reaching the simulated cloud, a session at the simulated camera) and is placed from the
# geometry of the window it goes to (tests/e2e/gui_steps.sh); a click that may come before its
# control takes input is repeated until the sign it causes comes. Each step has its own limit of
# 60 or 120 s, where a quiet machine takes a few seconds at most; with the minute the program gets
# to end after SIGTERM they add up to 1500 s, within the test's limit in tests/e2e/CMakeLists.txt
# (which holds the wait clear of midnight below as well).
# After a failed step the later ones are skipped. The output gives each step's time.
set -uo pipefail
build=$(cd "${1:?build dir}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# The cloud page opens on today, and the demo's newest recording is on the day the simulator
# loads its data: the run keeps clear of midnight, starting at least 40 s after it and 5 minutes
# before it at the latest (a wait of at most 340 s, within the test's limit).
clear_of_midnight() {
  local now; now=$(date +%s)
  [ $((now - $(date -d 'today 00:00' +%s))) -ge 40 ] && [ $(($(date -d 'tomorrow 00:00' +%s) - now)) -ge 300 ]
}
until clear_of_midnight; do sleep 5; done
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

source "$here/gui_steps.sh"
logs=$TMPDIR/OMDeskClient/logs

has_session() { [ "$(control "status $1" | sed -n 's/.*"sessions":\([0-9]*\).*/\1/p')" -ge 1 ] 2>/dev/null; }
more_requests() { [ "$(sim_requests "$1")" -gt "$2" ]; }
log_lines() { cat "$logs/$1" 2>/dev/null | grep -c "$2"; }  # log_lines <log file> <text>
downloaded() { [ -n "$(find "$work/saves" -name '*.mp4' -size +0 2>/dev/null | head -1)" ]; }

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

# The login window: the program logs that it has shown its window, the only one it shows then.
main=""
login_window() { [ "$(log_lines OMDeskClient.log "main window shown")" -ge 1 ] && main=$(program_windows | head -1) && [ -n "$main" ]; }
step "login window" wait_for 120 login_window

# The login page's card lies in the middle of the window below its title bar (70 px high); the
# fields and buttons lie at the card's centre line, at their offsets from the card's centre.
card() {  # card <dy>: sets CX, CY to the card's centre line at dy from the card's centre
  geometry "$main" || return 1
  CX=$((X + WIDTH / 2 - 2)) CY=$((Y + 70 + (HEIGHT - 70) / 2 + $1))
}
click_card() { card "$1" && click "$CX" "$CY"; }  # click_card <dy>

# The partner's sign-in page in the embedded browser (HTTPS with the demo's own authority), in a
# dialog over the login window, closed by the button at the right of its title bar (60 px high).
pages=$(sim_requests '"path":"partner/account/oauth2/authorize"')
icons=$(sim_requests '"path":"favicon.ico"')
open_partner() { click_card 142; }
step "browser dialog" click_until 120 10 open_partner has_window dialog_window
# Loaded: the page reached the browser, which asks for the site's icon once it has the page.
page_loaded() { more_requests '"path":"partner/account/oauth2/authorize"' "$pages" && more_requests '"path":"favicon.ico"' "$icons"; }
step "browser page" wait_for 120 page_loaded
close_dialog() { local d; d=$(dialog_window) && geometry "$d" && click $((X + WIDTH - 30)) $((Y + 30)); }
step "browser closed" click_until 60 10 close_dialog no_window dialog_window

# The sign-in: the fields are filled whole (what an earlier try typed is selected first).
fill() {  # fill <dy> <text>
  click_card "$1" && xdotool key ctrl+a && xdotool type --delay 20 "$2"
}
logins=$(sim_requests '"path":"v4/users/login"')
sign_in() { fill -50 "demo@example.com" && fill -10 "Demo#2024" && click_card 71; }
step "sign-in sent" click_until 60 20 sign_in more_requests '"path":"v4/users/login"' "$logins"
# Signed in, the main frame lists the cameras and the TUTK cameras connect by themselves.
step "signed in" wait_for 120 has_session DEMOIOTC00000002YZAB

# The front door's row, the first of the camera list (at the window's left, below the title bar
# and the list's header), opens its live view: the TNP camera's session.
front_door() { geometry "$main" && click $((X + 182)) $((Y + 221)); }
step "live view" click_until 120 20 front_door has_session DEMO-TNP-000001-ABCDE

# The live view's cloud button, at the right of its header: the cloud page asks for the day's
# recording, then plays its segments.
lists=$(sim_requests '"path":"cloudvideo/')
segments=$(sim_requests '"path":"cloudts/')
cloud_button() { geometry "$main" && click $((X + WIDTH - 125)) $((Y + 102)); }
step "cloud page" click_until 60 15 cloud_button more_requests '"path":"cloudvideo/' "$lists"
step "cloud playback" wait_for 120 more_requests '"path":"cloudts/' "$segments"

# The download button, in the cloud page's bottom bar at the right, opens the selection of a time
# window in a window of its own; its OK button is the rightmost, at its middle height. The button
# takes clicks once the page plays (until then the page keeps it disabled, which leaves no sign
# outside); a click on it while the selection is open does nothing.
selection() { named_window '^CUICameraShowCloudStorageSelectTimeTip$'; }
download_button() { geometry "$main" && click $((X + WIDTH - 163)) $((Y + HEIGHT - 33)); }
step "selection" click_until 120 5 download_button has_window selection
selection_ok() { local w; w=$(selection) && geometry "$w" && click $((X + WIDTH - 47)) $((Y + HEIGHT / 2)); }
step "selection confirmed" click_until 60 10 selection_ok no_window selection
step "download" wait_for 120 downloaded

# The alert tab, in the window's left bar, asks for the alert list; its second row (the front
# door's clip of 26 minutes ago in the demo data set) opens the alert player, which asks for the
# clip.
alerts=$(sim_requests '"path":"v2/alert/list"')
alert_tab() { geometry "$main" && click $((X + 45)) $((Y + 280)); }
step "alert list" click_until 60 10 alert_tab more_requests '"path":"v2/alert/list"' "$alerts"
clips=$(sim_requests '"path":"hls/main/index.m3u8"')
last_segment=$(grep -v '^#' "$SIM_HLS_DIR/main/index.m3u8" | tail -1)
ends=$(sim_requests "\"path\":\"hls/main/$last_segment\"")
sounds=$(log_lines sound.log .)
alert_row() { geometry "$main" && click $((X + 187)) $((Y + 422)); }
step "alert player" click_until 60 10 alert_row more_requests '"path":"hls/main/index.m3u8"' "$clips"
# Played: the player has fetched the clip to its last segment, and a sound was tried since the
# row's click (ALSA's complaint about the missing device is a line of the sound log).
clip_played() { more_requests "\"path\":\"hls/main/$last_segment\"" "$ends" && [ "$(log_lines sound.log .)" -gt "$sounds" ]; }
step "alert clip played" wait_for 120 clip_played

# Closed the way the desktop does; a program that has not ended a minute later is killed.
kill -TERM "$pid"
ended() { [ ! -e "/proc/$pid" ] || grep -q '^[0-9]* (.*) Z' "/proc/$pid/stat" 2>/dev/null; }
if ! wait_for 60 ended; then
  echo "the program had not ended 60 s after SIGTERM"
  failures=$((failures + 1))
  kill -KILL "$pid"
fi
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
