#!/usr/bin/env bash
# Installs what is needed, builds the client and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" main OMDeskClient
if [ "$(id -u)" -eq 0 ]; then
  # the browser engine refuses its sandbox as root
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/with-xvfb.sh" "$root/build/bin/OMDeskClient" "$@"
fi
exec "$root/build/bin/OMDeskClient" "$@"
