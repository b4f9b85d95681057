#!/usr/bin/env bash
# The gl11 layer's own share of a demo frame drawn over a null ES (see
# gl11_bench.cpp), by callgrind's instruction counts: the gl11 entry points'
# inclusive instructions against all the frame's, per frame.
#   bench/gl11_layer_share.sh [BUILD_DIR] [DEMO_TIME_MS ...]
# (default: build, and the times the benchmark draws). Needs valgrind.
set -euo pipefail
build="${1:-build}"
[ $# -gt 0 ] && shift
times=("$@")
[ ${#times[@]} -gt 0 ] || times=(1000 12000 19800 45000 55000 62000)
command -v valgrind >/dev/null || { echo "gl11_layer_share: needs valgrind (apt-get install valgrind)" >&2; exit 1; }
[ -x "$build/bench/gl11_bench" ] || { echo "gl11_layer_share: no $build/bench/gl11_bench (scripts/build makes it)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for t in "${times[@]}"; do
  SDL_AUDIODRIVER=dummy valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/$t.out" \
    "$build/bench/gl11_bench" --benchmark_filter="BM_LayerFrame/$t\$" --benchmark_min_time=0.01 >"$work/$t.log" 2>&1
  # Frames: the calls of the frame draw made by the timed loop.
  frames="$(callgrind_annotate --auto=no --tree=caller --threshold=100 "$work/$t.out" | awk '
    /<.*BM_LayerFrame.*\([0-9,]+x\)/ { match($0, /\([0-9,]+x\)/); n = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", n) }
    /\*  .*:SceneRecorder::drawFrame\(int\) \[/ { if (n + 0 > frames) frames = n + 0 }
    END { print frames + 0 }')"
  callgrind_annotate --auto=no --inclusive=yes --threshold=100 "$work/$t.out" | awk -v t="$t" -v frames="$frames" '
    function count(s) { gsub(",", "", s); return s + 0 }
    /PROGRAM TOTALS/ { total = count($1) }
    # An entry point by the file that defines it, which sums the parts of
    # it that came inlined from other files (the same function by those
    # files, and by its object, are listed besides).
    /\/gl11\/[a-z_]+\.cpp:gl11::(gl|glu|flushPending)[A-Za-z0-9]*\(/ && !/\[/ { layer += count($1) }
    END {
      if (frames < 1 || total == 0) { printf "%6d ms: nothing collected\n", t; exit }
      printf "%6d ms: %d frames, %.3f M instructions a frame, the layer %.3f M (%.1f%%)\n",
        t, frames, total / frames / 1e6, layer / frames / 1e6, 100 * layer / total
    }'
done
