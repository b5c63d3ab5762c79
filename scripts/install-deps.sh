#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the suite.
# Idempotent; run as root (or through sudo).
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-serialport-dev libqt6serialport6 qt6-tools-dev
  libgl-dev zlib1g-dev libsodium-dev libsqlite3-dev libpq-dev
  postgresql socat xvfb xauth fonts-noto-cjk
  python3 curl procps iproute2
  qt6-translations-l10n
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
