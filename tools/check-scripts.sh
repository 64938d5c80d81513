#!/usr/bin/env bash
# Runs shellcheck over every shell script of the project (sourced files followed).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
command -v shellcheck >/dev/null || { echo "check-scripts: shellcheck is not installed (run tools/setup/setup.sh)" >&2; exit 1; }
mapfile -t scripts < <(find tools .ci tests -path '*/build' -prune -o \( -name '*.sh' -o -path .ci/run \) -type f -print | sort)
shellcheck -x "${scripts[@]}"
echo "check-scripts: ${#scripts[@]} scripts pass shellcheck"
