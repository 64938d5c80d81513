#!/usr/bin/env bash
# Seeds of the key-input fuzz target: flags, maximum length, the clipboard's text, a zero byte,
# then the keys (see key_input_fuzz.cpp).
#   make_seeds.sh OUTDIR   (OUTDIR/key_input)
set -eu
out=$1/key_input
mkdir -p "$out"
# The bytes are written as printf escapes in the format itself.
# shellcheck disable=SC2059
seed() { printf "$2" > "$out/$1"; }
# Paste plain text twice, with typing and Backspace between.
seed paste '\000\020hello\000ab\026\010\026'
# Shift-JIS text pasted into a short field, cut at a whole character; cursor moves.
seed sjis '\020\007\202\240\202\242\202\244a\000\026\035\035\026\034\033'
# Numbers only: a pasted sign and two points; then Home and another paste.
seed numbers '\024\012-12.5.3x\000\026\032\026\015'
# Select with Shift (odd frames), copy, cut and paste back; Delete and Ctrl+P.
seed select '\060\040\000abcdefgh\032\034\034\034\034\034\034\034\003\030\026\020\020xy'
# Single-byte and double-byte only fields given mixed text.
seed single '\022\010a\202\240b\000\026\026'
seed double '\030\010a\202\240b\202\242\000\026'
