#!/usr/bin/env bash
# Runs the Windows stage and the end-to-end stage of tools/test.sh RUNS times in a row, with no
# retries, and prints per test how many runs failed and its slowest time. Not part of CI: it
# finds the tests that fail now and then. Needs the Windows build built (tools/build.sh).
#   tools/stress-tests.sh RUNS [ctest arguments...]   e.g. -R movie to stress some tests only
#   LMLIB_WINEPREFIX=DIR   a prefix of its own (default build/wine, as tools/test.sh uses)
# ctest's output of every run is kept in build/stress-tests/ (run-N-windows.log, run-N-e2e.log).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
runs=${1:?usage: tools/stress-tests.sh RUNS [ctest arguments...]}
shift
case $runs in '' | *[!0-9]*) echo "stress-tests: RUNS must be a number" >&2; exit 2 ;; esac
# shellcheck source=tools/wine/env.sh
. tools/wine/env.sh
[ -f "build/$LMLIB_WIN_BUILD/CTestTestfile.cmake" ] ||
  { echo "stress-tests: build/$LMLIB_WIN_BUILD is not built: run tools/build.sh $LMLIB_WIN_BUILD" >&2; exit 1; }
out=$ROOT/build/stress-tests
mkdir -p "$out"
rm -f "$out"/run-*
# shellcheck source=tools/test-session.sh
. tools/test-session.sh
trap stop_test_session EXIT
start_test_session || exit 1
echo "stress-tests: $runs runs of the Windows and end-to-end stages (build/$LMLIB_WIN_BUILD, prefix $WINEPREFIX)"
start=$(date +%s)
for run in $(seq "$runs"); do
  for stage in windows e2e; do
    log=$out/run-$run-$stage.log
    if [ "$stage" = windows ]; then
      windows_tests --output-junit "$out/run-$run-$stage.xml" "$@" >"$log" 2>&1 || true
    else
      e2e_runs --output-junit "$out/run-$run-$stage.xml" "$@" >"$log" 2>&1 || true
    fi
    echo "run $run, $stage: $(grep -E '^[0-9]+% tests passed' "$log" || echo 'no result (see the log)');" \
      "load $(cut -d' ' -f1-3 /proc/loadavg)"
  done
done
echo "stress-tests: $runs runs in $(( ($(date +%s) - start) / 60 )) min"
# Per test: failed runs of those it ran in, and its slowest run.
python3 - "$runs" "$out"/run-*.xml <<'EOF'
import sys
import xml.etree.ElementTree as ET

runs = int(sys.argv[1])
tests = {}
for path in sys.argv[2:]:
    for case in ET.parse(path).getroot().iter("testcase"):
        entry = tests.setdefault(case.get("name"), {"ran": 0, "failed": 0, "slowest": 0.0})
        if case.get("status") in ("notrun", "disabled"):
            continue
        entry["ran"] += 1
        entry["failed"] += case.get("status") != "run"
        entry["slowest"] = max(entry["slowest"], float(case.get("time") or 0))
width = max((len(name) for name in tests), default=4)
print(f"{'test':<{width}}  failed/runs  slowest")
for name in sorted(tests, key=lambda n: (-tests[n]["failed"], n)):
    t = tests[name]
    print(f"{name:<{width}}  {t['failed']:>6}/{t['ran']:<4}  {t['slowest']:6.1f} s")
failed = sum(t["failed"] for t in tests.values())
print(f"stress-tests: {len(tests)} tests, {failed} failed runs in all")
sys.exit(1 if failed or not tests else 0)
EOF
