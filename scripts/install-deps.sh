#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run, and
# the font alias of the user interface. Safe to run again: it does nothing
# when all is in place.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev
  libsqlite3-dev sqlite3
  libplist-dev libimobiledevice-dev libusbmuxd-dev
  qtbase5-dev qtbase5-dev-tools qttools5-dev-tools qtwebengine5-dev
  qttranslations5-l10n libqt5x11extras5-dev
  xvfb xauth
  fontconfig fonts-wqy-microhei
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The user interface asks for the font family "微软雅黑": fontconfig maps it to
# WenQuanYi Micro Hei for every program of the machine.
FONT_ALIAS="$ROOT/resources/fonts/65-loomfix-yahei.conf"
if ! cmp -s "$FONT_ALIAS" /etc/fonts/conf.d/65-loomfix-yahei.conf; then
  echo "install-deps: installing the font alias"
  $SUDO install -m 644 "$FONT_ALIAS" /etc/fonts/conf.d/65-loomfix-yahei.conf
  $SUDO fc-cache -f >/dev/null
fi
