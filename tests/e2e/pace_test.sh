#!/usr/bin/env bash
# The demo's pace against the sound a listener hears: the program plays in
# the virtual display this is started in (xvfb-run) with its sound on a null
# sink of the test's own, and every frame's demo time (its frame log) is
# compared with the sound that reached the sink as it was swapped, over 30 s
# of play (tests/support/pace_session.sh). Halfway, the sink pauses for half
# a second: the sound stops, and a clock that is the sound stops with it. The
# picture keeps within 20 ms of the sound and goes at the sound's pace.
#   pace_test.sh INVITE INVITE-CAPTURE PACE-METER [BUSY-LOOPS]
# With BUSY-LOOPS, the program shares two cores with that many loops that
# spin for the whole run: a busy two-core machine. Run from the folder that
# holds data/.
set -u
invite="$1"
capture="$2"
meter="$3"
busy="${4:-0}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/temp_dir.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
. "$here/../support/pace_session.sh"
command -v pulseaudio > /dev/null || { echo "SKIPPED: no pulseaudio to give the program a sink of its own"; exit 77; }
if [ "$busy" -gt 0 ] && [ "$(nproc)" -lt 2 ]; then echo "SKIPPED: a busy two-core machine needs two cores"; exit 77; fi

pids_to_end=()
end_all() { for p in "${pids_to_end[@]}"; do kill "$p" 2>/dev/null; done; pace_sound_stop; rm -rf "$work"; }
trap end_all EXIT

pace_reference "$capture" || exit 1
pace_sound_start || exit 1

pin=()
if [ "$busy" -gt 0 ]; then
  cores=$(taskset -pc $$ | awk -F': ' '{print $2}' | tr ',' '\n' | awk -F- '{for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c}' | head -n 2 | paste -sd,)
  pin=(taskset -c "$cores")
  for _ in $(seq 1 "$busy"); do "${pin[@]}" bash -c 'while :; do :; done' & pids_to_end+=($!); done
  echo "a busy machine: the program and $busy spinning loops on cores $cores"
fi

export SDL_AUDIODRIVER=pulseaudio
frames="$work/frames.txt"
: > "$frames"
pace_meter_start "$meter" "$frames" 30
pace_pause_sink "$frames" 500
INVITE_FRAME_LOG="$frames" "${pin[@]}" "$invite" > "$work/out" 2> "$work/err" &
pid=$!
pids_to_end+=($pid)
pace_meter_wait "$pid"
# Escape would do, but the window's focus is no part of this: a close request.
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
case "$meter_status" in
  0) ;;
  1|3) fail "the picture does not keep to the sound" ;;
  *) fail "the pace could not be measured"; sed -n '1,20p' "$work/err"; tail -n 5 "$work/pulse.log" ;;
esac
[ "$failures" -eq 0 ] && echo "pace test passed" || echo "pace test: $failures failure(s)"
exit $((failures > 0))
