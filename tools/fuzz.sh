#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer: build/fuzz) and runs every fuzz target SECONDS each
# (default 60), one after another, from its seeds and every input that once crashed it. Prints
# per target the executions, the corpus it grew and its findings; exits 1 when any target found
# something. Findings are kept in build/fuzz/findings/<target>/ (crash-*, leak-*, timeout-*,
# oom-*): a fixed one goes into fuzz/<folder>/crashes/<target>/, where the host build's replay
# test of the target runs it from then on.
#   tools/fuzz.sh [SECONDS] [TARGET...]
# LMLIB_FUZZ_NO_BUILD=1 runs the targets already built, so several runs of this script can share
# one build (one list of targets each) while the tree is being edited.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build/fuzz
seconds=${1:-60}
shift || true
case $seconds in '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2 ;; esac

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (run tools/setup/setup.sh)" >&2; exit 1; }
if [ "${LMLIB_FUZZ_NO_BUILD:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DLM_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j"${LMLIB_JOBS:-$(nproc)}"
fi

# The targets as the fuzz tree lists them: name, seed folder, crash folder.
mapfile -t lines < "$BUILD/fuzz-targets.txt"
wanted=("$@")
failed=0
report=()
for line in "${lines[@]}"; do
  IFS=$'\t' read -r name seeds crashes <<< "$line"
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  # A fresh corpus each run, so every run starts from the same seeds.
  work=$BUILD/run/$name
  findings=$BUILD/findings/$name
  rm -rf "$work"
  mkdir -p "$work/corpus" "$findings"
  dirs=("$work/corpus" "$seeds")
  [ -d "$crashes" ] && dirs+=("$crashes")
  before=$(find "$findings" -type f | wc -l)
  echo "== $name: ${seconds} s"
  status=0
  # Each input gets 10 s; a slower one is a finding (a hang) as much as a crash is.
  (cd "$work" && "$BUILD/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${dirs[@]}") > "$work/log.txt" 2>&1 ||
    status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -n 1)
  time=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\2/p' "$work/log.txt" | tail -n 1)
  found=$(( $(find "$findings" -type f | wc -l) - before ))
  corpus=$(find "$work/corpus" -type f | wc -l)
  if [ "$status" -ne 0 ] && [ "$found" -eq 0 ]; then found=1; fi  # died without an artifact
  line=$(printf '%-32s %12s executions %6s s %6s new corpus %3s findings' "$name" \
    "${execs:-?}" "${time:-$seconds}" "$corpus" "$found")
  echo "$line"
  report+=("$line")
  if [ "$found" -ne 0 ]; then
    failed=1
    grep -m 3 -E '^==[0-9]+==ERROR|^SUMMARY|deadly signal|Test unit written' "$work/log.txt" || true
    echo "   log: $work/log.txt, findings: $findings"
  fi
done
echo "== summary (${seconds} s each)"
printf '%s\n' "${report[@]}"
exit "$failed"
