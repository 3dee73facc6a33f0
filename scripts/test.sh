#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test, each in a
# process of its own and then each test program whole in one process, its
# tests shuffled; checks that each library builds on its own with only the
# libraries it names; then builds the non-GUI libraries again under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs their tests too.
# The shuffled order's seed (1 to 99999, printed) comes from the commit
# tested, so that each commit has one order and a rerun of it runs the same;
# outside a git checkout it comes from the clock. LOOMFIX_SHUFFLE_SEED repeats
# the order of an earlier run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc)

bash scripts/install-deps.sh

echo "== build (warnings as errors)"
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOOMFIX_WERROR=ON -DLOOMFIX_GUI=ON
cmake --build "$ROOT/build" -j "$JOBS"
echo "== tests"
(cd "$ROOT/build" && ctest --output-on-failure -j "$JOBS" -LE whole)
# A test that passes only alone, or only after another, fails here. One
# program's order again: <program> --gtest_shuffle --gtest_random_seed=<seed>
shuffle_seed() {
  local head
  if head=$(git -C "$ROOT" rev-parse --verify --quiet HEAD 2>/dev/null); then
    echo $((16#${head:0:8} % 99999 + 1))
  else
    echo $(($(date +%s) % 99999 + 1))
  fi
}
SEED=${LOOMFIX_SHUFFLE_SEED:-$(shuffle_seed)}
echo "== whole test programs, tests shuffled with seed $SEED"
(cd "$ROOT/build" && GTEST_RANDOM_SEED="$SEED" ctest --output-on-failure -j "$JOBS" -L whole)

echo "== library targets alone"
JOBS="$JOBS" bash scripts/check-targets.sh

echo "== sanitizer build (address, undefined)"
cmake -S "$ROOT" -B "$ROOT/build-san" -DCMAKE_BUILD_TYPE=Debug -DLOOMFIX_SANITIZE=ON -DLOOMFIX_GUI=OFF
cmake --build "$ROOT/build-san" -j "$JOBS"
echo "== sanitizer tests"
# LeakSanitizer's tracer can crash on the dynamic TLS of the image plugins
# Qt loads (its record of a module's block goes stale): it leaves that
# TLS unscanned instead.
(cd "$ROOT/build-san" && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 ctest --output-on-failure -j "$JOBS" -LE whole)

echo "== fuzzing (fixed seeds and run counts)"
bash scripts/fuzz.sh
