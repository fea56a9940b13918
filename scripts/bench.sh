#!/usr/bin/env bash
# Builds the optimised benchmark build (build-bench) and runs every benchmark, each on a quiet
# machine where it can wait for one, then prints one table of every goal: benchmark, target, goal,
# measured, met or missed. Measures only: it fails nothing and is not part of the tests.
#
#   scripts/bench.sh [--full] [--only=REGEX] [--no-build]
#     --full       every size set (the default run takes the smaller ones, about 30 minutes)
#     --only=RE    only the benchmarks whose name (without bench_) matches RE
#     --no-build   run what build-bench holds
#   BENCH_QUIET_WAIT  seconds to wait for a quiet machine before each benchmark (600; 0: no wait)
#   BENCH_LOAD        the one-minute load that counts as quiet (1)
#   BENCH_TIMEOUT     seconds one benchmark may run (900)
#   BENCH_JOBS        build jobs (3)
#   BUILD_DIR         the build folder (build-bench)
# The output of each benchmark is kept in <build>/bench-out/, the table in <build>/bench-out/table.txt.
set -uo pipefail
cd "$(dirname "$0")/.."

FULL=0
ONLY=""
BUILD_STEP=1
for a in "$@"; do
  case "$a" in
    --full) FULL=1 ;;
    --only=*) ONLY="${a#--only=}" ;;
    --no-build) BUILD_STEP=0 ;;
    *) echo "usage: scripts/bench.sh [--full] [--only=REGEX] [--no-build]" >&2; exit 2 ;;
  esac
done
BUILD=${BUILD_DIR:-build-bench}
WAIT=${BENCH_QUIET_WAIT:-600}
QUIET=${BENCH_LOAD:-1}
LIMIT=${BENCH_TIMEOUT:-900}
JOBS=${BENCH_JOBS:-3}
OUT="$BUILD/bench-out"

if [ "$BUILD_STEP" = 1 ]; then
  if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  fi
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORZAN_TESTS=OFF -DDORZAN_BENCH=ON >/dev/null ||
    { echo "bench: configure failed" >&2; exit 0; }
  nice cmake --build "$BUILD" -j "$JOBS" || { echo "bench: build failed" >&2; exit 0; }
fi
mkdir -p "$OUT"
rm -f "$OUT"/*.txt

load_now() { cut -d' ' -f1 /proc/loadavg; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# Waits for the one-minute load to fall under BENCH_LOAD, at most BENCH_QUIET_WAIT seconds; says
# how it went ("quiet 0.42" or "busy 3.10").
quiet() {
  local waited=0
  while ! below "$(load_now)" "$QUIET" && [ "$waited" -lt "$WAIT" ]; do
    sleep 5
    waited=$((waited + 5))
  done
  if below "$(load_now)" "$QUIET"; then echo "quiet $(load_now)"; else echo "busy $(load_now)"; fi
}

# The arguments of one benchmark: the default run's smaller size sets, or everything.
args_of() {
  case "$1" in
    startup) if [ "$FULL" = 1 ]; then echo "--runs=5 --idle=60"; else echo "--runs=3 --idle=60 --idle_runs=1"; fi ;;
    reader_zoo) [ "$FULL" = 1 ] || echo "--zoo_sizes=16" ;;
    fight_soak) if [ "$FULL" = 1 ]; then echo "--secs=3600"; else echo "--secs=180"; fi ;;
    *) echo "" ;;
  esac
}

# The environment of one benchmark: the relay's memory run reads 200 lines by default (twice the
# reader's memory of read lines), 3,000 in full.
env_of() {
  case "$1" in
    relay_worker) [ "$FULL" = 1 ] || echo "DORZAN_BENCH_LINES=200" ;;
    *) echo "" ;;
  esac
}

# The X server some benchmarks need (the page benchmarks draw offscreen either way); the fight
# reader's idle pass grabs a 2160p game window, so its screen is that large.
xrun_of() {
  XRUN=()
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    local screen=1920x1080x24
    [ "$1" = fights ] && screen=3840x2160x24
    XRUN=(xvfb-run -a -s "-screen 0 $screen")
  fi
}
[ "$FULL" = 1 ] && export DORZAN_BENCH_FULL=1

start=$(date +%s)
ran=()
# The fight reader's benchmark ends with eight busy loops beside a fight: it runs last, so that no
# benchmark after it waits out the load it leaves.
exes=()
for exe in "$BUILD"/bench/bench_*; do
  [ "$(basename "$exe")" = bench_fights ] || exes+=("$exe")
done
[ -e "$BUILD/bench/bench_fights" ] && exes+=("$BUILD/bench/bench_fights")
for exe in "${exes[@]}"; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  name=${name#bench_}
  case "$name" in startup_client | startup_bare) continue ;; esac
  if [ -n "$ONLY" ] && ! [[ "$name" =~ $ONLY ]]; then continue; fi
  state=$(quiet)
  echo "== bench_$name ($state) $(date -u +%H:%M:%S)"
  t0=$(date +%s)
  # shellcheck disable=SC2046
  limit=$LIMIT
  xrun_of "$name"
  [ "$name" = fight_soak ] && [ "$FULL" = 1 ] && limit=$((LIMIT > 3900 ? LIMIT : 3900))  # its hour
  env $(env_of "$name") timeout --kill-after=30 "$limit" "${XRUN[@]}" "$exe" $(args_of "$name") \
    >"$OUT/$name.txt" 2>"$OUT/$name.err"
  rc=$?
  echo "$rc $state $(($(date +%s) - t0))" >"$OUT/$name.rc"
  grep -E '^target: ' "$OUT/$name.txt" || true
  ran+=("$name")
done

# The table: one row per target line; a wall goal also shows the CPU time its `cpu:` line gives.
{
  printf '%-14s %-38s %10s  %-30s %-7s %s\n' benchmark target goal measured result machine
  for name in "${ran[@]}"; do
    read -r rc state secs <"$OUT/$name.rc"
    rows=$(grep -cE '^target: ' "$OUT/$name.txt")
    if [ "$rows" = 0 ]; then
      why="no goal"
      [ "$rc" != 0 ] && why="failed (exit $rc, ${secs}s; see $OUT/$name.err)"
      printf '%-14s %-38s %10s  %-30s %-7s %s\n' "$name" "-" "-" "-" "$why" "$state"
      continue
    fi
    awk -v bench="$name" -v state="$state" -v rc="$rc" '
      /^cpu: / { cpu[$2] = $3 }
      /^target: / { n++; t[n] = $2; g[n] = $4; m[n] = $6; r[n] = $7 }
      END {
        for (i = 1; i <= n; i++) {
          meas = (t[i] in cpu) ? "wall " m[i] " (cpu " cpu[t[i]] ")" : m[i]
          printf "%-14s %-38s %10s  %-30s %-7s %s%s\n", bench, t[i], g[i], meas, r[i], state, rc != 0 ? " exit " rc : ""
        }
      }' "$OUT/$name.txt"
  done
  met=$(cat "$OUT"/*.txt 2>/dev/null | grep -cE '^target: .* met$')
  missed=$(cat "$OUT"/*.txt 2>/dev/null | grep -cE '^target: .* missed$')
  echo "$met met, $missed missed; $(((($(date +%s) - start) + 59) / 60)) min; $(nproc) cores; load now $(load_now)"
} | tee "$OUT/table.txt"
exit 0
