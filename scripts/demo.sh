#!/usr/bin/env bash
# Installs what is needed, builds the client and starts it against the simulated cloud and the
# simulated cameras, all on loopback. Both simulators stop when the client exits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" main OMDeskClient cloudsim camsim demo_media
if [ "$(id -u)" -eq 0 ]; then
  # the browser engine refuses its sandbox as root
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

SIM_UPDATE_TYPE=2  # the optional update offered at start
source "$root/scripts/start-simulators.sh" "$root/build"
trap stop_simulators EXIT
trap 'exit 130' INT TERM

cat <<TEXT
cloud simulator on 127.0.0.1:$SIM_CLOUD_PORT, HTTPS on $SIM_CLOUD_HTTPS_PORT (request log: $SIM_DIR/requests.jsonl)
camera simulator: rendezvous $SIM_RENDEZVOUS, control $SIM_CAMSIM_CONTROL

  Sign in with the demo account:
    e-mail:    demo@example.com
    password:  Demo#2024
  (the Nursery camera asks for its PIN: 1234)
  or through the browser with the partner account partner@example.com / Partner#2024.
  Alerts of today and this week; cloud recordings and pictures: Front door (running plan),
  Kitchen (expired plan). Coupon CPN-SPRING, service code 123456789012345678.
  To pay for a plan (the payment QR code's address is this machine's loopback, which no phone
  reaches): open http://127.0.0.1:$SIM_CLOUD_PORT/pay in a browser here, press "Pay" on the
  amount to pay that the client's order page shows, then "I have paid" in the client.
  An update (9.9.9) is offered at start: "Remind me later" puts it off.
  To add the new camera: Wi-Fi "Home Wi-Fi", password "p%2ss w0rd+/="; with the QR code on
  the screen, show it to the camera's lens (a picture of the screen, then the camsim control
  command "lens DEMO-TNP-000010-NEWCM <picture.png> http://127.0.0.1:$SIM_CLOUD_PORT").

TEXT

if [ -z "${DISPLAY:-}" ]; then
  "$root/scripts/with-xvfb.sh" "$root/build/bin/OMDeskClient" "$@"
else
  "$root/build/bin/OMDeskClient" "$@"
fi
