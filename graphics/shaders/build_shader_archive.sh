#!/usr/bin/env bash
# Builds the embedded shader archive: assembles every shader source with lmshaderasm (under
# Wine, in a private prefix of the build tree), lays the code out as the packs and the named
# filter shaders, packs them with lmarc, compresses the whole archive with lmarc and writes it
# as a C++ byte block.
#   build_shader_archive.sh SRC_DIR OUT_DIR OUTPUT.cpp WINE WINEARCH ASM_EXE LMARC LMARC_WINE
#                           [LMARC_WINE_LOADER]
# LMARC_WINE is 1 when lmarc is a Windows program of the build (run under LMARC_WINE_LOADER, in a
# prefix of that loader's word size), 0 for a native one.
set -euo pipefail
src=$1 out=$2 output=$3 wine=$4 arch=$5 asm=$6 lmarc=$7 lmarc_wine=$8 lmarc_loader=${9:-$4}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail() { echo "shader archive: $*" >&2; exit 1; }
command -v "$wine" >/dev/null 2>&1 || fail "Wine ($wine) is needed to assemble the shaders; install wine"
command -v python3 >/dev/null 2>&1 || fail "python3 is needed to lay out the shader packs"

# Build-time Wine: its own prefix, no display, no Mono/Gecko prompts, quiet.
export WINEPREFIX=$out/wine-$arch WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
run_wine() { "$wine" "$@" </dev/null; }
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver=$(dirname "$(command -v "$wine")")/wineserver
[ -x "$wineserver" ] && trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT

mkdir -p "$out/src" "$out/bin" "$out/archive"
python3 "$here/make_packs.py" rgba "$src/RgbaMix.psa.in" "$out/src"
python3 "$here/make_packs.py" generate "$out/src"
args=()
for f in "$src"/*.vsa "$src"/*.psa "$out"/src/*.psa; do
  base=$(basename "$f")
  case $base in *.vsa) ext=vso ;; *) ext=pso ;; esac
  args+=("$f" "$out/bin/${base%.*}.$ext")
done
# A Windows command line holds at most 32,767 characters, which the whole list passes in a build
# tree with a long path: the assembler gets the pairs in batches.
batch=32
for ((i = 0; i < ${#args[@]}; i += 2 * batch)); do
  run_wine "$asm" "${args[@]:i:2*batch}" || fail "assembling the shaders failed (see the line above)"
done
python3 "$here/make_packs.py" packs "$out/bin" "$out/archive"
rm -f "$out/shaders.lma" "$out/shaders.lz"
if [ "$lmarc_wine" = 1 ]; then
  lmarc_arch=win32
  case $lmarc_loader in *64) lmarc_arch=win64 ;; esac
  run_lmarc() {
    WINEPREFIX=$out/wine-$lmarc_arch WINEARCH=$lmarc_arch "$lmarc_loader" "$lmarc" "$@" </dev/null
  }
  run_lmarc pack "$out/archive" "$out/shaders.lma" --quiet || fail "lmarc pack failed"
  run_lmarc lz "$out/shaders.lma" "$out/shaders.lz" || fail "lmarc lz failed"
  WINEPREFIX=$out/wine-$lmarc_arch wineserver -k >/dev/null 2>&1 || true
else
  "$lmarc" pack "$out/archive" "$out/shaders.lma" --quiet || fail "lmarc pack failed"
  "$lmarc" lz "$out/shaders.lma" "$out/shaders.lz" || fail "lmarc lz failed"
fi
python3 "$here/make_packs.py" embed "$out/shaders.lz" "$output"
