#!/usr/bin/env bash
# Builds and runs every benchmark and prints one table of their ratios.
#   tools/bench.sh [host|windows|all]     (default all)
# Benchmarks build in their own trees, without sanitizers: build/bench/host (LM_SANITIZE=OFF)
# and build/bench/win32 (build/bench/win64 where this machine cannot run 32-bit programs, as
# tools/wine/env.sh decides). The Windows ones run under Wine on a private virtual display. Each
# program's full output is kept in build/bench/results/. A ratio compares the library with a
# reference measured in the same run (memcpy, the bare codec, a plain Direct3D 9 program), so the
# figures hold on a busy machine better than times do; run it again when they look noisy.
#   LMLIB_BENCH_FRAMES  sprite benchmark frames per round at 1,000 sprites (default 60)
#   LMLIB_BENCH_ROUNDS  sprite benchmark rounds, of which the median counts (default 5)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
which=${1:-all}
OUT=$ROOT/build/bench
RESULTS=$OUT/results
JOBS=${LMLIB_JOBS:-$(nproc)}
FRAMES=${LMLIB_BENCH_FRAMES:-60}
ROUNDS=${LMLIB_BENCH_ROUNDS:-5}
mkdir -p "$RESULTS"
. "$ROOT/tools/wine/env.sh"
WIN=$LMLIB_WIN_BUILD
if [ "$WIN" = win32 ]; then ARCH=i686; else ARCH=x86_64; fi

HOST_BENCHES=(core_memory_bench file_lz_bench graphics_memimg_bench image_bench movie_bench)
WIN_BENCHES=(graphics_memimg_bench image_bench graphics_sprite_bench font_bench movie_bench)

build_host() {
  cmake -S "$ROOT" -B "$OUT/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLM_SANITIZE=OFF >/dev/null
  cmake --build "$OUT/host" -j"$JOBS" --target "${HOST_BENCHES[@]}"
}

build_windows() {
  cmake -S "$ROOT" -B "$OUT/$WIN" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$ARCH.cmake" -DLM_BUILD_ROOT="$ROOT/build" >/dev/null
  cmake --build "$OUT/$WIN" -j"$JOBS" --target "${WIN_BENCHES[@]}" raw_sprites
}

# run NAME LABEL COMMAND...: keeps the output in results/LABEL.txt, and says when it failed.
run() {
  local label=$1
  shift
  echo "running $label" >&2
  local status=0
  "$@" >"$RESULTS/$label.txt" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then echo "FAILED (exit $status)" >>"$RESULTS/$label.txt"; fi
}

run_host() {
  local b
  for b in "${HOST_BENCHES[@]}"; do run "host-$b" "$OUT/host/bin/$b"; done
}

run_windows() {
  . "$ROOT/tools/xvfb.sh"
  # A prefix of the benchmarks' own, so that no other run's wineserver is shared.
  local prefix=$OUT/wine
  if [ ! -d "$prefix" ]; then
    cp -a "$ROOT/build/wine" "$prefix"
  fi
  export LMLIB_WINEPREFIX=$prefix
  start_xvfb 1024x768x24
  # shellcheck disable=SC2064  # the display's process is known now
  trap "stop_xvfb; WINEPREFIX='$prefix' wineserver -k 2>/dev/null || true" EXIT
  local b
  for b in graphics_memimg_bench image_bench font_bench movie_bench; do
    run "$WIN-$b" "$ROOT/tools/wine/run.sh" "$OUT/$WIN/bin/$b.exe"
  done
  run "$WIN-graphics_sprite_bench" "$ROOT/tools/wine/run.sh" \
    "$OUT/$WIN/bin/graphics_sprite_bench.exe" "$FRAMES" "$ROUNDS"
}

# One row per figure: every output line that carries a ratio, with its target when it has one.
table() {
  local file label line ratio target
  printf '%-32s %-70s %8s %12s\n' benchmark case ratio target
  for file in "$RESULTS"/*.txt; do
    label=$(basename "$file" .txt)
    while IFS= read -r line; do
      case $line in
        *FAILED*) printf '%-32s %-70s %8s %12s\n' "$label" "$line" - - ;;
        *ratio*)
          # The number after the word and its lower-case qualifier ("ratio to memset 0.42"); in
          # "ratio LZ 29.8%" it is a size, not a ratio of times.
          ratio=$(sed -nE 's/.*ratio( [a-z]+)* +([0-9]+\.[0-9]+).*/\2/p' <<<"$line")
          [ -n "$ratio" ] || continue
          target=$(sed -nE 's/.*\(target ([^)]*)\).*/\1/p' <<<"$line")
          line=$(sed -E 's/ +/ /g; s/^ //' <<<"$line")
          printf '%-32s %-70.70s %8s %12s\n' "$label" "$line" "$ratio" "${target:--}"
          ;;
      esac
    done <"$file"
  done
}

rm -f "$RESULTS"/*.txt
case $which in
  host) build_host; run_host ;;
  windows) build_windows; run_windows ;;
  all) build_host; build_windows; run_host; run_windows ;;
  *) echo "usage: tools/bench.sh [host|windows|all]" >&2; exit 2 ;;
esac
table
