#!/usr/bin/env bash
# The Windows program's pace against the sound a listener hears, under Wine
# in the virtual display this is started in (xvfb-run), with its sound on a
# null sink of the test's own: every frame's demo time (its frame log) is
# compared with the sound that reached the sink as it was swapped, over 30 s
# of play (tests/support/pace_session.sh). The picture goes at the sound's
# pace, and keeps within 20 ms of it but for Wine's own delay: the program's
# clock is the audio endpoint's position, which Wine takes as what its sound
# driver has taken from the program, not what its sound server has played.
# Measured here (Wine 8.0 on PulseAudio 16, a null sink), that runs 76 to 98 ms
# ahead of the sink, 104 on a busy two-core machine: the server holds 15 to 22
# ms of it, the rest waits in Wine's own driver, and Wine's stream latency
# says 20 ms of all that. So the picture may be up to 110 ms more ahead here.
# A clock that counts what waveOut has passed on is 200 ms ahead, one at 90 %
# of the sound falls 0.4 to 1.3 s behind, and a wall clock is 165 to 185 ms
# ahead: all fail. The sink is not paused here as in the Linux program's
# test: across a pause of the server Wine's driver loses its count (after
# half a second's pause the picture was found 40 to 150 ms farther behind
# the sound, and stayed so), which says nothing of the program.
# Nor is a starved machine: Wine's driver passes the sound on to its server
# and counts what it has passed on from a timer thread in the program's
# process, so when the process gets too little of the processors (frames 100
# to 450 ms apart on two cores shared with two or three spinning loops) the
# server's 20 ms run out and the sink plays silence (2 to 200 ms of it)
# while the program's own buffer is still full (80 ms), and the count slips
# against the sink, after such a break or with none (the picture found 70 to
# 160 ms farther behind the sound, for good). A run that fails where the
# meter saw the sound break or the program starved is measured once more,
# and the second run decides; a clock of ours that is wrong fails both.
#   pace_test.sh INVITE.exe INVITE-CAPTURE PACE-METER WITH_SOUNDTRACK(0|1)
# Run from the Windows build folder (the one that holds data/).
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_session.sh"
source "$here/../support/pace_session.sh"
exe="$(realpath "$1")"
capture="$2"
meter="$3"
with_soundtrack="$4"
wine_delay_ms=110
trap 'pace_sound_stop; wine_session_cleanup' EXIT
command -v pulseaudio > /dev/null || skip "no pulseaudio to give the program a sink of its own"
[ "$with_soundtrack" = 1 ] || skip "this build carries no soundtrack: no sound to keep pace with"
[ -x "$meter" ] || { fail "no pace meter at $meter (the Linux build makes it)"; wine_session_end; }

pace_reference "$capture" || wine_session_end
wine_session_start || wine_session_end
pace_sound_start || wine_session_end

# One run of the program and the meter: sets $meter_status.
pace_run() {
  frames="$work/frames.txt"
  : > "$frames"
  pace_meter_start "$meter" "$frames" 30 "$wine_delay_ms"
  INVITE_FRAME_LOG="$frames" wine "$exe" > "$work/out" 2> "$work/err" &
  pid=$!
  pace_meter_wait "$pid"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
pace_run
if [ "$meter_status" = 3 ]; then
  # Wine's own count, starved with the program (above): once more.
  echo "the output broke or the program was starved, and the pace did not hold: measuring once more"
  pace_run
fi
case "$meter_status" in
  0) ;;
  1|3) fail "the picture does not keep to the sound" ;;
  *) fail "the pace could not be measured"; sed -n '1,20p' "$work/err"; tail -n 5 "$work/pulse.log" ;;
esac
wine_session_end
