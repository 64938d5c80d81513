#!/bin/bash
# Prints the include graph between the library's folders and fails on an include that points
# up (or sideways, between folders on the same floor). The floors, lowest first, are the table
# below; CONTRIBUTING.md explains the rule.
#
#   tools/include-graph.sh [SOURCE_ROOT]     exit status 1 when an include points the wrong way
#
# The one declared seam: input/ may include window/window.h (the input runtime reads the main
# window and its state; the window calls input directly).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# floor folder (include/ is the public API: every folder may include it, it includes nothing)
floors='
0 include
1 platform
2 core
3 base
4 file
5 image
5 sound
6 graphics
7 font
7 input
8 window
9 textinput
9 movie
10 system
'
seam_from=input
seam_header=window/window.h

declare -A floor
while read -r n dir; do
  [ -n "$n" ] && floor[$dir]=$n
done <<< "$floors"

status=0
# Every library folder must have a floor: a new subsystem adds its line above.
for dir in */; do
  dir=${dir%/}
  case $dir in app | bench | build | cmake | examples | fuzz | tests | tools) continue ;; esac
  if [ -z "${floor[$dir]:-}" ] && [ -n "$(find "$dir" -name '*.cpp' -o -name '*.h' | head -1)" ]; then
    echo "error: folder $dir/ has no floor: add it to the table in tools/include-graph.sh" >&2
    status=1
  fi
done

# One line per include between two different folders: "from to header file".
edges=$(for dir in "${!floor[@]}"; do
  [ -d "$dir" ] || continue
  grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' --include='*.cpp' --include='*.h' \
    --include='*.c' "$dir" || true
done | sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)"$/ \1/' |
  while read -r file header; do
    from=${file%%/*}
    case $header in
      LmLib.h) to=include ;;
      */*) to=${header%%/*} ;;
      *) continue ;;  # a header beside the file
    esac
    [ "$from" = "$to" ] && continue
    echo "$from $to $header $file"
  done | sort)

echo "Include graph between folders (from -> to: includes), lowest floor first:"
while read -r n dir; do
  [ -n "$n" ] || continue
  awk -v from="$dir" '$1 == from { count[$2]++ } END { for (t in count) print t, count[t] }' \
      <<< "$edges" | sort | while read -r to count; do
    mark=""
    to_floor=${floor[$to]:-}
    if [ -z "$to_floor" ]; then
      mark="  <- not a library folder"
    elif [ "$to_floor" -ge "$n" ]; then
      mark="  <- UP"
      [ "$dir" = "$seam_from" ] && [ "$to" = "${seam_header%%/*}" ] && mark="  (declared seam)"
    fi
    printf '  %-9s (%2d) -> %-9s (%2s): %3d%s\n' "$dir" "$n" "$to" "$to_floor" "$count" "$mark"
  done
done <<< "$floors"

# The offending includes, one per line.
while read -r from to header file; do
  [ -n "$from" ] || continue
  to_floor=${floor[$to]:-}
  if [ -z "$to_floor" ]; then
    echo "error: $file includes $header: $to/ is not part of the library" >&2
    status=1
  elif [ "$to_floor" -ge "${floor[$from]}" ]; then
    [ "$from" = "$seam_from" ] && [ "$header" = "$seam_header" ] && continue
    echo "error: $file includes $header: $from/ (floor ${floor[$from]}) may not include $to/ (floor $to_floor)" >&2
    status=1
  fi
done <<< "$edges"

if [ $status -eq 0 ]; then echo "Every include points down."; fi
exit $status
