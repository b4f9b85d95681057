#!/usr/bin/env bash
# Each kind of thing that can stand where a data file should (a FIFO nobody
# writes to, a device, a folder, a link loop, an empty file, a file over its
# kind's limit, an endless one) in place of a model file (data/data3.dat)
# and of the soundtrack (data/data6.dat), against one Linux program:
#   data_file_kinds.sh invite INVITE SEND-CLOSE   in the virtual display, with
#       the dummy sound device: a refused model shows its message box, and
#       the program ends with status 0 once it is closed; a refused
#       soundtrack is named on the status line, the demo plays on, and
#       Escape ends it with status 0
#   data_file_kinds.sh capture INVITE-CAPTURE     a refused model ends the
#       capture with status 1 and its message (on standard error: the
#       capture shows no box); a refused soundtrack is named on the status
#       line and the capture makes its sound (silence)
# Every run is bounded in time (generously, for a busy machine): a program
# that waits on the FIFO or reads the endless file fails by its deadline.
# Memory is bounded too (ulimit -v, but not under AddressSanitizer, which
# reserves more than any limit), so an endless read fails instead of taking
# the machine's memory. One line a case: kind, file, status, seconds.
# Run from the folder that holds data/.
set -u
mode="$1"
program="$(realpath "$2")"
send_close="${3:+$(realpath "$3")}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/temp_dir.sh"
. "$here/../support/data_file_kinds.sh"
export SDL_AUDIODRIVER=dummy
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Seconds each run may take. The programs refuse a file at once; the rest is
# start-up, a first frame and the farewell, a few seconds on a busy machine.
# DATA_FILE_KINDS_DEADLINE shortens it for runs of a build known to hang.
deadline=${DATA_FILE_KINDS_DEADLINE:-60}
if ! ldd "$program" 2>/dev/null | grep -q libasan; then ulimit -v $((3 * 1024 * 1024)); fi

data="$(pwd)/data"
[ -d "$data" ] || { echo "FAIL: no data/ in $(pwd)"; exit 1; }

# Waits for PID at most SECONDS; sets status (137 when it had to be killed).
wait_exit() {
  local end=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $end ] || { kill -9 "$1" 2>/dev/null; wait "$1" 2>/dev/null; status=137; return 1; }
    sleep 0.05
  done
  wait "$1"; status=$?
}

# Waits at most SECONDS for the file to hold the text, while PID runs.
wait_for_text() {   # wait_for_text FILE TEXT SECONDS PID
  local end=$((SECONDS + $3))
  while [ $SECONDS -lt $end ]; do
    holds "$1" "$2" && return 0
    kill -0 "$4" 2>/dev/null || { holds "$1" "$2"; return; }
    sleep 0.1
  done
  return 1
}

# The window of PID, waited for at most SECONDS.
window_of() {   # window_of PID SECONDS [NAME]
  local end=$((SECONDS + $2)) w
  while [ $SECONDS -lt $end ]; do
    if [ -n "${3:-}" ]; then
      w=$(xwininfo -root -tree 2>/dev/null | awk -v n="\"$3\":" '$2 == n {print $1; exit}')
    else
      w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)
    fi
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

run_case() {   # run_case KIND model|soundtrack
  local kind=$1 file=$2 name stage message t0 pid box took
  [ "$file" = model ] && name=data3.dat || name=data6.dat
  stage="$work/$kind-$file"
  mkdir -p "$stage/data"
  for f in "$data"/*; do ln -s "$f" "$stage/data/"; done
  make_data_file_kind "$kind" "$stage/data/$name"
  message="$(data_file_kind_message "$kind" "$file")"$'\n'"data/$name"
  [ "$file" = soundtrack ] && message="${message/$'\n'/ }"
  t0=$SECONDS
  ms0=$(date +%s%3N)
  status=""
  if [ "$mode" = invite ]; then
    ( cd "$stage" && exec "$program" > out 2> err ) &
    pid=$!
    if [ "$file" = model ]; then
      if box=$(window_of "$pid" "$deadline" Error); then
        "$send_close" "$box"
        wait_exit "$pid" $((deadline - (SECONDS - t0)))
      else
        wait_exit "$pid" 1
        [ "$status" = 137 ] && fail "$kind model: no message box in $deadline s"
      fi
      holds "$stage/err" "$message" || fail "$kind model: not the message '$message': $(head -c 300 "$stage/err")"
    else
      if wait_for_text "$stage/out" "$message" "$deadline" "$pid" && w=$(window_of "$pid" 10); then
        xdotool key --window "$w" Escape 2>/dev/null
        wait_exit "$pid" $((deadline - (SECONDS - t0)))
      else
        wait_exit "$pid" 1
        fail "$kind soundtrack: not named on the status line in $deadline s: '$(head -c 300 "$stage/out")' $(head -c 300 "$stage/err")"
      fi
    fi
    [ "$status" = 0 ] || fail "$kind $file: exit status $status"
  else
    if [ "$file" = model ]; then
      ( cd "$stage" && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout -s KILL "$deadline" "$program" --quiet --png --jobs 1 --duration 100ms --output frames > out 2> err )
      status=$?
      [ "$status" = 1 ] || fail "$kind model: exit status $status, not 1"
      holds "$stage/err" "$message" || fail "$kind model: not the message '$message': $(head -c 300 "$stage/err")"
    else
      ( cd "$stage" && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout -s KILL "$deadline" "$program" --quiet --sound-only --duration 100ms --output sound.wav > out 2> err )
      status=$?
      [ "$status" = 0 ] || fail "$kind soundtrack: exit status $status, not 0"
      holds "$stage/out" "$message" || fail "$kind soundtrack: not the message '$message': $(head -c 300 "$stage/out")"
    fi
  fi
  took=$((SECONDS - t0))
  [ "$took" -lt "$deadline" ] || fail "$kind $file: $took s"
  printf '%-15s %-11s status %-4s %6.1f s  err: %s | out: %s\n' "$kind" "$file" "$status" \
    "$(awk -v a="$ms0" -v b="$(date +%s%3N)" 'BEGIN {print (b - a) / 1000}')" \
    "$(tr '\n' ' ' < "$stage/err" | head -c 100)" "$(tr '\n' ' ' < "$stage/out" | head -c 100)"
  rm -rf "$stage"
}

for kind in $(data_file_kinds); do
  run_case "$kind" model
  run_case "$kind" soundtrack
done
if [ "$failures" -eq 0 ]; then echo "data file kinds: all checks passed"; fi
exit "$failures"
