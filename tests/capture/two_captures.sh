#!/usr/bin/env bash
# Two captures to one output: the second is refused at once, naming the
# first, and changes nothing; the first goes on and, interrupted, keeps what
# it made, whole: PNG frames without a gap with their sound, or a playable
# MP4. A lock left by a capture that was killed does not stop the next one.
# Run from the folder that holds data/.
set -u
capture="$1"
. "$(dirname "$0")/capture_lib.sh"

# The first capture runs long, into a place of its own; the second comes once
# it is writing.
second() {  # what first-pid args...
  local what="$1" first="$2"
  shift 2
  "$capture" --quiet --fps 10 --duration 1 "$@" > "$work/second.out" 2> "$work/second.err" &
  local pid=$!
  wait_for_end "$pid"
  [ "$status" = 1 ] || fail "$what: the second capture's status is $status, not 1: $(head -n 3 "$work/second.err")"
  grep -q "is being written by another capture (process $first); wait until it has ended, or choose another --output" \
    "$work/second.err" || fail "$what: the second capture does not say why: $(head -n 3 "$work/second.err")"
  kill -0 "$first" 2> /dev/null || fail "$what: the first capture ended with the second"
}

# PNG frames: one worker and three; the second capture asks to overwrite,
# which does not make it share the folder either.
for jobs in 1 3; do
  out="$work/png_$jobs"
  what="PNG, $jobs jobs"
  "$capture" --png --quiet --fps 60 --duration 60 --jobs "$jobs" --output "$out" > "$out.out" 2> "$out.err" &
  pid=$!
  first="$out/frame_000010.png"
  [ "$jobs" -gt 1 ] && first="$out/.parts-*/segment_0/frame_000010.png"
  wait_for_file "$first" || fail "$what: no frames after 60 s"
  second "$what" "$pid" --png --jobs 1 --output "$out"
  second "$what, --overwrite" "$pid" --png --overwrite --jobs 2 --output "$out/"
  kill -INT "$pid"
  wait_for_end "$pid"
  [ "$status" = 130 ] || { fail "$what: the first capture's status is $status, not 130"; cat "$out.err"; }
  n=$(check_frames "$out" "$what")
  [ "$n" -gt 10 ] && [ "$n" -lt 3600 ] || fail "$what: $n frames kept"
  [ "$(le32 "$out/soundtrack.wav" 40)" -eq $(($(sound_frames_for "$n" 60 0) * 4)) ] \
    || fail "$what: the WAV holds $(le32 "$out/soundtrack.wav" 40) bytes of sound for $n frames"
  [ "$(ls -A "$out" | grep -vc '^frame_[0-9]\{6\}\.png$')" -eq 1 ] || fail "$what: left beside the frames: $(ls -A "$out" | grep -v '^frame_' | tr '\n' ' ')"
  [ ! -e "$out.lock" ] || fail "$what: the lock stayed"
done

# The MP4: the second one would have taken the first one's parts.
if command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null; then
  for jobs in 1 3; do
    out="$work/v_$jobs"
    what="MP4, $jobs jobs"
    mkdir -p "$out"
    "$capture" --quiet --fps 30 --duration 60 --jobs "$jobs" --output "$out/v.mp4" > "$out.out" 2> "$out.err" &
    pid=$!
    part="$out/v.mp4.frames*.mp4"
    [ "$jobs" -gt 1 ] && part="$out/v.mp4.parts-*/segment_0.mp4.frames*.mp4"
    wait_for_data "$part" || fail "$what: nothing written after 60 s"
    second "$what" "$pid" --jobs "$jobs" --output "$out/v.mp4"
    sleep 1
    kill -INT "$pid"
    wait_for_end "$pid"
    [ "$status" = 130 ] || { fail "$what: the first capture's status is $status, not 130"; cat "$out.err"; }
    [ "$(ls -A "$out")" = v.mp4 ] || fail "$what: left: $(ls -A "$out" | tr '\n' ' ')"
    frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$out/v.mp4")
    [ "${frames:-0}" -gt 0 ] || fail "$what: the first capture's video holds ${frames:-no} frames"
  done
fi

# A lock file that no capture holds (its capture was killed) is taken over.
out="$work/stale"
echo 999999 > "$out.wav.lock"
"$capture" --quiet --sound-only --duration 1 --output "$out.wav" > /dev/null 2> "$work/stale.err" \
  || fail "a stale lock: the capture failed: $(cat "$work/stale.err")"
[ -f "$out.wav" ] && [ ! -e "$out.wav.lock" ] || fail "a stale lock: $(ls "$work" | grep stale | tr '\n' ' ')"

[ "$failures" -eq 0 ] && echo "two captures to one output: all checks passed"
finish
