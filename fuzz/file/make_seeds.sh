#!/usr/bin/env bash
# Rebuilds the seed corpora under fuzz/file/seeds with the archive tool's writer.
#   fuzz/file/make_seeds.sh BUILD_DIR   (a -DLM_FUZZ=ON build tree)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: make_seeds.sh BUILD_DIR}
cmake --build "$build" --target file_fuzz_seeds -j2
rm -rf "$here/seeds"
mkdir -p "$here/seeds/archive" "$here/seeds/lz"
"$build/bin/file_fuzz_seeds" "$here/seeds"
