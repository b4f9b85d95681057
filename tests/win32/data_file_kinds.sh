#!/usr/bin/env bash
# The Windows program under Wine with each kind of thing that can stand
# where a data file should (tests/support/data_file_kinds.sh) in place of a
# model file (data/data3.dat) and of the soundtrack (data/data6.dat): a
# refused model shows its message box, and once it is closed the program
# ends with status 0; a refused soundtrack is named on the status line, the
# demo plays on, and Escape ends it with status 0. Every run is bounded in
# time, generously for a busy machine. One line a case: kind, file, status,
# seconds.
#   data_file_kinds.sh INVITE.exe
# Run from the Windows build folder (the one that holds data/).
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_session.sh"
source "$here/../support/data_file_kinds.sh"
exe="$(realpath "$1")"
data="$(pwd)/data"
# DATA_FILE_KINDS_DEADLINE shortens it for runs of a build known to hang.
deadline=${DATA_FILE_KINDS_DEADLINE:-90}

wait_exit() {   # wait_exit PID SECONDS -> sets status (999: killed)
  local end=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $end ] || { kill -9 "$1" 2>/dev/null; wait "$1" 2>/dev/null; status=999; return 1; }
    sleep 0.05
  done
  wait "$1"; status=$?
}

find_window() {   # find_window SECONDS PID SEARCH...
  local end=$((SECONDS + $1)) pid=$2 w=""
  shift 2
  while [ $SECONDS -lt $end ]; do
    w=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

wait_for_text() {   # wait_for_text FILE TEXT SECONDS PID
  local end=$((SECONDS + $3))
  while [ $SECONDS -lt $end ]; do
    holds "$1" "$2" && return 0
    kill -0 "$4" 2>/dev/null || { holds "$1" "$2"; return; }
    sleep 0.1
  done
  return 1
}

wine_session_start || wine_session_end

run_case() {   # run_case KIND model|soundtrack
  local kind=$1 file=$2 name stage message t0 ms0 pid box w
  [ "$file" = model ] && name=data3.dat || name=data6.dat
  stage="$work/$kind-$file"
  mkdir -p "$stage/data"
  cp "$exe" "$stage/"
  for f in "$data"/*; do ln -s "$f" "$stage/data/"; done
  make_data_file_kind "$kind" "$stage/data/$name"
  message="$(data_file_kind_message "$kind" "$file")"$'\n'"data/$name"
  [ "$file" = soundtrack ] && message="${message/$'\n'/ }"
  t0=$SECONDS
  ms0=$(date +%s%3N)
  status=""
  ( cd "$stage" && exec wine ./invite.exe > out 2> err ) &
  pid=$!
  if [ "$file" = model ]; then
    if box=$(find_window "$deadline" "$pid" --name "^Error\$"); then
      xdotool windowfocus "$box" 2>/dev/null
      xdotool key --clearmodifiers Return
      wait_exit "$pid" $((deadline - (SECONDS - t0)))
    else
      wait_exit "$pid" 1
      fail "$kind model: no message box in $deadline s"
    fi
    holds "$stage/err" "$message" || fail "$kind model: not the message '$message': $(head -c 300 "$stage/err")"
  else
    if wait_for_text "$stage/out" "$message" "$deadline" "$pid" &&
       w=$(find_window $((deadline - (SECONDS - t0))) "$pid" --class invite.exe); then
      xdotool windowfocus "$w" 2>/dev/null
      xdotool key --clearmodifiers Escape
      wait_exit "$pid" $((deadline - (SECONDS - t0)))
    else
      wait_exit "$pid" 1
      fail "$kind soundtrack: not named on the status line in $deadline s: '$(head -c 300 "$stage/out")'"
    fi
  fi
  [ "$status" = 0 ] || fail "$kind $file: exit status $status"
  [ $((SECONDS - t0)) -lt "$deadline" ] || fail "$kind $file: $((SECONDS - t0)) s"
  printf '%-15s %-11s status %-4s %6.1f s  err: %s | out: %s\n' "$kind" "$file" "$status" \
    "$(awk -v a="$ms0" -v b="$(date +%s%3N)" 'BEGIN {print (b - a) / 1000}')" \
    "$(tr '\r\n' '  ' < "$stage/err" | head -c 100)" "$(tr '\r\n' '  ' < "$stage/out" | head -c 100)"
  rm -rf "$stage"
}

for kind in $(data_file_kinds); do
  run_case "$kind" model
  run_case "$kind" soundtrack
done
wine_session_end
