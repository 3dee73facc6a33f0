#!/usr/bin/env bash
# Checks the seams between the libraries: every library target is built as a
# shared library on its own, so that it links only the targets it names and
# every symbol it uses must come from them (-Wl,--no-undefined): a missing link
# fails its link, and CMake refuses a cycle of shared libraries when it
# configures. Also compiles the backup library's public headers without the
# recovery library on the include path, and fails on a source file that no
# CMakeLists.txt lists.
# Usage: scripts/check-targets.sh   (builds in build-targets/)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build-targets"
JOBS=${JOBS:-$(nproc)}
LOG="$BUILD/step.log"

# Runs a step quietly; its output is shown when it fails.
quiet() {
  mkdir -p "$BUILD"
  if ! "$@" >"$LOG" 2>&1; then
    cat "$LOG"
    echo "FAILED: $*"
    exit 1
  fi
}

echo "== every source file is listed"
unlisted=0
while IFS= read -r source; do
  dir=$(dirname "$source")
  name=$(basename "$source")
  listed=0
  while :; do
    if [ -f "$dir/CMakeLists.txt" ] && grep -qF "$name" "$dir/CMakeLists.txt"; then
      listed=1
      break
    fi
    [ "$dir" = "." ] && break
    dir=$(dirname "$dir")
  done
  if [ "$listed" = 0 ]; then
    echo "not in any CMakeLists.txt: $source"
    unlisted=1
  fi
done < <(find . -path './build*' -prune -o -path './.git' -prune -o -name '*.cpp' -print | sed 's|^\./||' | sort)
[ "$unlisted" = 0 ]

echo "== configure with shared libraries"
quiet cmake -S "$ROOT" -B "$BUILD" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DBUILD_SHARED_LIBS=ON -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-undefined

targets=$(cmake --build "$BUILD" --target help | sed -n 's/^\.\.\. \(loomfix_[A-Za-z0-9_]*\)$/\1/p' | sort)
[ -n "$targets" ]
for target in $targets; do
  echo "== $target"
  quiet cmake --build "$BUILD" -j "$JOBS" --target "$target"
done

echo "== public headers alone"
quiet cmake --build "$BUILD" -j "$JOBS" --target backup_headers_alone
echo "targets ok"
