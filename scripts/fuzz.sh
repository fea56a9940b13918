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
TARGETS=(events settings worker_pipe)
# Only the fuzz programs: the client program beside them checks nothing here.
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"
# The entries keep to folders of their own; should one miss, the user's data folder is a scratch one.
export LOCALAPPDATA
LOCALAPPDATA=$(mktemp -d)
trap 'rm -rf "$LOCALAPPDATA"' EXIT
# One run per core at a time (each is one process and its seconds are wall time), each with its own
# scratch data folder.
run_one() {
  local t=$1
  # New inputs go to a scratch folder; the committed corpus is only read.
  local scratch="$BUILD/new/$t" found="$BUILD/found/$t"
  rm -rf "$found"
  mkdir -p "$scratch" "$found" "$LOCALAPPDATA/$t"
  if LOCALAPPDATA="$LOCALAPPDATA/$t" ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 QT_QPA_PLATFORM=offscreen "$BUILD/fuzz_$t" -max_total_time="$SECONDS_EACH" \
      -print_final_stats=1 -artifact_prefix="$found/" "$scratch" "tests/fuzz/corpus/$t" >"$BUILD/fuzz_$t.log" 2>&1; then
    echo "fuzz $t: ${SECONDS_EACH} s, $(grep -o 'cov: [0-9]*' "$BUILD/fuzz_$t.log" | tail -n 1), no finding" >"$BUILD/fuzz_$t.result"
  else
    {
      echo "fuzz $t: FINDING, crash files:" $(ls "$found") "(in $found; log $BUILD/fuzz_$t.log)"
      tail -n 40 "$BUILD/fuzz_$t.log"
    } >"$BUILD/fuzz_$t.result"
  fi
}
for t in "${TARGETS[@]}"; do
  rm -f "$BUILD/fuzz_$t.result"
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do
    wait -n || true
  done
  run_one "$t" &
done
wait || true
rc=0
for t in "${TARGETS[@]}"; do
  if [ ! -s "$BUILD/fuzz_$t.result" ]; then
    rc=1
    echo "fuzz $t: the run ended without a result (log $BUILD/fuzz_$t.log)"
    continue
  fi
  cat "$BUILD/fuzz_$t.result"
  grep -q '^fuzz [a-z_]*: FINDING' "$BUILD/fuzz_$t.result" && rc=1
done
exit "$rc"
