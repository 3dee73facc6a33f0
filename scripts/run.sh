#!/usr/bin/env bash
# Runs the application in one command: installs what is missing, builds it,
# makes a synthetic sample backup when the backup search folder holds none
# (a backup already there is never touched), and starts the application in
# build/run/ (where it keeps "Set.ini" and "error.log"). Without a display it
# runs on a virtual screen (Xvfb) and saves a screenshot of it.
# Usage: scripts/run.sh [--stop-after SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build"
RUN="$BUILD/run"
JOBS=${JOBS:-$(nproc)}
STOP_AFTER=""
if [ "${1:-}" = "--stop-after" ]; then
  STOP_AFTER=${2:?seconds}
fi

bash scripts/install-deps.sh
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOOMFIX_GUI=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target loomfix make_sample_backup grab_screen

BACKUPS="$HOME/Library/Application Support/MobileSync/Backup"
mkdir -p "$BACKUPS"
"$BUILD/bin/make_sample_backup" "$BACKUPS"

mkdir -p "$RUN"
cd "$RUN"
# The web views need no sandbox as root and no graphics card.
export QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}
export QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}

XVFB_PID=""
APP_PID=""
stop() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap stop EXIT INT TERM

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  rm -f "$RUN/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$RUN/display" 2>"$RUN/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 50); do
    [ -s "$RUN/display" ] && break
    sleep 0.1
  done
  [ -s "$RUN/display" ] || { echo "run: the virtual screen did not start (see $RUN/xvfb.log)"; exit 1; }
  export DISPLAY=":$(cat "$RUN/display")"
  echo "run: no display; the application runs on the virtual screen $DISPLAY"
fi

"$BUILD/bin/loomfix" >"$RUN/loomfix.log" 2>&1 &
APP_PID=$!
echo "run: started the application (process $APP_PID) in $RUN; its output goes to $RUN/loomfix.log"

if [ -n "$XVFB_PID" ]; then
  sleep 3
  "$BUILD/bin/grab_screen" "$RUN/screen.png"
  echo "run: what the screen shows: $RUN/screen.png"
  echo "run: another picture at any time: DISPLAY=$DISPLAY $BUILD/bin/grab_screen picture.png"
fi
if [ -n "$STOP_AFTER" ]; then
  sleep "$STOP_AFTER"
  echo "run: stopping after $STOP_AFTER more seconds, as asked"
  exit 0
fi
echo "run: close the window, or press Ctrl-C here, to stop"
wait "$APP_PID"
