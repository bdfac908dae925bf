#!/usr/bin/env bash
# The real program against the simulators, signed in with its TUTK and TNP cameras connected,
# closed N times: every run must exit 0, leave no crash dump and have joined every thread by
# the end of main (the program lists those left when OMDESK_THREADS_AT_EXIT names a file). The
# first run's login window comes up without the libraries the program opens on first use, and
# the live view opens FFmpeg.
#
#   tests/e2e/exit_runs.sh <build dir> [runs]     (needs an X server: run under with-xvfb.sh)
#
# The first run signs in by typing into the login window with "Keep me logged in" ticked; the
# later ones sign in by themselves. Clicks wait for a sign the program gives and are placed from
# the geometry of its window (tests/e2e/gui_steps.sh). The first run's login window comes up without the main frame,
# which its sign-in builds once (the program logs when it builds it). Each run opens the front
# door's live view (TNP) by clicking its row, waits until camsim counts sessions of a TNP and a
# TUTK camera, and closes the program the way the desktop does on log-out (SIGTERM).
#
# The live view's video path (the program logs it) comes from the setting OMDESK_VIDEO_RENDERER,
# in turn: unset (automatic: the software painter on the X server's software rasterizer),
# "opengl" in the environment, and "opengl" in Set.ini.
set -uo pipefail
build=$(cd "${1:?build dir}" && pwd)
runs=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/start-simulators.sh" "$build" || exit 1
work=$(mktemp -d)
cleanup() { stop_simulators; rm -rf "$work"; }
trap cleanup EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$TMPDIR"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy

sessions() { control "status $1" | sed -n 's/.*"sessions":\([0-9]*\).*/\1/p'; }

source "$here/gui_steps.sh"
has_sessions() { [ "$(sessions "$1")" -ge 1 ] 2>/dev/null; }
mapped() { grep -q "/$2" "/proc/$1/maps" 2>/dev/null; }  # mapped <pid> <library file name prefix>
frame_builds() { cat "$TMPDIR"/OMDeskClient/logs/OMDeskClient*.log 2>/dev/null | grep -c "building the main frame"; }
windows_shown() { cat "$TMPDIR"/OMDeskClient/logs/OMDeskClient*.log 2>/dev/null | grep -c "main window shown"; }
path_lines() { cat "$TMPDIR"/OMDeskClient/logs/*.log 2>/dev/null | grep -c "$1"; }
more_path_lines() { [ "$(path_lines "$1")" -gt "$2" ]; }
set_ini=$XDG_DATA_HOME/OMDeskClient/Set.ini
set_ini_renderer() {  # set_ini_renderer <value>: the key in Set.ini's top level; empty removes it
  mkdir -p "$(dirname "$set_ini")"
  touch "$set_ini"
  sed -i '/^OMDESK_VIDEO_RENDERER=/d' "$set_ini"
  [ -n "$1" ] || return 0
  if grep -q '^\[General\]' "$set_ini"; then
    sed -i "/^\[General\]/a OMDESK_VIDEO_RENDERER=$1" "$set_ini"
  else
    printf '[General]\nOMDESK_VIDEO_RENDERER=%s\n' "$1" >> "$set_ini"
  fi
}

failures=0
for run in $(seq "$runs"); do
  log=$work/run-$run.txt
  case $((run % 3)) in
    1) unset OMDESK_VIDEO_RENDERER; set_ini_renderer ""; want="video path: software painter (renderer" ;;
    2) export OMDESK_VIDEO_RENDERER=opengl; want="video path: OpenGL (chosen by the setting" ;;
    0) unset OMDESK_VIDEO_RENDERER; set_ini_renderer opengl; want="video path: OpenGL (chosen by the setting" ;;
  esac
  paths_before=$(path_lines "$want")
  shown_before=$(windows_shown)
  threads=$work/threads-$run.txt
  OMDESK_THREADS_AT_EXIT=$threads "$build/bin/OMDeskClient" > "$log" 2>&1 &
  pid=$!
  lazy=1
  # The program logs that it has shown its window, the only one it shows then.
  main=""
  main_window() { [ "$(windows_shown)" -gt "$shown_before" ] && main=$(program_windows | head -1) && [ -n "$main" ]; }
  wait_for 60 main_window || echo "run $run: no window shown"
  if [ "$run" -eq 1 ]; then
    # It comes up without the web engine, FFmpeg and SDL2: each is opened on first use.
    for lib in libQt5WebEngineCore libomd_webengine libavcodec libavformat libSDL2; do
      if mapped "$pid" "$lib"; then echo "run $run: $lib loaded at the login window"; lazy=0; fi
    done
    [ "$(frame_builds)" -eq 0 ] || { echo "run $run: main frame built at the login window"; lazy=0; }
    # The login page's card lies in the middle of the window below its title bar (70 px high):
    # e-mail, password and the sign-in button at the card's centre line; "Keep me logged in" at
    # the window's foot. The fields are filled whole on a second try; the box is ticked once.
    logins=$(sim_requests '"path":"v4/users/login"')
    ticked=0
    sign_in() {
      geometry "$main" || return 1
      local cx=$((X + WIDTH / 2 - 2)) cy=$((Y + 70 + (HEIGHT - 70) / 2))
      click "$cx" $((cy - 50)) && xdotool key ctrl+a && xdotool type --delay 20 "demo@example.com"
      click "$cx" $((cy - 10)) && xdotool key ctrl+a && xdotool type --delay 20 "Demo#2024"
      [ "$ticked" -eq 1 ] || { click $((X + WIDTH / 2 - 97)) $((Y + HEIGHT - 27)); ticked=1; }
      click "$cx" $((cy + 71))
    }
    login_sent() { [ "$(sim_requests '"path":"v4/users/login"')" -gt "$logins" ]; }
    click_until 60 20 sign_in login_sent || echo "run $run: no sign-in sent"
  fi
  # Signed in, the TUTK cameras connect by themselves; the front door's row (the camera list's
  # first, at the window's left below the title bar) opens its live view.
  wait_for 60 has_sessions DEMOIOTC00000002YZAB
  front_door() { geometry "$main" && click $((X + 182)) $((Y + 221)); }
  click_until 60 20 front_door has_sessions DEMO-TNP-000001-ABCDE
  ok=$lazy
  if [ "$run" -eq 1 ] && [ "$(frame_builds)" -ne 1 ]; then echo "run $run: main frame not built once by the sign-in"; ok=0; fi
  wait_for 60 has_sessions DEMOIOTC00000002YZAB || { echo "run $run: no TUTK session"; ok=0; }
  wait_for 60 has_sessions DEMO-TNP-000001-ABCDE || { echo "run $run: no TNP session"; ok=0; }
  # the live view's video has opened FFmpeg by now
  wait_for 20 mapped "$pid" libavcodec || { echo "run $run: FFmpeg never opened"; ok=0; }
  wait_for 20 more_path_lines "$want" "$paths_before" || { echo "run $run: no log line \"$want\""; ok=0; }
  sleep 2
  kill -TERM "$pid"
  wait "$pid"
  code=$?
  # The crash reporter writes <time>_OMDeskClient.dmp into $TMPDIR/OMDeskClient.
  dumps=$(find "$TMPDIR" -name "*.dmp" 2>/dev/null | wc -l)
  # The program lists the threads still running at the end of main and at exit: none may be
  # left but Qt's D-Bus connection manager, which Qt ends with its libraries at exit.
  if [ ! -f "$threads" ]; then
    echo "run $run: no list of the threads left at exit"; ok=0
  elif grep -qv '^main QDBusConnection ' "$threads"; then
    echo "run $run: threads left: $(grep -v '^main QDBusConnection ' "$threads" | tr '\n' ' ')"; ok=0
  fi
  echo "run $run: exit $code, dumps $dumps, connected $ok"
  if [ "$code" -ne 0 ] || [ "$dumps" -ne 0 ] || [ "$ok" -ne 1 ]; then
    failures=$((failures + 1))
    tail -20 "$log"
    find "$TMPDIR" -name "*.dmp" -delete
  fi
  # The cameras see the sessions end before the next run.
  tutk_ended() { [ "$(sessions DEMOIOTC00000002YZAB)" = 0 ]; }
  wait_for 20 tutk_ended
done
unset OMDESK_VIDEO_RENDERER
echo "$((runs - failures)) of $runs runs exited 0 with no dump"
[ "$failures" -eq 0 ]
