#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h' 2>/dev/null || find src tests bench tools -name '*.cpp' -o -name '*.h' -o -name '*.c')
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Unformatted sources above: run clang-format -i on them." >&2
  exit 1
fi
