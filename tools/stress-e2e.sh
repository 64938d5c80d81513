#!/usr/bin/env bash
# Runs the end-to-end application test many times in a row on both virtual screens (window mode
# on 1024 x 768, full screen on 640 x 480) and counts the runs that showed the picture and ended
# on the key. Not part of CI: it finds rare start-up races.
#   tools/stress-e2e.sh [RUNS]        (default 50; needs a built Windows build and the prefix)
#   LMLIB_STRESS_SCREENS="640x480x24" picks the screens (default both).
# Logs and screenshots of failed runs are kept in build/stress/.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
runs=${1:-50}
# shellcheck source=tools/wine/env.sh
. tools/wine/env.sh
exe=${LMLIB_STRESS_EXE:-build/$LMLIB_WIN_BUILD/bin/lmapp.exe}
[ -f "$exe" ] || { echo "stress: $exe is missing: run tools/build.sh $LMLIB_WIN_BUILD first" >&2; exit 1; }
out=build/stress
mkdir -p "$out"
echo "stress: $runs runs per screen of $exe ($LMLIB_WIN_BUILD build)"
total_failed=0
for screen in ${LMLIB_STRESS_SCREENS:-1024x768x24 640x480x24}; do
  ok=0 focused=0 slow=0 failed=0
  for i in $(seq "$runs"); do
    log=$out/$screen-$i.txt
    if python3 tests/app/run_app.py --exe "$exe" --picture app/816x880.png --screen "$screen" \
        --compare --expect-log tests/app/expected_log.txt --screenshot "$out/$screen-$i.png" \
        > "$log" 2>&1; then
      ok=$((ok + 1))
      if grep -q '^note: no picture' "$log"; then
        focused=$((focused + 1))
      elif grep -q '^note: slow start' "$log"; then
        slow=$((slow + 1)); rm -f "$log"
      else
        rm -f "$log"
      fi
      rm -f "$out/$screen-$i.png"
    else
      failed=$((failed + 1))
      echo "  run $i on $screen failed: $(grep -A3 '^FAILED' "$log" | tail -n +2 | tr -s ' ' | paste -sd ';')"
    fi
  done
  echo "$screen: $ok of $runs showed the picture and ended on the key ($focused needed a click on the window, $slow took over 10 s to show it; $failed failed)"
  total_failed=$((total_failed + failed))
done
exit $(( total_failed > 0 ? 1 : 0 ))
