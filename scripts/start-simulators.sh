# Starts the simulated cloud (cloudsim) and the simulated cameras (camsim) of the demo data sets
# on loopback and points the client's settings at them. Meant to be sourced from bash:
#
#   source scripts/start-simulators.sh <build dir>
#   trap stop_simulators EXIT
#
# Afterwards SIM_DIR holds the simulators' logs, SIM_CLOUD_PORT the cloud's port (HTTP),
# SIM_CLOUD_HTTPS_PORT its HTTPS port (the partner's sign-in page, the update's installer),
# SIM_RENDEZVOUS and SIM_CAMSIM_CONTROL camsim's rendezvous and control addresses, and the
# OMDESK_* variables the client reads are exported; `control CMD` sends one command to camsim's
# control port and prints its one-line answer. Returns non-zero when a simulator does not
# come up (after stopping whatever did).
#
# Made at start with openssl, in SIM_DIR and gone with it: a throw-away certificate authority
# (ca.pem, ca.key) that signs the cloud's HTTPS certificate and that the client trusts through
# OMDESK_EXTRA_CA_FILE, and the Ed25519 key (update.key) that signs the cloud's update offer,
# whose public half goes to the client as OMDESK_UPDATE_PUBLIC_KEY; the cloud offers an update
# of the type SIM_UPDATE_TYPE when that is set before sourcing (none otherwise). The cloud recordings' media
# (HLS with sound) are made with ffmpeg by the build (target demo_media), or on the first start
# when the build did not, and kept in <build dir>/demo-media.

_sim_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
_sim_build="${1:-$_sim_root/build}"
_sim_bin="$_sim_build/bin"
SIM_DIR=$(mktemp -d)
SIM_CLOUD_PID=""
SIM_CAMSIM_PID=""

control() {
  local host=${SIM_CAMSIM_CONTROL%:*} port=${SIM_CAMSIM_CONTROL##*:}
  exec 9<>"/dev/tcp/$host/$port" || return 1
  printf '%s\n' "$1" >&9
  local line
  IFS= read -r -t 5 line <&9
  exec 9>&-
  printf '%s\n' "$line"
}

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

# The demo's throw-away certificate authority and update signing key, in SIM_DIR.
_make_demo_keys() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=OMDesk demo authority" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$SIM_DIR/ca.key" -out "$SIM_DIR/ca.pem" 2> "$SIM_DIR/openssl.txt" &&
  openssl genpkey -algorithm ed25519 -out "$SIM_DIR/update.key" 2>> "$SIM_DIR/openssl.txt" &&
  SIM_UPDATE_PUBLIC_KEY=$(openssl pkey -in "$SIM_DIR/update.key" -pubout -outform DER | tail -c 32 | base64 -w0)
}

# The cloud recordings' HLS media, at a rate that keeps a download of minutes of recording small:
# made by the build (target demo_media); made here only when that is missing, in a folder of this
# start's own, so that two starts at once never write into each other's files.
_make_demo_media() {
  SIM_HLS_DIR="$_sim_build/demo-media/hls-400k"
  [ -s "$SIM_HLS_DIR/main/index.m3u8" ] && return 0
  mkdir -p "$_sim_build/demo-media"
  local tmp
  tmp=$(mktemp -d "$SIM_HLS_DIR.XXXXXX") || return 1
  if ! "$_sim_root/tools/cloudsim/hls/make-hls-fixtures.sh" "$tmp" 6 400k > "$SIM_DIR/media.txt" 2>&1; then
    rm -rf "$tmp"
    return 1
  fi
  # another start that finished first keeps its folder
  [ -s "$SIM_HLS_DIR/main/index.m3u8" ] || { rm -rf "$SIM_HLS_DIR" && mv "$tmp" "$SIM_HLS_DIR"; } || true
  rm -rf "$tmp"
  [ -s "$SIM_HLS_DIR/main/index.m3u8" ]
}

_start_simulators() {
  if ! _make_demo_keys; then
    echo "openssl could not make the demo's keys:" >&2; cat "$SIM_DIR/openssl.txt" >&2; return 1
  fi
  if ! _make_demo_media; then
    echo "ffmpeg could not make the demo's cloud recordings:" >&2; cat "$SIM_DIR/media.txt" >&2; return 1
  fi
  # An update offer only where the caller asks for one (SIM_UPDATE_TYPE, the demo: 2, optional):
  # its prompt would stand in front of the login window of everything else.
  local _sim_update=()
  [ -n "${SIM_UPDATE_TYPE:-}" ] && _sim_update=(--update-type "$SIM_UPDATE_TYPE")
  "$_sim_bin/cloudsim" --data "$_sim_root/tools/cloudsim/data/demo.json" --port-file "$SIM_DIR/port" \
    --https-port-file "$SIM_DIR/https-port" --ca-cert "$SIM_DIR/ca.pem" --ca-key "$SIM_DIR/ca.key" \
    --update-key "$SIM_DIR/update.key" "${_sim_update[@]}" --hls-dir "$SIM_HLS_DIR" \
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
  SIM_CLOUD_HTTPS_PORT=$(cat "$SIM_DIR/https-port")
  SIM_RENDEZVOUS=$(sed -n 's/.*rendezvous=\([^ ]*\).*/\1/p' <<< "$ready")
  SIM_CAMSIM_CONTROL=$(sed -n 's/.*control=\([^ ]*\).*/\1/p' <<< "$ready")

  export OMDESK_API_BASE="http://127.0.0.1:$SIM_CLOUD_PORT"
  export OMDESK_LOG_BASE="http://127.0.0.1:$SIM_CLOUD_PORT"
  export OMDESK_PARTNER_OPENAPI_BASE="http://127.0.0.1:$SIM_CLOUD_PORT/partner/openapp"
  export OMDESK_PARTNER_CLIENT_ID="1000000000000000001"
  # The partner's and Facebook's sign-in pages and the maker's redirect endpoints are HTTPS only:
  # the cloud's second port, whose certificate the demo's own authority signed.
  local https="https://127.0.0.1:$SIM_CLOUD_HTTPS_PORT"
  export OMDESK_PARTNER_ACCOUNT_BASE="$https/partner/account"
  export OMDESK_FACEBOOK_GRAPH_BASE="$https/facebook"
  export OMDESK_OAUTH_REDIRECT_BASE="$https/oauth"
  export OMDESK_FACEBOOK_REDIRECT_BASE="$https/oauth"
  export OMDESK_EXTRA_CA_FILE="$SIM_DIR/ca.pem"
  export OMDESK_UPDATE_PUBLIC_KEY="$SIM_UPDATE_PUBLIC_KEY"
  # Both P2P families find the cameras at camsim's rendezvous (the cloud's PPPP server string is
  # opaque, so the PPPP side uses it too).
  export OMDESK_P2P_DIRECTORY="$SIM_RENDEZVOUS"
}

if ! _start_simulators; then
  stop_simulators
  false
fi
