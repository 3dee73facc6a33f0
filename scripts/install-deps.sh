#!/usr/bin/env bash
# Installs every Debian package the project needs to build and test.
# Safe to run again: it does nothing when all packages are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev
  libsqlite3-dev sqlite3
  libplist-dev libimobiledevice-dev libusbmuxd-dev
  qtbase5-dev qtbase5-dev-tools
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
