#!/usr/bin/env bash
# Fuzzes the raw-page carver: builds the libFuzzer target with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ and runs it
# over the seed corpus in tests/fuzz/corpus for a fixed number of runs with a
# fixed seed, so that a run is repeatable. Any crash fails the script and
# leaves its input in build-fuzz/ (crash-*), to become a regression case.
# Usage: scripts/fuzz.sh [runs]   (default 50000, about a minute)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
RUNS=${1:-50000}
BUILD="$ROOT/build-fuzz"

cmake -S "$ROOT/tests/fuzz" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD" -j4 --target carve_fuzz

# The corpus grows in a scratch copy; the seeds in the tree stay as they are.
WORK="$BUILD/corpus"
rm -rf "$WORK"
mkdir -p "$WORK"
cp "$ROOT"/tests/fuzz/corpus/* "$WORK"/
cd "$BUILD"
ASAN_OPTIONS=detect_leaks=1 ./carve_fuzz -seed=1 -runs="$RUNS" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$WORK"
