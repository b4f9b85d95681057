# Sourced by the pace tests (tests/e2e/pace_test.sh, tests/win32/pace_test.sh),
# after $work is made: a sound server of the test's own with a null sink, the
# soundtrack rendered offline to place what the sink plays, and the meter
# that compares the program's frame log with what reaches the sink
# (tests/support/pace/pace_meter.cpp).
#   pace_sound_start            the server; exports PULSE_SERVER and PULSE_SINK
#   pace_reference CAPTURE      the soundtrack's first minute, $work/reference.wav
#   pace_meter_start METER LOG SECONDS [AHEAD-MS]
#                               records from the sink's monitor and follows LOG
#                               in the background ($meter_pid), until LOG has
#                               run SECONDS past the soundtrack's first second
#   pace_meter_wait PROGRAM-PID waits for it (giving up if the program ends),
#                               sets $meter_status (0 kept, 1 not, 2 unmeasured,
#                               3 not, while the sound at the sink broke or the
#                               program was starved)
#   pace_pause_sink LOG MS      once LOG has reached demo time 15 s, pauses
#                               the sink for MS milliseconds (in the
#                               background): the sound stops and the clock
#                               must stop with it, as a wall clock does not
#   pace_sound_stop             ends the server, and the meter and the pause
#                               where they still run
# With INVITE_PACE_KEEP naming a folder, the measurement is kept there.
# Every function fails through fail() where it cannot do its part.

pace_sound_start() {
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$work/pulse.log" \
    -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
    -L "module-null-sink sink_name=invite_pace rate=44100 channels=2" > /dev/null 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$work/pulse.sock" PULSE_SINK=invite_pace
  for _ in $(seq 1 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
  pactl info > /dev/null 2>&1 || { fail "the sound server did not start"; return 1; }
  pactl set-default-sink invite_pace > /dev/null 2>&1
}

pace_sound_stop() {
  local p
  for p in ${pause_pid:-} ${meter_pid:-} ${pulse_pid:-}; do
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  pause_pid="" meter_pid="" pulse_pid=""
}

pace_pause_sink() {
  (
    until [ "$(grep -v '^exit' "$1" 2>/dev/null | tail -n 1 | tr -d '\r')" -ge 15000 ] 2>/dev/null; do
      [ -e "$1" ] || exit 0
      sleep 0.01
    done
    pactl suspend-sink invite_pace 1
    sleep "$(awk -v ms="$2" 'BEGIN {print ms / 1000}')"
    pactl suspend-sink invite_pace 0
  ) > "$work/pause.log" 2>&1 &
  pause_pid=$!
}

pace_reference() {
  "$1" --sound-only --quiet --start 0 --duration 60 --output "$work/reference.wav" > "$work/reference.log" 2>&1 ||
    { fail "the soundtrack could not be rendered offline"; cat "$work/reference.log"; return 1; }
}

pace_meter_start() {
  rm -rf "$work/pace"
  mkdir -p "$work/pace"
  "$1" measure --source invite_pace.monitor --frames "$2" --reference "$work/reference.wav" --seconds "$3" \
    --ahead "${4:-0}" --wait 180 --out "$work/pace" &
  meter_pid=$!
}

pace_meter_wait() {
  while kill -0 "$meter_pid" 2>/dev/null && [ ! -e "$work/pace/recorded" ]; do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -e "$work/pace/recorded" ] && kill -0 "$meter_pid" 2>/dev/null; then
    fail "the program ended before the meter had its time"
    kill "$meter_pid" 2>/dev/null
  fi
  wait "$meter_pid"; meter_status=$?
  meter_pid=""
  # To look at again (invite_pace_meter judge --out FOLDER --reference ...).
  if [ -n "${INVITE_PACE_KEEP:-}" ]; then
    mkdir -p "$INVITE_PACE_KEEP" && cp -r "$work/pace" "$work/reference.wav" "$INVITE_PACE_KEEP/"
  fi
}
