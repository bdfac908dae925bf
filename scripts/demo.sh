#!/usr/bin/env bash
# Installs what is needed, builds the client and starts it against the simulated cloud.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" main OMDeskClient cloudsim
if [ "$(id -u)" -eq 0 ]; then
  # the browser engine refuses its sandbox as root
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# The simulated clouds on a free loopback port (demo account demo@example.com / Demo#2024).
simdir=$(mktemp -d)
"$root/build/bin/cloudsim" --data "$root/tools/cloudsim/data/demo.json" --port-file "$simdir/port" \
  --log-file "$simdir/requests.jsonl" > "$simdir/output.txt" 2>&1 &
simpid=$!
trap 'kill "$simpid" 2>/dev/null; wait "$simpid" 2>/dev/null; rm -rf "$simdir"' EXIT
for _ in $(seq 100); do [ -s "$simdir/port" ] && break; sleep 0.1; done
port=$(cat "$simdir/port")
export OMDESK_API_BASE="http://127.0.0.1:$port"
export OMDESK_LOG_BASE="http://127.0.0.1:$port"
export OMDESK_PARTNER_OPENAPI_BASE="http://127.0.0.1:$port/partner/openapp"
export OMDESK_PARTNER_CLIENT_ID="1000000000000000001"
echo "cloud simulator on port $port (request log: $simdir/requests.jsonl)"

if [ -z "${DISPLAY:-}" ]; then
  "$root/scripts/with-xvfb.sh" "$root/build/bin/OMDeskClient" "$@"
else
  "$root/build/bin/OMDeskClient" "$@"
fi
