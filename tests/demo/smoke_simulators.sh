#!/usr/bin/env bash
# Starts both simulators the way scripts/demo.sh does and checks that each answers: the cloud's
# health endpoint, camsim's control interface (every demo camera listed), and that the client's
# settings point at them. Usage: smoke_simulators.sh <build dir>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/start-simulators.sh" "$1"
trap stop_simulators EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$OMDESK_API_BASE" = "http://127.0.0.1:$SIM_CLOUD_PORT" ] || fail "API base $OMDESK_API_BASE"
[ "$OMDESK_P2P_DIRECTORY" = "$SIM_RENDEZVOUS" ] || fail "P2P directory $OMDESK_P2P_DIRECTORY"
case "$SIM_RENDEZVOUS" in 127.0.0.1:[0-9]*) ;; *) fail "rendezvous $SIM_RENDEZVOUS" ;; esac

# The cloud: one HTTP request over bash's /dev/tcp.
exec 3<>"/dev/tcp/127.0.0.1/$SIM_CLOUD_PORT"
printf 'GET /__sim/health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
health=$(timeout 10 cat <&3 || true)
exec 3>&-
grep -q '"ok":true' <<< "$health" || fail "cloud health: $health"

# camsim: the control command "list".
exec 4<>"/dev/tcp/${SIM_CAMSIM_CONTROL%:*}/${SIM_CAMSIM_CONTROL##*:}"
echo list >&4
IFS= read -r -t 10 list <&4 || fail "camsim did not answer"
exec 4>&-
for id in DEMO-TNP-000001-ABCDE DEMOIOTC00000001UVWX DEMOIOTC00000009HIJK; do
  grep -q "\"$id\"" <<< "$list" || fail "camsim does not list $id: $list"
done

# Both stop when asked.
cloud=$SIM_CLOUD_PID cams=$SIM_CAMSIM_PID
stop_simulators
for pid in "$cloud" "$cams"; do
  ! kill -0 "$pid" 2>/dev/null || fail "simulator $pid still runs"
done
echo "both simulators answered and stopped"
