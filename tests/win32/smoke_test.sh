#!/usr/bin/env bash
# The Windows program under Wine, in the virtual display this is started in
# (xvfb-run), with a PulseAudio null sink of the test's own for its sound:
#   1. one 512 x 256 window opens, with the program's icon, and frames are
#      drawn: a picture of the window taken once the program has drawn demo
#      time 12 s shows the scene of the Linux capture at the moments the
#      program drew while it was taken (its frame log, INVITE_FRAME_LOG, says
#      which), nearer them than the title or the board (compared loosely:
#      Wine's letters and rasterising differ, the scene does not);
#   2. the soundtrack plays: what reaches the null sink is not silence;
#   3. Escape ends it, after the music's fade, with exit status 0;
#   4. with a model file missing, the "File not found:" box shows its name,
#      and once it is closed the program ends with status 0.
#   smoke_test.sh INVITE.exe INVITE-CAPTURE WITH_SOUNDTRACK(0|1)
# Run from the Windows build folder (the one that holds data/).
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_session.sh"
exe="$(realpath "$1")"
capture="$2"
with_soundtrack="$3"
start=$SECONDS

# ---- helpers ---------------------------------------------------------------

# The first visible top-level window that xdotool finds by the given search
# (--class CLASS or --name PATTERN), waiting while the program runs.
find_window() {   # find_window SECONDS PID SEARCH...
  local deadline=$((SECONDS + $1)) pid=$2 w=""
  shift 2
  while [ $SECONDS -lt $deadline ]; do
    w=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The program started from RUN-DIR, its output, errors and frame log in
# OUT-DIR, and its window found: $pid and $found.
launch() {   # launch RUN-DIR OUT-DIR PROGRAM SEARCH...
  local run_dir=$1 out_dir=$2 program=$3
  shift 3
  ( cd "$run_dir" && INVITE_FRAME_LOG="$out_dir/frames.txt" exec wine "$program" > "$out_dir/out" 2> "$out_dir/err" ) &
  pid=$!
  found=$(find_window 120 "$pid" "$@")
}

# Wine gives a process that ends a second to be gone, then kills it: on a
# busy machine a program that has returned 0 can end with SIGKILL's 137. Its
# frame log's last line says what it returned, and that is its status then.
wait_exit() {   # wait_exit PID SECONDS FRAME-LOG -> sets status
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { fail "still running after $2 s"; kill -9 "$1"; status=999; return 1; }
    sleep 0.02
  done
  wait "$1"; status=$?
  if [ "$status" -eq 137 ]; then
    local returned
    returned=$(tail -n 1 "$3" 2>/dev/null | tr -d '\r')
    case "$returned" in
      "exit "*) echo "Wine killed the program after it returned ${returned#exit } (status 137)"; status=${returned#exit } ;;
    esac
  fi
}

# A picture shrunk to 32 x 16 averaged pixels, as one number per line (kept
# beside the picture once made). ffmpeg is kept off standard input, which
# the loops that compare pictures read their lists from.
tiny() {
  [ -f "$1.tiny" ] ||
    ffmpeg -nostdin -loglevel error -i "$1" -vf scale=32:16:flags=area -f rawvideo -pix_fmt rgb24 - | od -An -v -tu1 |
      tr -s ' ' '\n' | grep -v '^$' > "$1.tiny"
  cat "$1.tiny"
}
# Mean difference of the shrunk pictures, 0 to 255: what the scene is,
# not where its edges fall to the pixel.
# A picture that could not be read is as far as can be.
distance() {
  paste <(tiny "$1") <(tiny "$2") |
    awk 'NF == 2 {d = $1 - $2; s += d < 0 ? -d : d; n++} END {printf "%.1f\n", n == 32 * 16 * 3 ? s / n : 255}'
}

# ---- the Linux pictures to compare with ---------------------------------------

# The Linux build's frames: the title at 2 s and the board at 22 s, the other
# scenes a picture at 12 s must be farther from; the frames of the moments
# the window showed are drawn once it has shown them (linux_frames).
"$capture" --png --quiet --no-sound --fps 1 --start 2 --duration 21 --output "$work/others" > "$work/capture.log" 2>&1 ||
  { fail "the Linux capture failed"; cat "$work/capture.log"; }
ref_title="$work/others/frame_000000.png"
ref_board="$work/others/frame_000020.png"

# The Linux frames, every 10 ms, from the first to the last demo time of a
# list (one a line, in ms), into a folder; linux_frame gives the one nearest
# a time.
linux_frames() {   # linux_frames TIMES-FILE FOLDER
  local first last
  first=$(sort -n "$1" | head -n 1); last=$(sort -n "$1" | tail -n 1)
  echo "$first" > "$2.first"
  "$capture" --png --quiet --no-sound --fps 100 --start "$(awk -v t="$first" 'BEGIN {print t / 1000}')" \
    --duration "$(awk -v a="$first" -v b="$last" 'BEGIN {print (b - a + 10) / 1000}')" --output "$2" >> "$work/capture.log" 2>&1
}
linux_frame() {   # linux_frame FOLDER MS
  printf '%s/frame_%06d.png' "$1" "$(( ($2 - $(cat "$1.first") + 5) / 10 ))"
}

wine_session_start || wine_session_end

# ---- a sound server of our own with a null sink -----------------------------

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$work/pulse.log" \
  -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
  -L "module-null-sink sink_name=invite_null rate=44100 channels=2" \
  -L "module-always-sink" > /dev/null 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$work/pulse.sock" PULSE_SINK=invite_null
for _ in $(seq 1 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
pactl info > /dev/null 2>&1 || fail "the sound server did not start"
pactl set-default-sink invite_null > /dev/null 2>&1
parecord -d invite_null.monitor --latency-msec=20 --file-format=wav "$work/heard.wav" 2> "$work/parecord.log" &
record_pid=$!
stop_sound() {
  kill "$record_pid" 2>/dev/null; wait "$record_pid" 2>/dev/null
  kill "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null
}

# ---- 1 to 3: a run, Escape, the fade ----------------------------------------

mkdir -p "$work/run1"
frames="$work/run1/frames.txt"
if launch . "$work/run1" "$exe" --class invite.exe; then
  wid=$found
  shown=$SECONDS
  geometry=$(xwininfo -id "$wid")
  width=$(awk '/Width:/ {print $2}' <<< "$geometry")
  height=$(awk '/Height:/ {print $2}' <<< "$geometry")
  x=$(awk '/Absolute upper-left X:/ {print $4}' <<< "$geometry")
  y=$(awk '/Absolute upper-left Y:/ {print $4}' <<< "$geometry")
  [ "$width" = 512 ] && [ "$height" = 256 ] || fail "the window is ${width} x ${height}"
  # Wine hands the class's icon (resource 101) to the X window.
  xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window has no 32 x 32 icon"
  count=$(xdotool search --onlyvisible --class invite.exe | wc -l)
  [ "$count" -eq 1 ] || fail "expected one window, found $count"

  # A picture of the window once the program has drawn demo time 12 s (the
  # models over the sky), judged against the Linux frames of the moments it
  # drew while the picture was taken: the last frame swapped before, and
  # those swapped until the picture was in hand (the frame log says which).
  # A busy machine changes which moment that is, not whether it matches.
  # (The log is a Windows text file: its lines end in CR LF.)
  last_drawn() { grep -v '^exit' "$frames" 2>/dev/null | tail -n 1 | tr -d '\r'; }
  shot_at() {   # shot_at MS NAME: the picture, NAME.png, and its moments, NAME.times
    local deadline=$((SECONDS + 120)) before after
    until [ "$(last_drawn)" -ge "$1" ] 2>/dev/null; do
      kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ] || return 1
      sleep 0.05
    done
    before=$(wc -l < "$frames")
    ffmpeg -nostdin -loglevel error -y -f x11grab -draw_mouse 0 -video_size 512x256 -i "$DISPLAY+$x,$y" -frames:v 1 \
      "$work/run1/$2.png" || return 1
    after=$(wc -l < "$frames")
    sed -n "$((before > 1 ? before - 1 : 1)),${after}p" "$frames" | tr -d '\r' | sort -nu > "$work/run1/$2.times"
  }
  if ! shot_at 12000 at12; then
    fail "no picture of demo time 12 s: the program drew up to $(last_drawn) ms"
  else
    shot_at "$(( $(tail -n 1 "$work/run1/at12.times") + 1000 ))" later ||
      fail "drawing stopped at $(last_drawn) ms"
  fi

  # Escape ends it:  # Escape ends it: the music slides down and fades first, then status 0.
  xdotool windowfocus "$wid" 2>/dev/null
  t0=$(date +%s%N)
  xdotool key --clearmodifiers Escape
  wait_exit "$pid" 30 "$frames"
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  echo "Escape to exit: ${ms} ms (the program ran $((SECONDS - shown)) s)"
  [ "$status" -eq 0 ] || { fail "exit status $status after Escape"; cat "$work/run1/err"; }
  # A lower bound only, which a busy machine cannot break; Wine's own ending
  # of a process takes seconds, so a program without the fade passes it too
  # and is caught by the sound below.
  if [ "$with_soundtrack" = 1 ]; then
    [ "$ms" -ge 450 ] || fail "Escape to exit took ${ms} ms; the fade is 500 ms"
  fi
else
  fail "no window appeared"
  cat "$work/run1/err"
  kill -9 "$pid" 2>/dev/null
fi
stop_sound
# The second run starts on the desktop the first ran on: the session holds
# it (wine_session.sh), so it is neither closing nor started cold.

# The picture at 12 s against the Linux frames of its moments, now that the
# program has ended and the machine is free for the capture.
if [ -f "$work/run1/at12.times" ]; then
  times="$work/run1/at12.times"
  echo "the picture at 12 s was taken while the program drew $(paste -sd ' ' "$times") ms"
  if ! linux_frames "$times" "$work/linux"; then
    fail "the Linux capture of $(head -n 1 "$times") to $(tail -n 1 "$times") ms failed"; cat "$work/capture.log"
  else
    best_distance=999
    while read -r t; do
      d=$(distance "$work/run1/at12.png" "$(linux_frame "$work/linux" "$t")")
      if awk -v a="$d" -v b="$best_distance" 'BEGIN {exit !(a < b)}'; then best_distance=$d; best_time=$t; fi
    done < "$times"
    cp "$work/run1/at12.png" smoke_window_12s.png   # to look at, beside the program
    to_title=$(distance "$work/run1/at12.png" "$ref_title")
    to_board=$(distance "$work/run1/at12.png" "$ref_board")
    echo "the window at 12 s: ${best_distance} from the Linux frame at ${best_time} ms, ${to_title} from the title, ${to_board} from the board"
    # The same moment drawn by the same scene code differs only where Wine's
    # GL and the capture's rasterise differently (0.0 on Mesa under Xvfb);
    # a sky face painted with another face's texels is 7 away.
    awk -v d="$best_distance" 'BEGIN {exit !(d < 3)}' || fail "the window at 12 s is ${best_distance} from the Linux frames of its moments"
    awk -v d="$best_distance" -v t="$to_title" -v b="$to_board" 'BEGIN {exit !(d * 2 < t && d * 2 < b)}' ||
      fail "the window at 12 s is no nearer the Linux frame of its moment than other scenes"
    # Drawing goes on: a second later the picture differs.
    if [ -f "$work/run1/later.png" ]; then
      moved=$(distance "$work/run1/at12.png" "$work/run1/later.png")
      awk -v d="$moved" 'BEGIN {exit !(d > 0)}' || fail "the picture stands still"
    fi
  fi
fi

# The sound that reached the null sink.
if [ "$with_soundtrack" = 1 ]; then
  grep -q 'streaming file \[[0-9]* bytes\]' "$work/run1/out" ||
    fail "no status line for the soundtrack: '$(cat "$work/run1/out")'"
  if [ -s "$work/heard.wav" ]; then
    seconds=$(soxi -D "$work/heard.wav" 2>/dev/null || echo 0)
    rms=$(sox "$work/heard.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    echo "heard ${seconds} s of sound, RMS amplitude ${rms}"
    awk -v r="${rms:-0}" 'BEGIN {exit !(r > 0.01)}' || fail "the soundtrack was not heard (RMS ${rms})"
    # The fade is heard to its end: the last 50 ms of sound are far quieter
    # than the music before it. An output closed on what it still
    # held cuts the slide off at full level (measured: 1.03 of it, against
    # 0.19 for the whole fade); a program that closes the sound without the
    # fade is at 0.73 on a busy machine, where the whole fade reaches 0.46.
    rms_at() { sox "$work/heard.wav" -n trim "$1" "$2" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
    last=$(sox "$work/heard.wav" -n reverse silence 1 0.002 0.3% stat 2>&1 | awk '/^Length/ {print $3}')
    tail_rms=$(rms_at "$(awk -v e="$last" 'BEGIN {print e - 0.05}')" 0.05)
    # The music's level: the 3 s before the farewell, without the stretches
    # of silence a stalled machine leaves in what was heard (a gap there
    # would read as no music at all, and any tail as a fade cut off).
    music_rms=$(sox "$work/heard.wav" -n trim "$(awk -v e="$last" 'BEGIN {s = e - 3.6; print (s < 0 ? 0 : s)}')" 3 \
      silence 1 0.01 0.3% -1 0.01 0.3% stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    ratio=$(awk -v a="${tail_rms:-1}" -v b="${music_rms:-0}" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 99)}')
    echo "the last 50 ms of sound at ${ratio} of the music's level"
    if ! awk -v r="$ratio" 'BEGIN {exit !(r != "" && r + 0 < 0.6)}'; then
      fail "the fade was cut off: its last 50 ms at ${ratio} of the music's level (RMS ${tail_rms:-none} against ${music_rms:-none}; the sound ends at ${last:-?} s)"
      cp "$work/heard.wav" smoke_heard.wav   # to listen to, beside the program
    fi
  else
    fail "nothing was recorded from the null sink"
    cat "$work/parecord.log"
  fi
else
  echo "this build carries no soundtrack: nothing to hear"
fi

# ---- 4: a missing model file ------------------------------------------------

mkdir -p "$work/run2/data"
cp "$exe" "$work/run2/"
cp data/data1.dat data/data2.dat data/data4.dat data/data5.dat "$work/run2/data/"
if launch "$work/run2" "$work/run2" ./invite.exe --name "^Error\$"; then
  box=$found
  grep -q 'File not found:' "$work/run2/err" && grep -q 'data/data3.dat' "$work/run2/err" ||
    fail "the box does not say which file: '$(cat "$work/run2/err")'"
  xdotool windowfocus "$box" 2>/dev/null
  xdotool key --clearmodifiers Return
  wait_exit "$pid" 30 "$work/run2/frames.txt"
  [ "$status" -eq 0 ] || fail "exit status $status after the missing file"
  n=$(grep -c 'File not found:' "$work/run2/err")
  [ "$n" -eq 1 ] || fail "$n boxes for one missing file"
else
  fail "no \"File not found:\" box appeared"
  cat "$work/run2/err"
  kill -9 "$pid" 2>/dev/null
fi

echo "smoke test: $((SECONDS - start)) s"
wine_session_end
