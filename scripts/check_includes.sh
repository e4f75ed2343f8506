#!/usr/bin/env bash
# Checks the layering of the source folders over their `#include "folder/..."` lines: a folder
# includes only folders below it, never one above it nor a sibling on its own floor (tray and
# companion, monitor and growth). The floors, lowest first:
#
#   platform < core < monitor, growth < art < style < cpu_panel < tray, companion
#            < settings_window < app
#
# src/<folder> and its mirror tests/<folder> are both checked (a test sees its own floor and
# those below, and the test support). Exits 1 and names every include that breaks the rule.
#
#   scripts/check_includes.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

declare -A floor=(
  [platform]=0 [core]=1 [monitor]=2 [growth]=2 [art]=3 [style]=4 [cpu_panel]=5
  [tray]=6 [companion]=6 [settings_window]=7 [app]=8
)

status=0
for tree in src tests; do
  for folder in "${!floor[@]}"; do
    dir="$root/$tree/$folder"
    [ -d "$dir" ] || continue
    # file:line:included path, for every quoted include that names a folder.
    while IFS=: read -r file line included; do
      target="${included%%/*}"
      [ -n "${floor[$target]+set}" ] || continue
      [ "$target" = "$folder" ] && continue
      if [ "${floor[$target]}" -ge "${floor[$folder]}" ]; then
        if [ "${floor[$target]}" -gt "${floor[$folder]}" ]; then
          why="$target is above $folder"
        else
          why="$target and $folder share a floor"
        fi
        echo "${file#"$root"/}:$line: includes \"$included\" ($why)" >&2
        status=1
      fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$dir" \
             | sed -E 's/^([^:]+):([0-9]+):[^"]*"([^"]+)".*/\1:\2:\3/' || true)
  done
done

if [ "$status" -ne 0 ]; then
  echo "check_includes: a folder includes one it may not (see the rule at the top of this script)" >&2
fi
exit "$status"
