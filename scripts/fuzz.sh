#!/usr/bin/env bash
# Fuzzes the parsers and readers of outside input: builds the libFuzzer
# targets of tests/fuzz with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, writes their seed corpora, and
# runs each target for a fixed number of runs with a fixed seed (two at a
# time), so that a run is repeatable. An input that takes longer than
# libFuzzer's -timeout fails as a hang. Any failure fails the script and
# leaves the input in build-fuzz/findings/ (crash-*, timeout-*, ...), to
# become a regression case.
# Usage: scripts/fuzz.sh [runs]   (runs for every target instead of each
# one's own count; the defaults take several minutes on two cores)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
RUNS=${1:-}
BUILD="$ROOT/build-fuzz"
PARALLEL=2

cmake -S "$ROOT/tests/fuzz" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD" -j4

# The corpora grow in scratch copies; the seeds stay as they are. The
# targets' scratch files (and SQLite's) stay in the build folder, even when a
# failing run cannot remove them.
WORK="$BUILD/corpus"
FINDINGS="$BUILD/findings"
export TMPDIR="$BUILD/tmp"
rm -rf "$WORK" "$FINDINGS" "$TMPDIR"
mkdir -p "$WORK/carve" "$FINDINGS" "$TMPDIR"
cp "$ROOT"/tests/fuzz/corpus/*.db "$WORK/carve/"
"$BUILD/make_seeds" "$WORK"
# Earlier finds of the other targets, replayed by every run.
for kept in "$ROOT"/tests/fuzz/corpus/*/; do
  cp "$kept"* "$WORK/$(basename "$kept")/"
done

# target, default runs, longest input: the seekers, slower, run fewer inputs.
TARGETS=(
  "carve 50000 8192"
  "ddl 60000 4096"
  "manifest_mbdb 30000 4096"
  "info_plist 30000 4096"
  "ithmb 30000 16384"
  "sms_seeker 1500 90112"
  "address_book 5000 45056"
  "session_cache 30000 4096"
  "chat_bubble 200000 4096"
  "sw_placement 1500 16"
  "sms_placement 500 16"
  "sw_log 300 3"
)

run_target() { # name runs max-len; leaves the exit status in <name>.status
  local status=0
  ASAN_OPTIONS=detect_leaks=1 "$BUILD/$1_fuzz" -seed=1 -runs="$2" -max_len="$3" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$FINDINGS/$1-" "$WORK/$1" \
    >"$BUILD/$1.log" 2>&1 || status=$?
  echo "$status" >"$BUILD/$1.status"
}

for entry in "${TARGETS[@]}"; do
  read -r name runs maxlen <<<"$entry"
  rm -f "$BUILD/$name.status"
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do
    wait -n || true
  done
  run_target "$name" "${RUNS:-$runs}" "$maxlen" &
done
wait

FAILED=0
for entry in "${TARGETS[@]}"; do
  read -r name _ <<<"$entry"
  if [ "$(cat "$BUILD/$name.status" 2>/dev/null)" = 0 ]; then
    echo "== $name: $(grep -E '^Done' "$BUILD/$name.log")"
  else
    echo "== $name FAILED (log: $BUILD/$name.log)"
    tail -n 40 "$BUILD/$name.log"
    FAILED=1
  fi
done
exit "$FAILED"
