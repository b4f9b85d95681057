#!/usr/bin/env bash
# A capture drawn by several workers gives the bytes of one drawn by one:
# PNG frames and WAV alike, with the exit's fade in the last segment and
# upscaled frames. Its MP4 holds every frame and the full sound, and decodes
# to pictures as close to the PNG frames as the serial MP4's. Segments run by
# hand as plain runs and joined with ffmpeg's concat, as the README shows,
# give the same. Run from the folder that holds data/.
set -u
capture="$1"
. "$(dirname "$0")/capture_lib.sh"

# 1. PNG frames and the WAV: one worker against three and against the
# machine's default; a range across the board's blur, and one to the end of
# the soundtrack with the exit.
for range in "--start 19 --duration 1.5 --fps 30" "--start 97 --end 98.1 --fps 20 --with-exit --scale 2"; do
  # shellcheck disable=SC2086
  "$capture" --png --quiet --overwrite --jobs 1 $range --output "$work/one" > /dev/null 2> "$work/one.err" \
    || { fail "$range, one worker: $(cat "$work/one.err")"; continue; }
  for jobs in 3 default; do
    option="--jobs $jobs"
    [ "$jobs" = default ] && option=""
    # shellcheck disable=SC2086
    "$capture" --png --quiet --overwrite $option $range --output "$work/many" > "$work/many.out" 2> "$work/many.err" \
      || { fail "$range, $jobs jobs: $(cat "$work/many.err")"; continue; }
    diff -r "$work/one" "$work/many" > /dev/null \
      || fail "$range, $jobs jobs: differs from one worker: $(diff -rq "$work/one" "$work/many" | head -3)"
    [ "$(ls -A "$work/many" | wc -l)" -eq "$(ls -A "$work/one" | wc -l)" ] || fail "$range, $jobs jobs: left over: $(ls -A "$work/many" | grep -v '^frame_')"
  done
  echo "$range: $(ls "$work/one" | grep -c '^frame_') frames, the same from 1, 3 and the default workers"
done

if command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null; then
  # 2. The MP4 of four workers: every frame, the full sound, the pictures.
  range="--start 40 --duration 3 --fps 30"
  # shellcheck disable=SC2086
  "$capture" --png --quiet --jobs 1 $range --output "$work/png" > /dev/null 2>&1 || fail "PNG for the MP4s failed"
  for jobs in 1 4; do
    v="$work/v$jobs.mp4"
    # shellcheck disable=SC2086
    "$capture" --quiet --jobs $jobs $range --output "$v" > /dev/null 2> "$work/v.err" || fail "MP4, $jobs jobs: $(cat "$work/v.err")"
    probe() { ffprobe -v error -select_streams "$1" -count_frames -show_entries "stream=$2" -of csv=p=0 "$v"; }
    [ "$(probe v:0 codec_name,width,height,nb_read_frames)" = "h264,512,256,90" ] || fail "MP4, $jobs jobs: pictures $(probe v:0 codec_name,width,height,nb_read_frames)"
    [ "$(probe a:0 codec_name,sample_rate,channels)" = "aac,44100,2" ] || fail "MP4, $jobs jobs: sound $(probe a:0 codec_name,sample_rate,channels)"
    sound=$(probe a:0 duration)
    awk -v d="$sound" 'BEGIN { exit !(d > 2.98 && d < 3.03) }' || fail "MP4, $jobs jobs: $sound s of sound, not 3"
    # Each decoded frame against its PNG: a lost, doubled or misplaced
    # frame of this moving range falls far below the encoder's own loss.
    ffmpeg -hide_banner -loglevel error -i "$v" -framerate 30 -i "$work/png/frame_%06d.png" \
      -lavfi "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=stats_file=$work/psnr$jobs.txt" -f null - \
      || fail "MP4, $jobs jobs: no comparison"
    worst=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { split($i, a, ":"); print a[2] } }' "$work/psnr$jobs.txt" | sort -g | head -1)
    compared=$(wc -l < "$work/psnr$jobs.txt")
    echo "MP4 of $jobs workers: $compared frames, the worst $worst dB from its PNG"
    [ "$compared" -eq 90 ] || fail "MP4, $jobs jobs: $compared frames compared"
    awk -v w="${worst:-0}" 'BEGIN { exit !(w >= 33) }' || fail "MP4, $jobs jobs: a frame only $worst dB from its PNG"
  done
  [ "$(ls -A "$work" | grep -c '^v[14]\.mp4\.')" -eq 0 ] || fail "MP4 parts left: $(ls -A "$work" | grep '^v[14]\.mp4\.')"

  # 3. Segments by hand, as on several machines, and the sound once.
  "$capture" --quiet --no-sound --start 40 --end 41.5 --fps 30 --output "$work/seg0.mp4" > /dev/null 2>&1 || fail "segment 0"
  "$capture" --quiet --no-sound --start 41.5 --end 43 --fps 30 --output "$work/seg1.mp4" > /dev/null 2>&1 || fail "segment 1"
  "$capture" --quiet --sound-only --start 40 --end 43 --fps 30 --output "$work/sound.wav" > /dev/null 2>&1 || fail "sound"
  [ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$work/seg0.mp4")" = video ] || fail "--no-sound gave sound"
  printf "file '%s'\n" "$work/seg0.mp4" "$work/seg1.mp4" > "$work/list.txt"
  ffmpeg -hide_banner -loglevel error -f concat -safe 0 -i "$work/list.txt" -i "$work/sound.wav" -c:v copy -c:a aac "$work/joined.mp4" \
    || fail "ffmpeg's concat failed"
  [ "$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$work/joined.mp4")" = 90 ] \
    || fail "segments joined by hand: not 90 frames"
  cmp -s <(tail -c +45 "$work/sound.wav") <(tail -c +45 "$work/png/soundtrack.wav") \
    || fail "--sound-only gives other sound than the capture with frames"
fi

# 4. A soundtrack that cannot be played: one worker or three, the capture
# warns that the sound is silence, says so in its report, and the WAV is
# silence. It runs from a data folder whose soundtrack is damaged.
mkdir -p "$work/bad/data"
for f in data/*; do ln -s "$PWD/$f" "$work/bad/data/"; done
rm "$work/bad/data/data6.dat"
head -c 4000 /dev/zero | tr '\0' 'x' > "$work/bad/data/data6.dat"
for jobs in 1 3; do
  what="an unplayable soundtrack, $jobs jobs"
  (cd "$work/bad" && "$capture" --png --quiet --overwrite --jobs "$jobs" --fps 10 --duration 1 --output "$work/bad/out" \
    > "$work/bad.out" 2> "$work/bad.err") || { fail "$what: $(cat "$work/bad.err")"; continue; }
  grep -q "the scene plays no soundtrack; the sound is silence" "$work/bad.err" || fail "$what: no warning: $(cat "$work/bad.err")"
  grep -q "1.000 s of silence" "$work/bad.out" || fail "$what: the report does not say silence: $(head -n 1 "$work/bad.out")"
  grep -q "soundtrack" "$work/bad.out" && fail "$what: the report claims a soundtrack: $(head -n 1 "$work/bad.out")"
  [ "$(tail -c +45 "$work/bad/out/soundtrack.wav" | tr -d '\0' | wc -c)" -eq 0 ] || fail "$what: the WAV is not silence"
  echo "$what: $(cat "$work/bad.err")"
done

# 5. The progress of segments that finish out of order: its frames and its
# time count what is done, so neither goes back.
"$capture" --png --jobs 3 --fps 30 --start 19 --duration 3 --no-sound --output "$work/progress" \
  > /dev/null 2> "$work/progress.err" || fail "progress: $(cat "$work/progress.err")"
sed -n 's/.*\] *[0-9]*%  \([0-9]*\)\/[0-9]* frames  \([0-9.]*\) s .*/\1 \2/p' "$work/progress.err" > "$work/progress.txt"
[ "$(wc -l < "$work/progress.txt")" -ge 2 ] || fail "progress: no progress lines: $(cat "$work/progress.err")"
awk 'NR > 1 && ($1 < f || $2 < t) { print "FAIL: progress goes back: " f " frames at " t " s, then " $1 " at " $2 " s"; bad = 1 }
     { f = $1; t = $2 } END { exit bad }' "$work/progress.txt" || failures=$((failures + 1))
[ "$(tail -n 1 "$work/progress.txt")" = "90 22.000" ] || fail "progress ends at $(tail -n 1 "$work/progress.txt"), not 90 frames at 22 s"
echo "progress of 3 workers: $(awk '{ printf "%s ", $2 }' "$work/progress.txt")"

[ "$failures" -eq 0 ] && echo "parallel capture: all checks passed"
finish
