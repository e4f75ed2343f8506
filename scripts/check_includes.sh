#!/usr/bin/env bash
# Checks the layering of the source folders over their `#include "folder/..."` lines: a folder
# includes only folders below it, never one above it nor a sibling on its own floor (tray and
# companion, monitor and growth). The floors, lowest first:
#
#   platform < core < monitor, growth < art < style < cpu_panel < tray, companion
#            < settings_window < app
#
# src/<folder> and its mirror tests/<folder> are both checked (a test sees its own floor and
# those below, and the test support). The programs beside the source stand on floors of their
# own, by what they link: the art generator (tools/artgen) below every folder, since the
# libraries are built from its pictures; the fuzz programs (fuzz/) above cpu_panel, whose drag
# payload they build in; the as-seen sheet (tools/as_seen) above settings_window; the
# benchmarks (bench/) above every folder. Exits 1 and names every include that breaks the rule.
#
#   scripts/check_includes.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
if [ "$#" -gt 1 ] || [ ! -d "$root/src" ]; then
  echo "usage: $0 [source root, the folder that holds src/]" >&2
  exit 64
fi

declare -A floor=(
  [platform]=0 [core]=1 [monitor]=2 [growth]=2 [art]=3 [style]=4 [cpu_panel]=5
  [tray]=6 [companion]=6 [settings_window]=7 [app]=8
)

status=0
# check DIR NAME FLOOR: every include of DIR (called NAME in the messages) names a folder below FLOOR.
check() {
  local dir="$1" name="$2" own="$3" file line included target why
  [ -d "$dir" ] || return 0
  # file:line:included path, for every quoted include that names a folder.
  while IFS=: read -r file line included; do
    target="${included%%/*}"
    [ -n "${floor[$target]+set}" ] || continue
    [ "$target" = "$name" ] && continue
    if [ "${floor[$target]}" -ge "$own" ]; then
      if [ "${floor[$target]}" -gt "$own" ]; then
        why="$target is above $name"
      else
        why="$target and $name share a floor"
      fi
      echo "${file#"$root"/}:$line: includes \"$included\" ($why)" >&2
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$dir" \
           | sed -E 's/^([^:]+):([0-9]+):[^"]*"([^"]+)".*/\1:\2:\3/' || true)
}

for tree in src tests; do
  for folder in "${!floor[@]}"; do
    check "$root/$tree/$folder" "$folder" "${floor[$folder]}"
  done
done
check "$root/tools/artgen" artgen -1
check "$root/fuzz" fuzz 6
check "$root/tools/as_seen" as_seen 8
check "$root/bench" bench 9

if [ "$status" -ne 0 ]; then
  echo "check_includes: a folder includes one it may not (see the rule at the top of this script)" >&2
fi
exit "$status"
