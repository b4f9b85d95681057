#!/bin/bash
# What the first frame would cost if the start-up were made differently:
# builds the demo at COMMIT once per patch beside this script and times the
# start to the first frame of each, interleaved with the empty window and
# the demo as it is, by the first-frame probe (bench/invite_first_frame).
#
#   xvfb-run -a bench/first_frame/what_if/run.sh COMMIT [probe flags...]
#
# The patches are experiments for the probe, which ends each program at its
# first swap; none of them draws the whole demo:
#   board-and-font-in-a-second-context  the board texture and the letters'
#       lists are made by a second GL context sharing the first one's
#       objects, on a thread of its own, while the main thread makes the rest
#       and draws the first frame; the first swap waits for it;
#   font-after-first-frame              the letters' lists are left out of the
#       start-up (as if compiled after the first frame);
#   font-and-board-after-first-frame    the board texture is left out too.
# Needs the project built in build/ (scripts/build) for the probe, the empty
# window and the data; the patched builds go to a temporary folder, removed
# at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
commit=${1:?usage: run.sh COMMIT [probe flags...]}
shift
work=$(mktemp -d)
cleanup() {
  git -C "$repo" worktree remove --force "$work/src" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
git -C "$repo" worktree add --detach "$work/src" "$commit" >/dev/null 2>&1
programs=("$repo/build/bench/invite_empty_window" "$repo/build/invite")
for patch in "$here"/*.patch; do
  name=$(basename "$patch" .patch)
  git -C "$work/src" checkout -q -- .
  git -C "$work/src" apply "$patch"
  cmake -S "$work/src" -B "$work/build" -DINVITE_BENCH=OFF >/dev/null
  cmake --build "$work/build" --target invite -j"$(nproc)" >/dev/null
  mkdir -p "$work/$name"
  cp "$work/build/invite" "$work/$name/$name"
  ln -s "$repo/build/data" "$work/$name/data"
  programs+=("$work/$name/$name")
done
"$repo/build/bench/invite_first_frame" "$@" -- "${programs[@]}"
