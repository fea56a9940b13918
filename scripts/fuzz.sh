#!/usr/bin/env bash
# Builds the exploring fuzz build (clang, libFuzzer, ASan + UBSan) and runs each fuzz target on the
# committed corpus for FUZZ_SECONDS (30 by default). A finding fails with the crash file's path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-30}
JOBS=${JOBS:-$(nproc)}
# -O1 and line tables, as the test build: the finding still names file and line, the build is quicker.
FLAGS="-O1 -g1 -DNDEBUG"
CC=clang CXX=clang++ cmake -S tests/fuzz/explore -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORZAN_UNITY=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$FLAGS" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$FLAGS" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# The entries keep to folders of their own; should one miss, the user's data folder is a scratch one.
export LOCALAPPDATA
LOCALAPPDATA=$(mktemp -d)
trap 'rm -rf "$LOCALAPPDATA"' EXIT
rc=0
for t in events settings worker_pipe; do
  # New inputs go to a scratch folder; the committed corpus is only read.
  scratch="$BUILD/new/$t"
  found="$BUILD/found/$t"
  rm -rf "$found"
  mkdir -p "$scratch" "$found"
  if ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 QT_QPA_PLATFORM=offscreen "$BUILD/fuzz_$t" -max_total_time="$SECONDS_EACH" \
      -print_final_stats=1 -artifact_prefix="$found/" "$scratch" "tests/fuzz/corpus/$t" >"$BUILD/fuzz_$t.log" 2>&1; then
    echo "fuzz $t: ${SECONDS_EACH} s, $(grep -o 'cov: [0-9]*' "$BUILD/fuzz_$t.log" | tail -n 1), no finding"
  else
    rc=1
    echo "fuzz $t: FINDING, crash files:" $(ls "$found") "(in $found; log $BUILD/fuzz_$t.log)"
    tail -n 40 "$BUILD/fuzz_$t.log"
  fi
done
exit "$rc"
