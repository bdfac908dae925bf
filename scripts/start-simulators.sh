# Starts the simulated cloud (cloudsim) and the simulated cameras (camsim) of the demo data sets
# on loopback and points the client's settings at them. Meant to be sourced from bash:
#
#   source scripts/start-simulators.sh <build dir>
#   trap stop_simulators EXIT
#
# Afterwards SIM_DIR holds the simulators' logs, SIM_CLOUD_PORT the cloud's port,
# SIM_RENDEZVOUS and SIM_CAMSIM_CONTROL camsim's rendezvous and control addresses, and the
# OMDESK_* variables the client reads are exported. Returns non-zero when a simulator does not
# come up (after stopping whatever did).

_sim_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
_sim_bin="${1:-$_sim_root/build}/bin"
SIM_DIR=$(mktemp -d)
SIM_CLOUD_PID=""
SIM_CAMSIM_PID=""

stop_simulators() {
  local pid
  for pid in "$SIM_CAMSIM_PID" "$SIM_CLOUD_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "$SIM_CAMSIM_PID" "$SIM_CLOUD_PID"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  SIM_CAMSIM_PID=""
  SIM_CLOUD_PID=""
  if [ -n "${SIM_DIR:-}" ] && [ -z "${SIM_KEEP_LOGS:-}" ]; then rm -rf "$SIM_DIR"; fi
}

_start_simulators() {
  "$_sim_bin/cloudsim" --data "$_sim_root/tools/cloudsim/data/demo.json" --port-file "$SIM_DIR/port" \
    --log-file "$SIM_DIR/requests.jsonl" > "$SIM_DIR/cloudsim.txt" 2>&1 &
  SIM_CLOUD_PID=$!
  "$_sim_bin/camsim" --data "$_sim_root/tools/camsim/data/demo.json" \
    > "$SIM_DIR/camsim.out" 2> "$SIM_DIR/camsim.txt" &
  SIM_CAMSIM_PID=$!

  local ready="" i
  for i in $(seq 150); do
    [ -s "$SIM_DIR/port" ] && ready=$(grep -m1 '^READY ' "$SIM_DIR/camsim.out" || true)
    [ -n "$ready" ] && break
    sleep 0.1
  done
  if [ ! -s "$SIM_DIR/port" ]; then
    echo "cloudsim did not start:" >&2; cat "$SIM_DIR/cloudsim.txt" >&2; return 1
  fi
  if [ -z "$ready" ]; then
    echo "camsim did not start:" >&2; cat "$SIM_DIR/camsim.txt" >&2; return 1
  fi
  SIM_CLOUD_PORT=$(cat "$SIM_DIR/port")
  SIM_RENDEZVOUS=$(sed -n 's/.*rendezvous=\([^ ]*\).*/\1/p' <<< "$ready")
  SIM_CAMSIM_CONTROL=$(sed -n 's/.*control=\([^ ]*\).*/\1/p' <<< "$ready")

  export OMDESK_API_BASE="http://127.0.0.1:$SIM_CLOUD_PORT"
  export OMDESK_LOG_BASE="http://127.0.0.1:$SIM_CLOUD_PORT"
  export OMDESK_PARTNER_OPENAPI_BASE="http://127.0.0.1:$SIM_CLOUD_PORT/partner/openapp"
  export OMDESK_PARTNER_CLIENT_ID="1000000000000000001"
  # Both P2P families find the cameras at camsim's rendezvous (the cloud's PPPP server string is
  # opaque, so the PPPP side uses it too).
  export OMDESK_P2P_DIRECTORY="$SIM_RENDEZVOUS"
}

if ! _start_simulators; then
  stop_simulators
  false
fi
