# Helpers of the end-to-end scripts that drive the real program's windows with xdotool, sourced
# by bash: waiting for a sign the program gives, the program's windows and their places on the
# screen, and clicks repeated until the sign they cause comes. The window helpers look at the
# windows of the process $pid.
#
# Qt draws a window's widgets itself, inside the one X window of the top-level (no X child
# windows, not even for the embedded browser), and the program has no way to tell a test where a
# widget lies: what X shows is each top-level window, its name and its geometry. A click is
# therefore placed from the geometry of the window it goes to, at the offset the window's form
# gives the control, measured from the edge or the centre the form's layout anchors it to.

# wait_for <seconds> <command...>: runs the command every 0.2 s until it succeeds; fails when it
# has not within <seconds> of wall time.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# sim_requests <pattern>: how many requests of the cloud simulator's log match the pattern; 0
# before its first request, as the simulator writes the log only then.
sim_requests() {
  local n
  n=$(grep -c "$1" "$SIM_DIR/requests.jsonl" 2>/dev/null)
  echo "${n:-0}"
}

# The program's visible top-level windows, one id a line.
program_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
# named_window <regex>: the program's visible window whose name matches (a form's own window
# name is its object name).
named_window() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -1; }
# dialog_window: the program's visible dialog window, if one is open.
dialog_window() {
  local w
  for w in $(program_windows); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_DIALOG' && { echo "$w"; return 0; }
  done
  return 1
}
has_window() { [ -n "$("$@")" ]; }  # has_window <window lookup...>
no_window() { [ -z "$("$@")" ]; }   # no_window <window lookup...>

# geometry <window>: sets X, Y, WIDTH and HEIGHT to the window's place and size on the screen.
geometry() {
  local key value
  X="" Y="" WIDTH="" HEIGHT=""
  while IFS='=' read -r key value; do
    case $key in X) X=$value ;; Y) Y=$value ;; WIDTH) WIDTH=$value ;; HEIGHT) HEIGHT=$value ;; esac
  done < <(xdotool getwindowgeometry --shell "$1" 2>/dev/null)
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ]
}

# click <x> <y>: a left click at that place of the screen (the X server takes the move and the
# click in order; xdotool's --sync would wait for a move that never comes when the pointer is
# there already).
click() { xdotool mousemove "$1" "$2" click 1; }

# click_until <seconds> <each> <action> <command...>: runs the action (a command that clicks),
# then waits up to <each> seconds for the command (the sign the click causes); runs the action
# again while the sign has not come, until <seconds> have gone. For a click that may come before
# the control takes input (a window still being built, a page still being laid out).
click_until() {
  local end=$((SECONDS + $1)) each=$2 action=$3 left
  shift 3
  while :; do
    "$action" || true
    left=$((end - SECONDS))
    [ "$left" -gt 0 ] || return 1
    wait_for $((left < each ? left : each)) "$@" && return 0
    [ "$SECONDS" -lt "$end" ] || return 1
    echo "  (no sign of the click ($action) within $each s: clicking again)"
  done
}

# step <what> <command...>: runs one wait (wait_for or click_until) and says how long it took,
# or that it failed. After a failure the later steps are skipped (they wait for what the failed
# one should have brought about): `steps_ok` tells whether to go on.
failures=0
_steps_failed=0
steps_ok() { [ "$_steps_failed" -eq 0 ]; }
step() {
  local what=$1 start now
  shift
  steps_ok || { echo "$what: skipped"; return 1; }
  start=${EPOCHREALTIME//[.,]/}
  if "$@"; then
    now=${EPOCHREALTIME//[.,]/}
    printf '%s: done in %d.%d s\n' "$what" $(((now - start) / 1000000)) $(((now - start) / 100000 % 10))
  else
    echo "$what: FAILED"
    failures=$((failures + 1))
    _steps_failed=1
    return 1
  fi
}
