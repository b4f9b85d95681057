#!/usr/bin/env bash
# Runs invite-capture for short ranges: the PNG frames and the WAV have the
# count, size and length asked for, two runs give the same bytes, bad command
# lines and a missing ffmpeg are refused with a clear message, and (when
# ffmpeg is installed) the MP4 holds the frames and the sound. Run from the
# folder that holds data/.
set -u
capture="$1"
. "$(dirname "$0")/../support/temp_dir.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Big-endian 32-bit word at a byte offset; little-endian likewise.
be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }
le32() { od -An -tu4 -j "$2" -N4 --endian=little "$1" | tr -d ' '; }
png_size() { echo "$(be32 "$1" 16)x$(be32 "$1" 20)"; }

# 1. Half a second at 10 fps as PNG frames and a WAV.
"$capture" --png --fps 10 --duration 0.5 --output "$work/a" > "$work/a.out" 2> "$work/a.err" \
  || { fail "capture to PNG failed"; cat "$work/a.err"; }
cat "$work/a.out"
frames=$(ls "$work/a" | grep -c '^frame_[0-9]\{6\}\.png$')
[ "$frames" -eq 5 ] || fail "expected 5 frames, found $frames"
[ "$(ls "$work/a" | wc -l)" -eq 6 ] || fail "unexpected files: $(ls "$work/a")"
for f in "$work"/a/frame_*.png; do
  [ "$(png_size "$f")" = 512x256 ] || fail "$(basename "$f") is $(png_size "$f")"
done
wav="$work/a/soundtrack.wav"
[ "$(head -c 4 "$wav")" = RIFF ] || fail "soundtrack.wav is no RIFF file"
[ "$(le32 "$wav" 24)" -eq 44100 ] || fail "sample rate $(le32 "$wav" 24)"
[ "$(le32 "$wav" 40)" -eq $((22050 * 4)) ] || fail "WAV data holds $(le32 "$wav" 40) bytes, not 0.5 s of 16-bit stereo"
[ "$(stat -c %s "$wav")" -eq $((44 + 22050 * 4)) ] || fail "WAV file is $(stat -c %s "$wav") bytes"
if command -v soxi > /dev/null; then
  [ "$(soxi -s "$wav")" -eq 22050 ] || fail "soxi reads $(soxi -s "$wav") samples"
fi
grep -q 'frames/s' "$work/a.out" || fail "no capture speed reported"
# With the soundtrack in data/ the WAV holds it, not silence.
if [ -f data/data6.dat ] && command -v sox > /dev/null; then
  level=$(sox "$wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
  awk -v l="$level" 'BEGIN { exit !(l > 0.001) }' || fail "the WAV is silent (RMS $level) though data/data6.dat is there"
else
  echo "no soundtrack in data/: the WAV's content is not checked"
fi

# 2. The same build gives the same files.
"$capture" --png --fps 10 --duration 0.5 --output "$work/b" --quiet > /dev/null 2>&1 || fail "second capture failed"
diff -r "$work/a" "$work/b" > /dev/null || fail "two captures differ: $(diff -rq "$work/a" "$work/b" | head -3)"

# 3. A later start, the exit's fade, and upscaled frames.
"$capture" --png --fps 10 --start 1 --duration 0.5 --with-exit --scale 2 --output "$work/c" --quiet > /dev/null 2> "$work/c.err" \
  || { fail "capture with the exit failed"; cat "$work/c.err"; }
frames=$(ls "$work/c" | grep -c '^frame_.*\.png$')
[ "$frames" -eq 10 ] || fail "with the exit: expected 10 frames, found $frames"
[ "$(png_size "$work/c/frame_000000.png")" = 1024x512 ] || fail "scaled frame is $(png_size "$work/c/frame_000000.png")"
[ "$(le32 "$work/c/soundtrack.wav" 40)" -eq $((44100 * 4)) ] || fail "with the exit the WAV is not 1 s long"

# 4. A folder that holds an earlier capture is refused, and left as it is;
# with --overwrite the new capture leaves no frames of the old one.
before=$(ls "$work/c" | tr '\n' ' ')
"$capture" --png --fps 10 --duration 0.2 --output "$work/c" --quiet > /dev/null 2> "$work/c.err"; status=$?
[ "$status" -eq 1 ] || fail "a folder with an earlier capture: status $status, not 1"
grep -q "holds the frames or the soundtrack of another capture; --overwrite replaces them" "$work/c.err" \
  || fail "a folder with an earlier capture: not refused for it: $(cat "$work/c.err")"
[ "$(ls "$work/c" | tr '\n' ' ')" = "$before" ] || fail "a refused capture changed the folder: $(ls "$work/c" | tr '\n' ' ')"
"$capture" --png --fps 10 --duration 0.2 --overwrite --output "$work/c" --quiet > /dev/null 2>&1 || fail "capture over an old one failed"
frames=$(ls "$work/c" | grep -c '^frame_.*\.png$')
[ "$frames" -eq 2 ] || fail "an old capture's frames stayed: $frames frames"
[ "$(ls -A "$work")" = "$(ls -A "$work" | grep -v '\.lock$')" ] || fail "a lock stayed: $(ls -A "$work" | grep '\.lock$')"

# 5. Bad command lines.
"$capture" --foo > "$work/bad.out" 2> "$work/bad.err"; status=$?
[ "$status" -eq 2 ] || fail "unknown option: status $status"
head -n 1 "$work/bad.err" | grep -qx 'invite-capture: unknown option --foo' || fail "unknown option: $(head -n 1 "$work/bad.err")"
grep -q '^usage: invite-capture' "$work/bad.err" || fail "no usage text after a bad option"
"$capture" --fps 0 > /dev/null 2> "$work/bad.err"; status=$?
[ "$status" -eq 2 ] && grep -q -- '--fps 0: expected' "$work/bad.err" || fail "--fps 0: status $status"
"$capture" --help > "$work/help.out" 2>&1; status=$?
[ "$status" -eq 0 ] && grep -q '^usage: invite-capture' "$work/help.out" || fail "--help: status $status"

# 6. An MP4 without ffmpeg.
env PATH=/nonexistent "$capture" --output "$work/x.mp4" > /dev/null 2> "$work/noff.err"; status=$?
[ "$status" -eq 2 ] || fail "MP4 without ffmpeg: status $status"
grep -q 'ffmpeg is not installed' "$work/noff.err" || fail "MP4 without ffmpeg: $(cat "$work/noff.err")"
[ ! -e "$work/x.mp4" ] || fail "an MP4 appeared without ffmpeg"

# 7. Without ffmpeg and without --output: PNG frames in invite-frames/ of the working folder.
mkdir -p "$work/here"
(cd "$work/here" && ln -s "$OLDPWD/data" data && env PATH=/nonexistent "$capture" --fps 10 --duration 0.2 --quiet > /dev/null 2>&1) \
  || fail "default capture without ffmpeg failed"
[ "$(ls "$work/here/invite-frames" 2>/dev/null | tr '\n' ' ')" = "frame_000000.png frame_000001.png soundtrack.wav " ] \
  || fail "default capture without ffmpeg: $(ls "$work/here")"

# 7b. An output that cannot be written is refused before a frame is drawn:
# no progress, no workers' plan, nothing made.
mkdir -p "$work/taken/dir.mp4" "$work/taken/dir.wav"
: > "$work/taken/file"
ffmpeg_here=$(command -v ffmpeg > /dev/null && echo yes)
while IFS="|" read -r what args reason; do
  [ "$what" = mp4 ] && [ -z "$ffmpeg_here" ] && continue
  for jobs in 1 3; do
    # shellcheck disable=SC2086
    "$capture" --fps 10 --duration 3 --jobs "$jobs" $args > /dev/null 2> "$work/taken.err"; status=$?
    case="$what, $jobs jobs"
    [ "$status" -eq 1 ] || fail "$case: status $status"
    grep -q "$reason" "$work/taken.err" || fail "$case: not refused for its output: $(head -n 3 "$work/taken.err")"
    grep -q 'frames/s\|segments' "$work/taken.err" && fail "$case: drawing started: $(grep 'frames/s\|segments' "$work/taken.err" | head -n 1)"
    made=$(find "$work/taken" -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
    [ "$made" = "dir.mp4 dir.wav file " ] || fail "$case: made or removed: $made"
  done
done << EOF
mp4|--output=$work/taken/dir.mp4|cannot write .*/dir.mp4: it is a folder
wav|--sound-only --output=$work/taken/dir.wav|cannot write .*/dir.wav
png|--png --output=$work/taken/file|cannot make the folder .*/file
EOF

# 8. The MP4, when ffmpeg is there.
if command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null; then
  "$capture" --fps 10 --duration 0.5 --scale 2 --output "$work/v/invite.mp4" --quiet > /dev/null 2> "$work/v.err" \
    || { fail "capture to MP4 failed"; cat "$work/v.err"; }
  probe() { ffprobe -v error -select_streams "$1" -count_frames -show_entries "stream=$2" -of csv=p=0 "$work/v/invite.mp4"; }
  [ "$(probe v:0 codec_name,width,height,nb_read_frames)" = "h264,1024,512,5" ] \
    || fail "video stream: $(probe v:0 codec_name,width,height,nb_read_frames)"
  [ "$(probe a:0 codec_name,sample_rate,channels)" = "aac,44100,2" ] || fail "sound stream: $(probe a:0 codec_name,sample_rate,channels)"
  [ "$(ls "$work/v")" = invite.mp4 ] || fail "left behind: $(ls "$work/v")"
fi

if [ "$failures" -eq 0 ]; then echo "capture end-to-end: all checks passed"; fi
exit "$failures"
