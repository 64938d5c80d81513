#!/usr/bin/env bash
# Prepares a Debian 12 machine (as root) for both builds: packages, the cross-built codec
# libraries (for the 32-bit product build and the 64-bit test build), and a Wine prefix. Every stage checks what is already there, so a second
# run finishes in a second or two.
#
#   tools/setup/setup.sh            everything
#   tools/setup/setup.sh packages   one stage (packages | deps | wine | sdl2)
# The sdl2 stage is not part of everything: SDL2 is only the sprite benchmark's peer, and
# tools/bench.sh runs that stage itself before it builds the benchmarks.
set -euo pipefail
trap 'echo "setup.sh: failed: $BASH_COMMAND (line $LINENO)" >&2' ERR

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${LMLIB_BUILD:-$ROOT/build}
DEPS=$BUILD/deps
WINEPREFIX_DIR=$BUILD/wine

say() { printf '[setup] %s\n' "$*"; }

PACKAGES=(
  # the cross toolchain and the Windows side of zlib
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev libz-mingw-w64-dev nasm
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  # building
  cmake ninja-build make pkg-config g++ clang libclang-rt-14-dev dpkg-dev autoconf automake libtool
  # host build's codecs and tests
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libogg-dev libvorbis-dev libtheora-dev googletest
  # running the Windows build
  wine wine32:i386 wine64 xvfb xauth x11-utils xdotool imagemagick
  fonts-ipafont-gothic fonts-ipafont-mincho pulseaudio pulseaudio-utils
  # Direct3D 9 under Wine runs on Mesa: one driver set per Wine architecture
  libgl1 libglx-mesa0 libgl1-mesa-dri libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386
  # DirectSound (through PulseAudio) and the DirectShow filters (through GStreamer), both sides
  libpulse0 libpulse0:i386
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
  # sound and movie test files, made by Debian's own tools
  sox vorbis-tools lame mpg123 gstreamer1.0-tools
  # test helpers and checks
  python3 libc-bin shellcheck clang-format
  lz4  # the LZ benchmark's peer compressor
  # the API reference built from the public header
  doxygen
)

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

add_source_entries() {
  # apt-get source needs deb-src lines for the same archive as the machine's deb lines.
  if grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      > /etc/apt/sources.list.d/lmlib-src.sources
  elif [ -f /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/lmlib-src.list
  fi
  APT_UPDATED=""
}

APT_UPDATED=""
apt_update() {
  if [ -z "$APT_UPDATED" ]; then
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    APT_UPDATED=1
  fi
}

stage_packages() {
  local need_i386=""
  dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
  local missing
  missing=$(missing_packages | tr '\n' ' ')
  if [ -z "$need_i386" ] && [ -z "$missing" ]; then
    say "packages: all present"
    return
  fi
  [ -n "$need_i386" ] && dpkg --add-architecture i386
  add_source_entries
  apt_update
  say "packages: installing $missing"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${PACKAGES[@]}" > "$BUILD/apt.log" 2>&1 || {
      tail -n 40 "$BUILD/apt.log"; exit 1; }
}

fetch_source() {
  # $1 = source package name; plain names would ask for security versions the archive lacks.
  local name=$1 dir=$DEPS/src
  mkdir -p "$dir"
  if ! ls "$dir"/"$name"_*.dsc >/dev/null 2>&1; then
    add_source_entries
    apt_update
    (cd "$dir" && apt-get source -qq --download-only "$name/bookworm" >/dev/null)
  fi
  local dsc
  dsc=$(find "$dir" -maxdepth 1 -name "${name}_*.dsc" | sort | head -n 1)
  local out=$dir/$name-$arch  # autotools build in the source tree: one copy per architecture
  if [ ! -d "$out" ]; then
    (cd "$dir" && dpkg-source --no-check -x "$dsc" "$out" >/dev/null)
  fi
  patch_source "$name" "$out"
  echo "$out"
}

# Our own fixes to Debian's sources: tools/setup/<source package>-*.patch, each saying at its
# head why. A patch that already reverses cleanly is in the copy and is left alone.
patch_source() {
  local name=$1 dir=$2 p
  for p in "$ROOT"/tools/setup/"$name"-*.patch; do
    [ -f "$p" ] || continue
    patch -d "$dir" -p1 -R -s -f --dry-run < "$p" >/dev/null 2>&1 && continue
    patch -d "$dir" -p1 -s -f < "$p" >&2 || { echo "setup: $p does not apply to $dir" >&2; exit 1; }
  done
}

# One line naming a package's patches as they are now: a finished build of the libraries keeps
# it, so a package whose patches changed since is built again.
patch_stamp() {
  cat "$ROOT"/tools/setup/"$1"-*.patch 2>/dev/null | sha256sum | cut -d' ' -f1
}

deps_failed() {
  tail -n 40 "$DEPS/build-$arch.log" >&2
  echo "setup: building the codec libraries failed (log: $DEPS/build-$arch.log)" >&2
  exit 1
}

autotools_build() {
  # $1 = source dir, remaining = extra configure flags
  local src=$1; shift
  (cd "$src" && ./configure --host="$HOST" --prefix="$PREFIX" --enable-static --disable-shared \
      CPPFLAGS="-I$PREFIX/include" LDFLAGS="-L$PREFIX/lib" "$@" \
    && make -j"$(nproc)" && make install) >> "$DEPS/build-$arch.log" 2>&1 || deps_failed
}

build_libvorbis() {
  local src
  src=$(fetch_source libvorbis)
  autotools_build "$src" --with-ogg="$PREFIX"
  patch_stamp libvorbis > "$PREFIX/.libvorbis-patches"
}

stage_deps() {
  build_deps i686
  build_deps x86_64
}

build_deps() {
  local arch=$1
  HOST=$arch-w64-mingw32
  PREFIX=$DEPS/$arch
  export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig
  local src
  if [ -f "$PREFIX/.complete" ]; then
    if [ "$(cat "$PREFIX/.libvorbis-patches" 2>/dev/null)" != "$(patch_stamp libvorbis)" ]; then
      say "deps: libvorbis again ($arch), its patches changed"
      build_libvorbis
    fi
    say "deps: present in $PREFIX"
    return
  fi
  mkdir -p "$PREFIX/lib" "$PREFIX/include"
  say "deps: libpng ($arch)"
  src=$(fetch_source libpng1.6)
  autotools_build "$src"
  say "deps: libjpeg-turbo ($arch)"
  src=$(fetch_source libjpeg-turbo)
  rm -rf "$src/build-$arch"
  mkdir -p "$src/build-$arch"
  (cd "$src/build-$arch" && cmake .. -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$arch.cmake" \
      -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF \
      -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON \
    && ninja && ninja install) >> "$DEPS/build-$arch.log" 2>&1 || deps_failed
  say "deps: libogg ($arch)"
  src=$(fetch_source libogg)
  autotools_build "$src"
  say "deps: libvorbis ($arch)"
  build_libvorbis
  say "deps: libtheora ($arch)"
  src=$(fetch_source libtheora)
  (cd "$src" && ./configure --host="$HOST" --prefix="$PREFIX" --enable-static --disable-shared \
      --with-ogg="$PREFIX" --with-vorbis="$PREFIX" --disable-examples --disable-oggtest \
      --disable-vorbistest --disable-sdltest --disable-encode \
    && make -C lib -j"$(nproc)" && make -C lib install \
    && make -C include install) >> "$DEPS/build-$arch.log" 2>&1 || deps_failed
  touch "$PREFIX/.complete"
}

# SDL2 from Debian's source package, static, into build/deps/sdl2/<arch>: the program a game
# programmer would otherwise draw sprites with, which the sprite benchmark runs beside the
# library. Nothing of the library links it.
stage_sdl2() {
  build_sdl2 i686
  build_sdl2 x86_64
}

build_sdl2() {
  local arch=$1
  local prefix=$DEPS/sdl2/$arch log=$DEPS/sdl2-$1.log src
  if [ -f "$prefix/.complete" ]; then
    say "sdl2: present in $prefix"
    return
  fi
  say "sdl2: building ($arch)"
  src=$(fetch_source libsdl2)
  rm -rf "$src/build-lmlib"
  mkdir -p "$src/build-lmlib"
  (cd "$src/build-lmlib" && cmake .. -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$arch.cmake" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF \
      -DSDL_STATIC=ON -DSDL_TEST=OFF \
    && ninja -j"$(nproc)" && ninja install) > "$log" 2>&1 || {
      tail -n 40 "$log" >&2
      echo "setup: building SDL2 failed (log: $log)" >&2
      exit 1
    }
  [ -f "$prefix/lib/libSDL2.a" ] || { echo "setup: no libSDL2.a in $prefix (log: $log)" >&2; exit 1; }
  touch "$prefix/.complete"
}

# Without a window manager, destroying a managed window stalls for two seconds: no window of
# the prefix is managed. (UseTakeFocus=N, which makes the X focus activate a window, is left at
# its default: with two windows of one program it makes Wine and X pass the focus back and
# forth without end.)
x11_settings() {
  "$LMLIB_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
}

stage_wine() {
  # shellcheck source=tools/wine/env.sh
  . "$ROOT/tools/wine/env.sh"
  if [ -f "$WINEPREFIX_DIR/.complete" ]; then
    say "wine: prefix present in $WINEPREFIX_DIR"
    return
  fi
  say "wine: creating a $WINEARCH prefix in $WINEPREFIX_DIR"
  rm -rf "$WINEPREFIX_DIR"
  export WINEPREFIX=$WINEPREFIX_DIR WINEDEBUG=-all
  unset DISPLAY
  "$LMLIB_WINE" wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
  x11_settings
  # Japanese system fonts resolve to the IPA fonts.
  local reg=$BUILD/fonts.reg
  iconv -f UTF-8 -t UTF-16 > "$reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS Gothic"="IPAGothic"
"ＭＳ ゴシック"="IPAGothic"
"MS UI Gothic"="IPAPGothic"
"MS PGothic"="IPAPGothic"
"ＭＳ Ｐゴシック"="IPAPGothic"
"MS Mincho"="IPAMincho"
"ＭＳ 明朝"="IPAMincho"
REG
  "$LMLIB_WINE" regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
  wineserver -w || true
  [ -f "$WINEPREFIX_DIR/system.reg" ] || { echo "wine: prefix creation failed" >&2; exit 1; }
  touch "$WINEPREFIX_DIR/.complete"
}

main() {
  mkdir -p "$BUILD"
  local stages=("$@")
  [ ${#stages[@]} -eq 0 ] && stages=(packages deps wine)
  local s
  for s in "${stages[@]}"; do
    case $s in
      packages) stage_packages ;;
      deps) stage_deps ;;
      wine) stage_wine ;;
      sdl2) stage_sdl2 ;;
      *) echo "unknown stage: $s" >&2; exit 2 ;;
    esac
  done
}

main "$@"
