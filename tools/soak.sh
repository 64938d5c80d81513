#!/usr/bin/env bash
# Runs the soak (bin/lmsoak.exe of the Windows build, tests/soak) for MINUTES minutes on a
# display of the game's size (640 x 480, where switching to full screen is real), a null sink and
# a Wine server of its own (tests/soak/run_soak.sh): sprites, text, a looping movie and Ogg
# stream, graphics loaded and deleted on the loading threads, the device rebuilt and the screen
# switched between window and full screen every 20 s (the graphics reloaded after each switch),
# the window deactivated and activated again. It prints the library's allocations, the private
# bytes and the handle count once a second and passes when each ends within 1 % of its value
# after the first minute, every switch was made, the window was never left inactive and the
# allocation dump at the end of Log.txt is empty. CI runs the one-minute form as the ctest
# soak_1min.
#   tools/soak.sh MINUTES        (2 or more; needs the Windows build: tools/build.sh)
#   LMLIB_WINEPREFIX=DIR         a prefix of its own (default build/wine); its Wine server is
#                                ended before and after the run
# The output and Log.txt are kept in build/soak/.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
minutes=${1:?usage: tools/soak.sh MINUTES}
case $minutes in '' | *[!0-9]*) echo "soak: MINUTES must be a number" >&2; exit 2 ;; esac
[ "$minutes" -ge 2 ] || { echo "soak: 2 minutes or more (the first minute is the warm-up)" >&2; exit 2; }
# shellcheck source=tools/wine/env.sh
. tools/wine/env.sh
build=build/$LMLIB_WIN_BUILD
for f in "$build/bin/lmsoak.exe" "$build/tests/soak/files/.complete"; do
  [ -e "$f" ] || { echo "soak: $f is missing: run tools/build.sh $LMLIB_WIN_BUILD" >&2; exit 1; }
done
out=$ROOT/build/soak
rm -rf "$out"
mkdir -p "$out"
cp "$build"/tests/soak/files/soak_* "$out/"
# A copy of the program: a build during a long run may relink the one in the build tree.
cp "$build/bin/lmsoak.exe" "$out/lmsoak.exe"
# A cycle (window and full screen, 20 s each) is 40 s: the run ends at a cycle's start, like the
# sample after the first minute it is compared with.
seconds=$(( (minutes * 60 + 39) / 40 * 40 ))
echo "soak: $seconds s (build/$LMLIB_WIN_BUILD); output in $out/soak.txt"
code=0
bash tests/soak/run_soak.sh "$out/lmsoak.exe" "$out" "$seconds" 20 60 \
  | tee "$out/soak.txt" || code=$?
exit "$code"
