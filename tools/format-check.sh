#!/bin/bash
# Checks that the C and C++ sources are formatted as .clang-format says; lists the files that
# are not and exits 1. With --fix, formats them in place instead.
#
#   tools/format-check.sh [--fix] [FILE...]     (no files: every source of the tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "format-check: clang-format is missing (apt-get install clang-format)" >&2
  exit 2
fi
fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) \
    -print | sed 's|^\./||' | sort)
fi
bad=0
for file in "${files[@]}"; do
  if [ $fix -eq 1 ]; then
    "$format" -i --style=file "$file"
  elif ! "$format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file"
    bad=1
  fi
done
if [ $bad -ne 0 ]; then
  echo "format-check: run tools/format-check.sh --fix FILE... (or clang-format -i) on the files above" >&2
fi
exit $bad
