#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test; checks
# that each library builds on its own with only the libraries it names; then
# builds the non-GUI libraries again under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs their tests too.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc)

bash scripts/install-deps.sh

echo "== build (warnings as errors)"
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOOMFIX_WERROR=ON -DLOOMFIX_GUI=ON
cmake --build "$ROOT/build" -j "$JOBS"
echo "== tests"
(cd "$ROOT/build" && ctest --output-on-failure -j "$JOBS")

echo "== library targets alone"
JOBS="$JOBS" bash scripts/check-targets.sh

echo "== sanitizer build (address, undefined)"
cmake -S "$ROOT" -B "$ROOT/build-san" -DCMAKE_BUILD_TYPE=Debug -DLOOMFIX_SANITIZE=ON -DLOOMFIX_GUI=OFF
cmake --build "$ROOT/build-san" -j "$JOBS"
echo "== sanitizer tests"
(cd "$ROOT/build-san" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS")

echo "== fuzzing (fixed seeds and run counts)"
bash scripts/fuzz.sh
