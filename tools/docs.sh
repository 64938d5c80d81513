#!/usr/bin/env bash
# Builds the API reference (HTML) from the public header with Doxygen into build/docs/html, and
# fails when a public declaration has no contract comment (Doxygen's "not documented" warnings,
# listed in build/docs/warnings.txt).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=$ROOT/build/docs
mkdir -p "$OUT"
rm -rf "$OUT/html"
: > "$OUT/warnings.txt"
doxygen - > "$OUT/doxygen.log" 2>&1 <<CONFIG
PROJECT_NAME           = LmLib
PROJECT_BRIEF          = "A game library for Windows: the operations a game calls"
OUTPUT_DIRECTORY       = $OUT
INPUT                  = ${LMLIB_DOCS_INPUT:-$ROOT/include/LmLib.h}
FILE_PATTERNS          = *.h
INPUT_FILTER           = "python3 $ROOT/tools/docs_filter.py"
FILTER_SOURCE_FILES    = YES
GENERATE_HTML          = YES
GENERATE_LATEX         = NO
EXTRACT_ALL            = NO
EXTRACT_STATIC         = YES
HIDE_UNDOC_MEMBERS     = NO
WARN_IF_UNDOCUMENTED   = YES
WARN_IF_DOC_ERROR      = YES
WARN_NO_PARAMDOC       = NO
WARN_LOGFILE           = $OUT/warnings.txt
QUIET                  = YES
ENABLE_PREPROCESSING   = YES
MACRO_EXPANSION        = NO
PREDEFINED             = __GNUC__
SOURCE_BROWSER         = YES
INLINE_SOURCES         = NO
SHOW_FILES             = YES
JAVADOC_AUTOBRIEF      = YES
HAVE_DOT               = NO
CLASS_GRAPH            = NO
GENERATE_LEGEND        = NO
CONFIG
if [ -s "$OUT/warnings.txt" ]; then
  echo "docs.sh: public declarations without a contract comment (or other documentation faults):" >&2
  sed "s#$ROOT/##" "$OUT/warnings.txt" >&2
  exit 1
fi
echo "docs.sh: API reference in build/docs/html/index.html"
