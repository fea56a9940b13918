#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check_format.sh
BUILD=${BUILD_DIR:-build-test}
JOBS=${JOBS:-$(nproc)}
# -O1 and line tables only: the sanitizers still name file and line, and the build takes half the time;
# the core compiles in batches of files (DORZAN_UNITY), a third of its time on two cores.
# The benchmarks are built by the optimised build that measures them (README), not under the sanitizers.
# The core is one shared library here: linked into each of the hundred programs, it took 12 GB of disk.
FLAGS="-O1 -g1 -DNDEBUG"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORZAN_SANITIZE=ON -DDORZAN_SHARED_CORE=ON -DDORZAN_BENCH=OFF -DDORZAN_UNITY=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$FLAGS" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$FLAGS" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
# Many rows spend most of their time waiting (on an X server, a child program, the link's timers): on a
# machine of few cores at least four run at once, so one row's waits are another's processor time.
TEST_JOBS=$((JOBS < 4 ? 4 : JOBS))
# The rows that time the link's waits run once the rest is done, side by side: they mostly wait (a third
# of a core between them), so the machine stays quiet for them.
CLOCK_JOBS=$((JOBS < 8 ? 8 : JOBS))
rc=0
ctest --output-on-failure -j "$TEST_JOBS" -LE clock "$@" || rc=$?
ctest --output-on-failure -j "$CLOCK_JOBS" -L clock "$@" || rc=$?
exit "$rc"
