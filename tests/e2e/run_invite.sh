#!/usr/bin/env bash
# Plays the demo in the virtual display: one 512 x 256 window that draws
# frames, draws none while minimised, keeps running whatever other key is
# pressed, and ends with status 0 on Escape and on a close request. Run
# from the folder that holds data/.
set -u
invite="$1"
send_close="$2"
. "$(dirname "$0")/../support/temp_dir.sh"
export SDL_AUDIODRIVER=dummy
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# CPU time in ms that the process uses over one second of wall time.
cpu_over_a_second() {
  local a b hz
  hz=$(getconf CLK_TCK)
  a=$(cpu_ticks "$1"); sleep 1; b=$(cpu_ticks "$1")
  echo $(( (b - a) * 1000 / hz ))
}

# Frames the demo swapped over one second of wall time, from its frame log
# (INVITE_FRAME_LOG: a line a swapped frame). A busy machine slows the
# frames, it does not stop them; a loop that does not draw swaps none.
frames_over_a_second() {
  local a b
  a=$(wc -l < "$work/demo.frames"); sleep 1; b=$(wc -l < "$work/demo.frames")
  echo $((b - a))
}

start_demo() {
  : > "$work/demo.frames"
  INVITE_FRAME_LOG="$work/demo.frames" "$invite" > demo.out 2> demo.err &
  pid=$!
  wid=""
  # A minute for the window: a busy machine or a sanitizer build starts slowly,
  # and a program that never opens one fails all the same.
  for _ in $(seq 1 600); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$wid" ]; then
    if kill -0 "$pid" 2>/dev/null; then
      fail "no window appeared in a minute (the demo still runs)"
      # What it was doing: its windows on this display and whether they are
      # mapped, and what it holds open of a display (X sockets, or a DRM
      # device where it drew somewhere else).
      for w in $(xdotool search --pid "$pid" 2>/dev/null); do
        echo "its window $w: $(xwininfo -id "$w" 2>&1 | grep -E 'Map State|error' | tr -s ' ')"
      done
      ls -l "/proc/$pid/fd" 2>/dev/null | grep -E 'socket:|/dev/dri' | sed 's/.* \([0-9]* -> \)/fd \1/' | sed -n '1,20p'
      kill -9 "$pid"
    else fail "no window appeared (the demo ended)"; fi
    cat demo.err
    return 1
  fi
  return 0
}

wait_exit() {   # wait_exit PID SECONDS -> sets status, or fails
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { fail "still running after $2 s"; kill -9 "$1"; status=137; return 1; }
    sleep 0.02
  done
  wait "$1"; status=$?
}

# 1. One window of client size 512 x 256 that draws frames.
if start_demo; then
  count=$(xdotool search --onlyvisible --pid "$pid" | wc -l)
  [ "$count" -eq 1 ] || fail "expected one window, found $count"
  geometry=$(xwininfo -id "$wid")
  width=$(awk '/Width:/ {print $2}' <<< "$geometry")
  height=$(awk '/Height:/ {print $2}' <<< "$geometry")
  [ "$width" = 512 ] && [ "$height" = 256 ] || fail "window is ${width} x ${height}"
  xprop -id "$wid" WM_CLASS | grep -q '"OpenGL2"' || fail "window class: $(xprop -id "$wid" WM_CLASS)"
  sleep 1
  drawn=$(frames_over_a_second)
  echo "drawing: ${drawn} frames in a second"
  [ "$drawn" -ge 2 ] || fail "the frame loop is not drawing (${drawn} frames in 1 s)"

  # 2. No key but Escape ends it: the keys a viewer may try, each pressed and
  # released. Their events reach the demo ahead of the unmapping below, so
  # once it has fallen idle there it has handled every one of them; it must
  # then still be there and draw again when restored.
  keys=(Return space a q Left Up Right Down F10 Alt_L Alt_R KP_5 KP_Add KP_Enter KP_Divide Tab BackSpace F1)
  xdotool windowfocus --sync "$wid" 2>/dev/null
  for k in "${keys[@]}"; do xdotool key --clearmodifiers "$k"; done

  # 3. Minimised (out of sight) it waits for messages and draws nothing.
  # A frame still being drawn on a busy machine may take a while to end, so
  # it has three seconds to fall idle; one that goes on drawing never does.
  xdotool windowunmap --sync "$wid"
  sleep 0.5
  for _ in 1 2 3; do
    idle=$(cpu_over_a_second "$pid")
    echo "minimised: ${idle} ms of CPU per second"
    [ "$idle" -lt 50 ] && break
  done
  [ "$idle" -lt 50 ] || fail "a minimised window still works (${idle} ms CPU in 1 s)"
  hidden=$(frames_over_a_second)
  [ "$hidden" -eq 0 ] || fail "a minimised window still draws (${hidden} frames in 1 s)"
  xdotool windowmap --sync "$wid"
  sleep 0.5
  again=$(frames_over_a_second)
  kill -0 "$pid" 2>/dev/null || fail "a key other than Escape ended the demo (keys: ${keys[*]})"
  echo "restored: ${again} frames in a second"
  [ "$again" -ge 2 ] || fail "drawing did not resume after restore (${again} frames in 1 s)"

  # 4. Escape ends it, after the music's fade, with status 0.
  xdotool windowfocus --sync "$wid" 2>/dev/null
  t0=$(date +%s%N)
  xdotool key --clearmodifiers Escape
  wait_exit "$pid" 20
  t1=$(date +%s%N)
  [ "$status" -eq 0 ] || { fail "Escape: exit status $status"; cat demo.err; }
  # The music slides down for half a second before everything is released.
  ms=$(( (t1 - t0) / 1000000 ))
  echo "Escape to exit: ${ms} ms"
  [ "$ms" -ge 450 ] && [ "$ms" -le 2000 ] || fail "Escape to exit took ${ms} ms; the fade is 500 ms"
fi

# 5. A close request ends it with status 0 too.
if start_demo; then
  sleep 1
  "$send_close" "$wid"
  wait_exit "$pid" 20
  [ "$status" -eq 0 ] || { fail "close: exit status $status"; cat demo.err; }
fi

# 6. A missing model file: its message box, owned by the demo's window; once
# it is dismissed the first frame is drawn and the demo ends normally.
stage="$work/stage"
mkdir "$stage"
cp -r data "$stage/"
rm "$stage/data/data3.dat"
( cd "$stage" && exec "$invite" > demo.out 2> demo.err ) &
pid=$!
box=""
for _ in $(seq 1 300); do
  box=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Error\":" {print $1; exit}')
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$box" ]; then
  "$send_close" "$box"
  wait_exit "$pid" 30
  [ "$status" -eq 0 ] || fail "missing model: exit status $status"
elif grep -q 'cannot show the message box' "$stage/demo.err"; then
  # The program did its part (message on standard error, the reason why no
  # box came, a normal end); what is missing is on the machine, not in the code.
  wait_exit "$pid" 30
  [ "$status" -eq 0 ] || fail "missing model, no box: exit status $status"
  fail "setup: the message box could not be shown on this machine ($(grep 'cannot show the message box' "$stage/demo.err"));" \
       "SDL's X11 box needs the X core fonts (Debian's xfonts-base): run scripts/setup"
else
  fail "missing model: no message box"
  kill -9 "$pid" 2>/dev/null
fi
grep -q 'File not found:' "$stage/demo.err" && grep -q 'data/data3.dat' "$stage/demo.err" ||
  fail "missing model: no message ($(cat "$stage/demo.err"))"

if [ "$failures" -eq 0 ]; then echo "end-to-end: all checks passed"; fi
exit "$failures"
