#!/usr/bin/env bash
# Runs a command under its own Xvfb server (for tests that need a real X display).
exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$@"
