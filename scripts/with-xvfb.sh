#!/usr/bin/env bash
# Runs a command under its own Xvfb server (for tests that need a real X display). The server
# picks a free display number itself (-displayfd), so that tests started side by side never
# race for one, and it is ended when the command ends.
set -u
dir=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
display=
for _ in $(seq 1 600); do
  display=$(head -n 1 "$dir/display" 2>/dev/null)
  [ -n "$display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "with-xvfb.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "with-xvfb.sh: Xvfb gave no display within 60 s" >&2
  exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY
"$@"
