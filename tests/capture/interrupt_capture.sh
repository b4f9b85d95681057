#!/usr/bin/env bash
# Interrupts captures with SIGINT (Ctrl-C) and SIGTERM, one worker and
# several: the capture stops, ends with 130 or 143, says so, and leaves what it
# made whole: PNG frames without a gap and a WAV as long as they are, or a
# playable MP4 with its sound; no part file and no worker is left. Run from
# the folder that holds data/.
set -u
capture="$1"
. "$(dirname "$0")/capture_lib.sh"

workers_left() { pgrep -f -- "--output $work/" > /dev/null; }

# PNG frames and the WAV: a long range, interrupted once some frames exist.
for case in "INT 1 130" "INT 3 130" "TERM 4 143"; do
  read -r sig jobs expected <<< "$case"
  out="$work/png_${sig}_$jobs"
  "$capture" --png --fps 60 --duration 60 --jobs "$jobs" --quiet --output "$out" > "$out.out" 2> "$out.err" &
  pid=$!
  # A parallel capture's workers write into hidden folders until the join.
  first="$out/frame_000010.png"
  [ "$jobs" -gt 1 ] && first="$out/.parts-*/segment_0/frame_000010.png"
  wait_for_file "$first" || fail "SIG$sig, $jobs jobs: no frames after 60 s"
  kill -"$sig" "$pid"
  wait_for_end "$pid"
  what="SIG$sig, $jobs jobs"
  [ "$status" = "$expected" ] || { fail "$what: status $status, not $expected"; cat "$out.err"; }
  grep -q "interrupted by SIG$sig" "$out.err" || fail "$what: no word of the interrupt: $(cat "$out.err")"
  workers_left && fail "$what: workers still run"
  n=$(check_frames "$out" "$what")
  [ "$n" -gt 0 ] && [ "$n" -lt 3600 ] || fail "$what: $n frames kept"
  [ "$(ls -A "$out" | grep -vc '^frame_[0-9]\{6\}\.png$')" -eq 1 ] || fail "$what: left beside the frames: $(ls -A "$out" | grep -v '^frame_' | tr '\n' ' ')"
  wav="$out/soundtrack.wav"
  if [ -f "$wav" ]; then
    check_wav "$wav" "$what"
    [ "$(le32 "$wav" 40)" -eq $(($(sound_frames_for "$n" 60 0) * 4)) ] \
      || fail "$what: the WAV holds $(le32 "$wav" 40) bytes of sound for $n frames"
  else
    fail "$what: no soundtrack.wav"
  fi
done

# The MP4: interrupted while frames go to ffmpeg, it is finished with the
# sound so far.
if command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null; then
  for case in "INT 1 130" "TERM 3 143"; do
    read -r sig jobs expected <<< "$case"
    out="$work/v_${sig}_$jobs"
    mkdir -p "$out"
    "$capture" --fps 30 --duration 60 --jobs "$jobs" --quiet --output "$out/v.mp4" > "$out.out" 2> "$out.err" &
    pid=$!
    # Frames go to ffmpeg: its part video has begun (a worker's, in the
    # workers' folder, when there are several).
    part="$out/v.mp4.frames-*.mp4"
    [ "$jobs" -gt 1 ] && part="$out/v.mp4.parts-*/segment_0.mp4.frames-*.mp4"
    wait_for_data "$part" || fail "SIG$sig, MP4, $jobs jobs: nothing written after 60 s"
    sleep 1.5
    kill -"$sig" "$pid"
    wait_for_end "$pid"
    what="SIG$sig, MP4, $jobs jobs"
    [ "$status" = "$expected" ] || { fail "$what: status $status, not $expected"; cat "$out.err"; }
    grep -q "interrupted by SIG$sig" "$out.err" || fail "$what: no word of the interrupt: $(cat "$out.err")"
    workers_left && fail "$what: workers still run"
    [ "$(ls -A "$out")" = v.mp4 ] || fail "$what: left behind: $(ls -A "$out" | tr '\n' ' ')"
    frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$out/v.mp4")
    [ "${frames:-0}" -gt 0 ] && [ "${frames:-0}" -lt 1800 ] || fail "$what: the MP4 holds ${frames:-no} frames"
    video=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$out/v.mp4")
    sound=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$out/v.mp4")
    awk -v v="${video:-0}" -v s="${sound:-0}" 'BEGIN { d = v - s; exit !(v > 0 && d < 0.1 && d > -0.1) }' \
      || fail "$what: $video s of pictures and ${sound:-no} s of sound"
  done
fi

# Interrupted before a frame is made: the capture says plainly that nothing
# is kept, and keeps nothing: no empty WAV, no video without frames. The
# signal is sent from the start, every 20 ms, to a capture that starts with
# it ignored, so the first that counts comes once its handler is in place
# and long before its first frame.
flood() {  # signal pid
  local i
  # Not before the exec: until then the shell that runs it may be ended.
  for ((i = 0; i < 3000; i++)); do
    tr '\0' ' ' < "/proc/$2/cmdline" 2> /dev/null | grep -q -- "--output" && break
    sleep 0.01
  done
  for ((i = 0; i < 500; i++)); do
    grep -qs '^State:[[:space:]]*[ZX]' "/proc/$2/status" && return
    kill -"$1" "$2" 2> /dev/null || return
    sleep 0.02
  done
}
for case in "INT 1 PNG 130" "INT 1 MP4 130" "TERM 3 PNG 143" "INT 3 MP4 130"; do
  read -r sig jobs kind expected <<< "$case"
  [ "$kind" = MP4 ] && ! command -v ffmpeg > /dev/null && continue
  out="$work/early_${sig}_${jobs}_$kind"
  mkdir -p "$out"
  target="$out/v.mp4"; option=""
  [ "$kind" = PNG ] && { target="$out/frames"; option="--png"; }
  # shellcheck disable=SC2086
  ( trap '' INT TERM; exec "$capture" $option --fps 30 --duration 20 --jobs "$jobs" --quiet --output "$target" \
      > "$out.out" 2> "$out.err" ) &
  pid=$!
  flood "$sig" "$pid"
  wait_for_end "$pid"
  what="SIG$sig before a frame, $kind, $jobs jobs"
  [ "$status" = "$expected" ] || { fail "$what: status $status, not $expected"; cat "$out.err"; }
  grep -q "interrupted by SIG$sig.* nothing is kept" "$out.err" || fail "$what: not said plainly: $(cat "$out.err")"
  left=$(find "$out" -mindepth 1 ! -path "$out/frames" | tr '\n' ' ')
  [ -z "$left" ] || fail "$what: left behind: $left"
  workers_left && fail "$what: workers still run"
done

# Interrupted once the segments' workers have begun their folders: what is
# said kept is there, and no frame count is ever below one.
out="$work/begun"
"$capture" --png --fps 30 --duration 20 --jobs 3 --quiet --output "$out" > "$out.out" 2> "$out.err" &
pid=$!
for ((i = 0; i < 3000; i++)); do
  compgen -G "$out/.parts-*/segment_0" > /dev/null || compgen -G "$out/.segment_0" > /dev/null && break
  sleep 0.01
done
kill -INT "$pid"
wait_for_end "$pid"
what="SIGINT as the segments begin"
[ "$status" = 130 ] || { fail "$what: status $status, not 130"; cat "$out.err"; }
n=$(check_frames "$out" "$what")
if grep -q "nothing is kept" "$out.err"; then
  [ -z "$(ls -A "$out")" ] || fail "$what: nothing is said kept, but $(ls -A "$out" | head -n 3 | tr '\n' ' ')..."
else
  grep -q "holds frames 0 to $((n - 1)) of" "$out.err" && [ "$n" -gt 0 ] || fail "$what: $n frames kept: $(cat "$out.err")"
fi
echo "$what: $n frames: $(cat "$out.err")"

# A worker killed while it draws (SIGKILL: it cannot tidy up after itself):
# the capture fails and names it, stops the others, and leaves none of the
# pieces: no part video of the dead worker's, no segment, no sound.
for kind in MP4 PNG; do
  [ "$kind" = MP4 ] && ! command -v ffmpeg > /dev/null && continue
  out="$work/killed_$kind"
  mkdir -p "$out"
  target="$out/v.mp4"; part='*.frames-*.mp4'; option=""
  [ "$kind" = PNG ] && { target="$out/frames"; part='frame_000005.png'; option="--png"; }
  # shellcheck disable=SC2086
  "$capture" $option --fps 30 --duration 60 --jobs 3 --quiet --output "$target" > "$out.out" 2> "$out.err" &
  pid=$!
  # A segment's own pieces are there: its part video, or its first frames.
  for ((i = 0; i < 600; i++)); do
    [ -n "$(find "$out" -name "$part" 2> /dev/null | head -n 1)" ] && break
    sleep 0.1
  done
  what="a worker killed, $kind"
  worker=$(pgrep -f -- "--output $out/[^ ]*segment_[0-9]" | head -n 1)
  if [ -z "$worker" ]; then
    fail "$what: no worker to kill after 60 s"
    kill -TERM "$pid"
  else
    kill -KILL "$worker"
  fi
  wait_for_end "$pid"
  [ "$status" = 1 ] || { fail "$what: status $status, not 1"; cat "$out.err"; }
  grep -q "was stopped by signal 9" "$out.err" || fail "$what: the dead worker is not named: $(cat "$out.err")"
  workers_left && fail "$what: workers still run"
  left=$(find "$out" -mindepth 1 ! -path "$out/frames" | tr '\n' ' ')
  [ -z "$left" ] || fail "$what: left behind: $left"
done

[ "$failures" -eq 0 ] && echo "capture interrupts: all checks passed"
finish
