#!/usr/bin/env bash
# Builds the libraries without the user interface, the backup tests and the
# WeChat reader's tests under ThreadSanitizer in build-tsan/, then runs the
# tests of the scan, the catalogue's reset, the accessors that copy results
# while a scan runs and the WeChat runs whose lists are copied while they are
# built. Any report of a race fails the run. Not part of the CI run: it takes
# a few minutes and needs a build folder of its own.
# Usage: scripts/tsan.sh [gtest filter, for both test programs]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build-tsan"
BACKUP_FILTER=${1:-'Scan.*:BackupList.*:Accessors.*:ManifestForms/WholeScan.*'}
WCHAT_FILTER=${1:-'WchatScanTest.*'}
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOOMFIX_GUI=OFF "${LAUNCHER[@]}" \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$BUILD" -j4 --target backup_tests chatapps_tests

# The tests change the current folder: each program runs in its own.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
(cd "$BUILD/tests/backup" && ./backup_tests --gtest_filter="$BACKUP_FILTER")
(cd "$BUILD/tests/chatapps" && ./chatapps_tests --gtest_filter="$WCHAT_FILTER")
