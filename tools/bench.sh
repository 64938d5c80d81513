#!/usr/bin/env bash
# Builds and runs every benchmark, prints one table of their ratios and writes the same figures
# as JSON to build/bench.json (the run before is kept as build/bench-previous.json).
#   tools/bench.sh [host|windows|all] [build|run]   (default all, both steps)
#   tools/bench.sh compare [OLD.json [NEW.json]]    two runs side by side (default: the last two)
# Benchmarks build in their own trees, without sanitizers: build/bench/host (LM_SANITIZE=OFF)
# and build/bench/win32 (build/bench/win64 where this machine cannot run 32-bit programs, as
# tools/wine/env.sh decides). The Windows build first builds SDL2 from Debian's source package
# (tools/setup/setup.sh sdl2, once), the sprite benchmark's peer. The Windows programs run under
# Wine on a private virtual display with a private PulseAudio null sink. Each program's full
# output is kept in build/bench/results/. A ratio compares the library with a reference measured
# in the same run (memcpy, the bare codec, a plain Direct3D 9 program, SDL2), so the figures hold
# on a busy machine better than times do; the table and the JSON give the load average before and
# after the run; run it again when they look noisy. The exit status is 1 when a benchmark failed.
#   LMLIB_BENCH_FRAMES   sprite benchmark frames per round at 1,000 sprites (default 60; Wine
#                        counts processor time in 10 ms ticks, so at 2 x 2 x 1,000 one round's
#                        processor time is only some 25 ticks: 200 frames make it finer)
#   LMLIB_BENCH_ROUNDS   sprite benchmark rounds, of which the median counts (default 5)
#   LMLIB_BENCH_TIMEOUT  seconds one benchmark program may take before it counts as failed
#                        (default 1800)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
REPORT=$ROOT/tools/bench_report.py
JSON=$ROOT/build/bench.json
PREVIOUS=$ROOT/build/bench-previous.json
if [ "${1:-}" = compare ]; then
  for f in "${2:-$PREVIOUS}" "${3:-$JSON}"; do
    [ -f "$f" ] || { echo "bench: no figures in $f (each run writes $JSON)" >&2; exit 2; }
  done
  exec python3 "$REPORT" compare "${2:-$PREVIOUS}" "${3:-$JSON}"
fi
which=${1:-all}
steps=${2:-both}
OUT=$ROOT/build/bench
RESULTS=$OUT/results
JOBS=${LMLIB_JOBS:-$(nproc)}
FRAMES=${LMLIB_BENCH_FRAMES:-60}
ROUNDS=${LMLIB_BENCH_ROUNDS:-5}
LIMIT=${LMLIB_BENCH_TIMEOUT:-1800}
mkdir -p "$RESULTS"
. "$ROOT/tools/wine/env.sh"
WIN=$LMLIB_WIN_BUILD
if [ "$WIN" = win32 ]; then ARCH=i686; else ARCH=x86_64; fi

# Every benchmark each build has (font, sprites and sound exist only on Windows).
HOST_BENCHES=(core_memory_bench file_lz_bench graphics_memimg_bench image_bench movie_bench)
WIN_BENCHES=(core_memory_bench file_lz_bench graphics_memimg_bench image_bench font_bench
  sound_bench movie_bench graphics_sprite_bench)

build_host() {
  cmake -S "$ROOT" -B "$OUT/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLM_SANITIZE=OFF >/dev/null
  # On past a benchmark that does not build: it shows as failed, the others still run.
  cmake --build "$OUT/host" -j"$JOBS" --target "${HOST_BENCHES[@]}" -- -k 0 || build_failed=1
}

build_windows() {
  "$ROOT/tools/setup/setup.sh" sdl2
  cmake -S "$ROOT" -B "$OUT/$WIN" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$ARCH.cmake" -DLM_BUILD_ROOT="$ROOT/build" \
    -DLM_BENCH_SDL2=ON >/dev/null
  cmake --build "$OUT/$WIN" -j"$JOBS" --target "${WIN_BENCHES[@]}" raw_sprites sdl_sprites \
    sound_test_files -- -k 0 || build_failed=1
}

# run LABEL PROGRAM [ARGUMENTS...]: keeps the output in results/LABEL.txt and says there when it
# failed; a Windows program (.exe) runs under Wine.
run() {
  local label=$1 program=$2
  shift 2
  echo "running $label" >&2
  if [ ! -f "$program" ]; then
    echo "FAILED (not built)" >"$RESULTS/$label.txt"
    return
  fi
  local command=("$program") status=0
  case $program in *.exe) command=("$ROOT/tools/wine/run.sh" "$program") ;; esac
  timeout -k 10 "$LIMIT" "${command[@]}" "$@" >"$RESULTS/$label.txt" 2>&1 || status=$?
  if [ "$status" -eq 124 ]; then
    echo "FAILED (no end after $LIMIT s)" >>"$RESULTS/$label.txt"
  elif [ "$status" -ne 0 ]; then
    echo "FAILED (exit $status)" >>"$RESULTS/$label.txt"
  fi
}

run_host() {
  local b
  for b in "${HOST_BENCHES[@]}"; do run "host-$b" "$OUT/host/bin/$b"; done
}

run_windows() {
  . "$ROOT/tools/xvfb.sh"
  . "$ROOT/tools/pulse.sh"
  # A prefix of the benchmarks' own, so that no other run's wineserver is shared.
  local prefix=$OUT/wine
  if [ ! -d "$prefix" ]; then
    cp -a "$ROOT/build/wine" "$prefix"
  fi
  export LMLIB_WINEPREFIX=$prefix
  start_xvfb 1024x768x24
  # The sound benchmark's stream thread needs a sound device; without one it says so.
  start_pulse || echo "no PulseAudio: the sound benchmark runs without a device" >&2
  # shellcheck disable=SC2064  # the processes are known now
  trap "stop_pulse; stop_xvfb; WINEPREFIX='$prefix' wineserver -k 2>/dev/null || true" EXIT
  local b args
  for b in "${WIN_BENCHES[@]}"; do
    case $b in
      sound_bench) args=("Z:$OUT/$WIN/tests/sound/files") ;;
      graphics_sprite_bench) args=("$FRAMES" "$ROUNDS") ;;
      *) args=() ;;
    esac
    run "$WIN-$b" "$OUT/$WIN/bin/$b.exe" "${args[@]}"
  done
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

report() {
  local commit status=0
  commit=$(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)
  if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    commit="$commit with changes"
  fi
  if [ -f "$JSON" ]; then mv -f "$JSON" "$PREVIOUS"; fi
  echo "load average (1, 5, 15 min): $load_before before, $(load) after; $(nproc) processors"
  python3 "$REPORT" table "$RESULTS" "$JSON" "date=$(date -u +%Y-%m-%dT%H:%M:%SZ)" \
    "commit=$commit" "builds=$which" "windows_build=$WIN" "processors=$(nproc)" \
    "load_before=$load_before" "load_after=$(load)" "sprite_frames=$FRAMES" \
    "sprite_rounds=$ROUNDS" || status=$?
  echo "figures written to $JSON (tools/bench.sh compare: this run against the one before)"
  return "$status"
}

case $which in host | windows | all) ;; *)
  echo "usage: tools/bench.sh [host|windows|all] [build|run]   tools/bench.sh compare [OLD NEW]" >&2
  exit 2
  ;;
esac
case $steps in build | run | both) ;; *)
  echo "usage: tools/bench.sh [host|windows|all] [build|run]" >&2
  exit 2
  ;;
esac
build_failed=""
if [ "$steps" != run ]; then
  case $which in
    host) build_host ;;
    windows) build_windows ;;
    all) build_host; build_windows ;;
  esac
fi
if [ -n "$build_failed" ]; then echo "bench: some benchmarks did not build (above)" >&2; fi
if [ "$steps" = build ]; then
  if [ -n "$build_failed" ]; then exit 1; fi
  exit 0
fi
rm -f "$RESULTS"/*.txt
load_before=$(load)
case $which in
  host) run_host ;;
  windows) run_windows ;;
  all) run_host; run_windows ;;
esac
report
