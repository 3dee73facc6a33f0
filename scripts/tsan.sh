#!/usr/bin/env bash
# Builds the libraries without the user interface and the backup tests under
# ThreadSanitizer in build-tsan/, then runs the tests of the scan, the
# catalogue's reset and the accessors that copy results while a scan runs.
# Any report of a race fails the run. Not part of the CI run: it takes a few
# minutes and needs a build folder of its own.
# Usage: scripts/tsan.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build-tsan"
FILTER=${1:-'Scan.*:BackupList.*:Accessors.*:ManifestForms/WholeScan.*'}
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOOMFIX_GUI=OFF "${LAUNCHER[@]}" \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$BUILD" -j4 --target backup_tests

# The tests change the current folder: the program runs in its own.
cd "$BUILD/tests/backup"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./backup_tests --gtest_filter="$FILTER"
