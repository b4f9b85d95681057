#!/usr/bin/env bash
# Every GL and GLU call the program's own code makes (any room but the layer,
# the tests, benchmarks, fuzzers and tools) is one the gl11 layer has, but
# the tessellator's, whose meshes the browser build takes ready-made. A call
# the layer lacks is named, so the layer grows with the program.
set -euo pipefail
root="$1"
cd "$root"
rooms=$(ls -d */ | grep -vE '^(gl11|tests|bench|fuzz|tools|build[^/]*|docs|cmake|scripts|data)/$' || true)
# A file that includes ES's own header (the browser build's drawing surface)
# calls ES beside the layer, not GL 1.1 through it.
files=$(grep -rL --include='*.cpp' --include='*.h' '#include <GLES3/' $rooms)
called=$(grep -hoE '\bglu?[A-Z][A-Za-z0-9]*[[:space:]]*\(' $files |
  sed 's/[[:space:]]*($//' | grep -vE '^glu(NewTess|DeleteTess|Tess[A-Za-z]*)$' | sort -u)
covered=$(sed -n 's/^#define \(glu\{0,1\}[A-Z][A-Za-z0-9]*\) gl11::.*/\1/p' gl11/gl.h | sort -u)
missing=$(comm -23 <(echo "$called") <(echo "$covered"))
echo "$(echo "$called" | wc -l) GL and GLU calls in the program besides the tessellator's"
if [ -n "$missing" ]; then
  echo "not in the gl11 layer:" $missing
  exit 1
fi
