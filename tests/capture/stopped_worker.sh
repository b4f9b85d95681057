#!/usr/bin/env bash
# A worker of a parallel capture stopped (SIGSTOP) when Ctrl-C or SIGTERM
# comes: the capture still ends, kills the stopped worker, says so, and keeps
# what it says it keeps, whole: the frames before the killed worker's
# segment, without a gap, with the sound to the same time; no worker is left.
# Run from the folder that holds data/.
set -u
capture="$1"
. "$(dirname "$0")/capture_lib.sh"

workers_of() { pgrep -f -- "$1/.parts-"; }

# Waits until no SIGINT is pending for the process: two signals sent at once
# are one (the second is a second Ctrl-C only once the first has come).
wait_for_delivery() {  # pid
  local i mask
  for ((i = 0; i < 600; i++)); do
    mask=0
    while read -r key value; do
      case "$key" in SigPnd: | ShdPnd:) mask=$((mask | 16#$value)) ;; esac
    done < "/proc/$1/status"
    [ $((mask & 2)) -eq 0 ] && return 0
    sleep 0.01
  done
  return 1
}

# A signal, and for "twice" a second Ctrl-C at once after it, which does not
# wait for the stopped worker either.
for case in "INT 130 once" "TERM 143 once" "INT 130 twice"; do
  read -r sig expected times <<< "$case"
  out="$work/frames_${sig}_$times"
  what="a stopped worker, SIG$sig $times"
  "$capture" --png --quiet --fps 30 --duration 60 --jobs 3 --output "$out" > "$out.out" 2> "$out.err" &
  pid=$!
  # The worker of the second segment has begun; it is stopped mid-way.
  wait_for_file "$out/.parts-*/segment_1/frame_000002.png" || fail "$what: no frames after 60 s"
  worker=$(pgrep -f -- "$out/.parts-[^ ]*/segment_1( |$)" | head -n 1)
  if [ -z "$worker" ]; then
    fail "$what: no worker of the second segment"
  else
    kill -STOP "$worker"
  fi
  kill -"$sig" "$pid"
  if [ "$times" = twice ]; then
    wait_for_delivery "$pid" || fail "$what: the first SIGINT was not taken"
    kill -INT "$pid"
  fi
  wait_for_end "$pid"
  [ "$status" = "$expected" ] || { fail "$what: status $status, not $expected"; cat "$out.err"; }
  if [ -n "$worker" ]; then
    said="did not end within [0-9]* s of SIG$sig"
    [ "$times" = twice ] && said="had not ended at a second SIG$sig"
    grep -q "the worker of segment 2 of [0-9]* $said and was killed" "$out.err" \
      || fail "$what: the killed worker is not named: $(cat "$out.err")"
    kill -0 "$worker" 2> /dev/null && { fail "$what: the stopped worker is still there"; kill -KILL "$worker"; }
  fi
  left=$(workers_of "$out")
  if [ -n "$left" ]; then
    fail "$what: workers still run"
    for w in $left; do kill -KILL "$w"; done
  fi
  n=$(check_frames "$out" "$what")
  if grep -q "nothing is kept" "$out.err"; then
    [ -z "$(ls -A "$out")" ] || fail "$what: nothing is said kept, but $(ls -A "$out" | head -n 3 | tr '\n' ' ')..."
  else
    grep -q "holds frames 0 to $((n - 1)) of [0-9]* without a gap and the soundtrack to the same time" "$out.err" \
      || fail "$what: $n frames kept: $(cat "$out.err")"
    [ "$(le32 "$out/soundtrack.wav" 40)" -eq $(($(sound_frames_for "$n" 30 0) * 4)) ] \
      || fail "$what: the WAV holds $(le32 "$out/soundtrack.wav" 40) bytes of sound for $n frames"
    [ "$(ls -A "$out" | grep -vc '^frame_[0-9]\{6\}\.png$')" -eq 1 ] \
      || fail "$what: left beside the frames: $(ls -A "$out" | grep -v '^frame_' | tr '\n' ' ')"
  fi
  [ ! -e "$out.lock" ] || fail "$what: the lock stayed"
  echo "$what: status $status, $n frames kept: $(tr '\n' ' ' < "$out.err")"
done

[ "$failures" -eq 0 ] && echo "a stopped worker: all checks passed"
finish
