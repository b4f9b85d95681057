#!/usr/bin/env bash
# Two rules of the gl11 layer's sources:
# - ES is called by its global names only (::glBindTexture). Inside namespace
#   gl11 an unqualified gl name is the layer's own entry point, so a call
#   meant for ES that lacks the prefix would call the layer itself; a call of
#   one entry point from another is written gl11::glOrtho. Every gl or glu
#   name followed by "(" is therefore qualified, or is the definition of an
#   entry point (at the start of its line).
# - gl.h maps exactly the entry points gl11.h declares onto the layer.
#   layer_sources.sh <source root> [<folder of the layer's sources>]
set -euo pipefail
root="$1"
layer="${2:-$root/gl11}"
status=0
for file in "$layer"/*.cpp "$layer"/*.h; do
  case "$(basename "$file")" in gl11.h | gl.h | enums.h) continue ;; esac
  # Comments cut off; what is left of each line is searched.
  found=$(sed -e 's://.*$::' "$file" | grep -nE '(^|[^A-Za-z0-9_:])glu?[A-Z][A-Za-z0-9]*[[:space:]]*\(' |
    grep -vE '^[0-9]+:[A-Za-z][A-Za-z0-9_:<>*& ]* \**glu?[A-Z][A-Za-z0-9]*\(' || true)
  if [ -n "$found" ]; then
    echo "$(basename "$file"): a gl call without :: (ES is ::gl..., another entry point gl11::gl...):"
    echo "$found"
    status=1
  fi
done
declared=$(grep -oE '^[A-Za-z][A-Za-z0-9_ ]* \**glu?[A-Z][A-Za-z0-9]*\(' "$layer/gl11.h" |
  sed -E 's/.*[ *](glu?[A-Z][A-Za-z0-9]*)\($/\1/' | sort)
mapped=$(sed -n 's/^#define \(glu\{0,1\}[A-Z][A-Za-z0-9]*\) gl11::\1$/\1/p' "$layer/gl.h" | sort)
if [ "$declared" != "$mapped" ]; then
  echo "gl.h and gl11.h name different entry points:"
  diff <(echo "$declared") <(echo "$mapped") || true
  status=1
fi
echo "$(echo "$declared" | wc -l) entry points, each in gl11.h and gl.h"
exit $status
