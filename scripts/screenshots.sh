#!/usr/bin/env bash
# Writes a picture of every window, page and dialog of the application into
# one folder, headless (offscreen platform), each named after what it shows.
# Usage: scripts/screenshots.sh [folder]   (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build"
OUT=$(realpath -m "${1:-$BUILD/screenshots}")
JOBS=${JOBS:-$(nproc)}

bash scripts/install-deps.sh
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOOMFIX_GUI=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target gallery

rm -rf "$OUT"
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
  "$BUILD/bin/gallery" "$OUT" >/dev/null
echo "screenshots: $(ls "$OUT" | wc -l) pictures in $OUT"
