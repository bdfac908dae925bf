#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent; run as root (or with sudo).
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev lld
  qtbase5-dev qtbase5-dev-tools qtbase5-private-dev libqt5sql5-sqlite libqt5opengl5-dev libqt5svg5-dev
  qtwebengine5-dev qttools5-dev-tools
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libx264-dev libx265-dev ffmpeg
  libsdl2-dev libssl-dev openssl libcjson-dev libqrencode-dev libfaad-dev
  libcpp-httplib-dev libdbus-1-dev dbus-daemon
  libgtest-dev libgmock-dev googletest libbenchmark-dev libyuv-dev
  libzbar-dev zbar-tools sqlite3 libnss3-tools
  libqt5x11extras5-dev libxcb1-dev
  xvfb xauth x11-utils xdotool openbox imagemagick fonts-dejavu-core fonts-wqy-microhei qttranslations5-l10n
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
