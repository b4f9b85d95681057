#!/usr/bin/env bash
# An ffmpeg that stops answering while it joins the segments or adds the
# soundtrack: a Ctrl-C still ends the capture. ffmpeg is killed when it has
# not ended within its grace of the Ctrl-C (or at once at a second one), and
# the capture says so and leaves no half-made video and no ffmpeg.
# Run from the folder that holds data/.
set -u
capture="$1"
. "$(dirname "$0")/capture_lib.sh"

real=$(command -v ffmpeg) || { echo "SKIPPED: ffmpeg is not installed"; rm -rf "$work"; exit 77; }

# An ffmpeg that hangs, deaf to SIGINT and SIGTERM, in the step named by STUCK_AT (join:
# the concat of the segments; mux: adding the soundtrack to a serial video)
# and is the real one otherwise.
mkdir -p "$work/bin"
cat > "$work/bin/ffmpeg" <<FAKE
#!/usr/bin/env bash
case "\$STUCK_AT:\$*" in
  join:*" concat "* | mux:*"-c:v copy"*)
    trap '' INT TERM
    echo \$\$ > "\$STUCK_MARK"
    exec sleep 600 ;;
esac
exec "$real" "\$@"
FAKE
chmod +x "$work/bin/ffmpeg"

for case in "join 3 once" "mux 1 once" "join 3 twice"; do
  read -r step jobs times <<< "$case"
  out="$work/${step}_$times"
  mkdir -p "$out"
  what="ffmpeg stuck in the $step, SIGINT $times"
  mark="$out.ffmpeg"
  STUCK_AT=$step STUCK_MARK=$mark PATH="$work/bin:$PATH" \
    "$capture" --quiet --fps 30 --duration 2 --jobs "$jobs" --output "$out/v.mp4" > "$out.out" 2> "$out.err" &
  pid=$!
  wait_for_data "$mark" || fail "$what: ffmpeg never reached the $step"
  stuck=$(cat "$mark" 2> /dev/null)
  kill -INT "$pid"
  said="did not end within [0-9]* s of SIGINT"
  if [ "$times" = twice ]; then
    sleep 0.5
    kill -INT "$pid"
    said="had not ended at a second SIGINT"
  fi
  wait_for_end "$pid"
  [ "$status" = 1 ] || { fail "$what: status $status, not 1"; cat "$out.err"; }
  grep -q "ffmpeg ([a-z ]*) $said and was killed" "$out.err" \
    || fail "$what: the killed ffmpeg is not named: $(cat "$out.err")"
  if [ -n "$stuck" ] && kill -0 "$stuck" 2> /dev/null; then
    fail "$what: the stuck ffmpeg is still there"
    kill -KILL "$stuck"
  fi
  left=$(ls -A "$out")
  [ -z "$left" ] || fail "$what: left behind: $left"
  [ ! -e "$out/v.mp4.lock" ] || fail "$what: the lock stayed"
  echo "$what: status $status: $(tr '\n' ' ' < "$out.err")"
done

[ "$failures" -eq 0 ] && echo "a stuck ffmpeg: all checks passed"
finish
