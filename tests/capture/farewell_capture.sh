#!/usr/bin/env bash
# The exit's length comes from the farewell alone: for the program's own and
# for a longer one (a capture built with it), a serial, a parallel and a
# sound-only capture with the exit end their sound where the farewell ends,
# say so, and draw the frames up to that time; the parallel one gives the
# serial one's bytes. Run from the folder that holds data/.
#   farewell_capture.sh INVITE-CAPTURE LONGER-FAREWELL-CAPTURE
set -u
. "$(dirname "$0")/capture_lib.sh"

start=97000; end=98100; fps=30
# Sound frames from the start to t ms, as the capture counts them.
sound_to() { awk -v t="$1" -v s="$start" 'BEGIN { printf "%d\n", int((t * 44100 + 999) / 1000) - int((s * 44100 + 999) / 1000) }'; }
frames_to() { awk -v t="$1" -v s="$start" -v f="$fps" 'BEGIN { printf "%d\n", int(((t - s) * f + 999) / 1000) }'; }

for case in "$1 500" "$2 850"; do
  read -r capture exit_ms <<< "$case"
  name=$(basename "$capture")
  sound=$(sound_to $((end + exit_ms)))
  frames=$(frames_to $((end + exit_ms)))
  seconds=$(awk -v n="$sound" 'BEGIN { printf "%.3f", n / 44100 }')
  range="--start ${start}ms --end ${end}ms --fps $fps --with-exit --quiet"
  for run in serial parallel sound; do
    out="$work/${name}_$run"; wav="$out/soundtrack.wav"
    case "$run" in
      serial) args="--png --jobs 1 --output $out" ;;
      parallel) args="--png --jobs 3 --output $out" ;;
      sound) args="--sound-only --output $out.wav"; wav="$out.wav" ;;
    esac
    what="$name, $run, an exit of $exit_ms ms"
    # shellcheck disable=SC2086
    "$capture" $range $args > "$out.out" 2> "$out.err" || { fail "$what: $(cat "$out.err")"; continue; }
    check_wav "$wav" "$what"
    [ "$(le32 "$wav" 40)" -eq $((sound * 4)) ] ||
      fail "$what: $(( $(le32 "$wav" 40) / 4 )) sound frames, not $sound (to $((end + exit_ms)) ms)"
    grep -q "$seconds s of soundtrack" "$out.out" || fail "$what: the report does not say $seconds s: $(head -n 1 "$out.out")"
    if [ "$run" != sound ]; then
      n=$(check_frames "$out" "$what")
      [ "$n" -eq "$frames" ] || fail "$what: $n frames, not $frames"
      grep -q "^invite-capture: $frames frames" "$out.out" || fail "$what: the report does not say $frames frames: $(head -n 1 "$out.out")"
    fi
  done
  diff -r "$work/${name}_serial" "$work/${name}_parallel" > /dev/null ||
    fail "$name: the parallel capture differs from the serial one: $(diff -rq "$work/${name}_serial" "$work/${name}_parallel" | head -n 3)"
  cmp -s "$work/${name}_sound.wav" "$work/${name}_serial/soundtrack.wav" ||
    fail "$name: the sound alone differs from the serial capture's"
  echo "$name: an exit of $exit_ms ms: $frames frames and $seconds s of sound, serial, parallel and sound alone"
done

[ "$failures" -eq 0 ] && echo "farewell length: all checks passed"
finish
