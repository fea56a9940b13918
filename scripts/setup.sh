#!/usr/bin/env bash
# Installs every Debian package the build, the client and the tests need. Quiet when all is there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git ca-certificates openssl
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev libqt6websockets6-dev libgl-dev
  qt6-qpa-plugins libxcb-cursor0
  libopencv-imgproc-dev libfreetype-dev libjpeg-dev zlib1g-dev
  libx11-dev libxext-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev
  fonts-nanum fonts-unfonts-core
  xvfb xauth x11-utils openbox trayer xdotool imagemagick xcompmgr
  g++-mingw-w64-x86-64-posix wine wine64
  clang clang-format libclang-rt-14-dev lld libstb-dev
  iproute2 util-linux
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
