#!/usr/bin/env bash
# Prints each ctest row's processor time (user + system of the row and everything it waited for) and
# wall time, a few rows at a time: what the suite costs on a machine of fewer cores, whatever the load.
# Usage: scripts/row_cpu.sh BUILD_DIR [PARALLEL] [ctest selection, e.g. -L clock or -R zoo]
set -uo pipefail
build=$(cd "$1" && pwd)
par=${2:-3}
shift $(($# < 2 ? $# : 2))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$build"
# Disabled rows are left out.
ctest -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | grep -v ' (Disabled)$' >"$out/rows"
run_row() {
  local row=$1 out=$2
  /usr/bin/time -o "$out/$row.time" -f '%U %S %e' ctest -R "^${row}\$" >"$out/$row.log" 2>&1
  local rc=$?
  read -r u s e < <(tail -n 1 "$out/$row.time")
  printf '%s %.2f %.2f %s\n' "$row" "$(echo "$u + $s" | bc)" "$e" "$([ $rc -eq 0 ] && echo ok || echo FAILED)"
  [ $rc -eq 0 ] || sed "s/^/$row: /" "$out/$row.log" | tail -n 30 >&2
}
export -f run_row
xargs -P "$par" -I{} bash -c 'run_row "$1" "$2"' _ {} "$out" <"$out/rows" | tee "$out/all"
awk '{c += $2; w += $3} END {printf "rows %d: cpu %.1f s, wall summed %.1f s\n", NR, c, w}' "$out/all"
