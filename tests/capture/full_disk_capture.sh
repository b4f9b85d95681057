#!/usr/bin/env bash
# Captures onto a disk that fills up: a small tmpfs that the test mounts and
# unmounts itself (it needs root; otherwise it is skipped with status 77).
# The capture fails with the system's reason ("No space left on device"), and
# leaves no file that claims to be whole: no empty or torn frame, a WAV whose
# sizes are its length or none, and no MP4 or part of one. Run from the folder
# that holds data/.
set -u
capture="$1"
. "$(dirname "$0")/capture_lib.sh"

disk="$work/disk"
mkdir -p "$disk"
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=2m tmpfs "$disk" 2> /dev/null; then
  echo "no tmpfs to fill (needs root): skipped"
  rm -rf "$work"
  exit 77
fi
trap 'umount "$disk" 2> /dev/null; rm -rf "$work"' EXIT
nospace="No space left on device"

# PNG frames and the WAV, one worker and three: 5 s of frames do not fit.
for jobs in 1 3; do
  what="PNG, $jobs jobs"
  "$capture" --png --quiet --fps 10 --duration 5 --jobs "$jobs" --output "$disk/frames" > /dev/null 2> "$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$what: status $status on a full disk"
  grep -q "$nospace" "$work/err" || fail "$what: the reason is not given: $(cat "$work/err")"
  if [ -d "$disk/frames" ]; then
    # Only its count goes to the file; what it finds wrong is said here.
    check_frames "$disk/frames" "$what" > "$work/count"
    grep '^FAIL' "$work/count"
    [ -z "$(find "$disk/frames" -type f -size 0)" ] || fail "$what: empty files: $(find "$disk/frames" -type f -size 0)"
    wav="$disk/frames/soundtrack.wav"
    if [ -f "$wav" ]; then
      # The sound stays only as long as the frames that stayed.
      check_wav "$wav" "$what"
      n=$(cat "$work/count")
      [ "$(le32 "$wav" 40)" -eq $(($(sound_frames_for "$n" 10 0) * 4)) ] \
        || fail "$what: the WAV holds $(le32 "$wav" 40) bytes of sound for $n frames"
    fi
    [ "$(ls -A "$disk/frames" | grep -v '^frame_[0-9]\{6\}\.png$' | grep -vc '^soundtrack\.wav$')" -eq 0 ] \
      || fail "$what: left over: $(ls -A "$disk/frames" | grep -v '^frame_')"
  fi
  echo "$what: $(head -n 1 "$work/err")"
  rm -rf "${disk:?}"/*
done

# The sound alone: a WAV cut short by the full disk does not stay.
"$capture" --quiet --sound-only --duration 20 --output "$disk/sound.wav" > /dev/null 2> "$work/err"
status=$?
[ "$status" -eq 1 ] || fail "sound only: status $status on a full disk"
grep -q "$nospace" "$work/err" || fail "sound only: the reason is not given: $(cat "$work/err")"
[ -z "$(ls -A "$disk")" ] || fail "sound only: left behind: $(ls -lA "$disk" | tail -n +2 | tr '\n' ' ')"
echo "sound only: $(head -n 1 "$work/err")"
rm -rf "${disk:?}"/*

# The MP4: nothing of it stays.
if command -v ffmpeg > /dev/null; then
  for jobs in 1 3; do
    what="MP4, $jobs jobs"
    "$capture" --quiet --fps 10 --duration 40 --jobs "$jobs" --output "$disk/v.mp4" > /dev/null 2> "$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "$what: status $status on a full disk"
    grep -q "$nospace" "$work/err" || fail "$what: the reason is not given: $(cat "$work/err")"
    [ -z "$(ls -A "$disk")" ] || fail "$what: left behind: $(ls -A "$disk" | tr '\n' ' ')"
    echo "$what: $(grep "$nospace" "$work/err" | head -n 1)"
    rm -rf "${disk:?}"/*
  done
fi

[ "$failures" -eq 0 ] && echo "capture on a full disk: all checks passed"
exit "$failures"
