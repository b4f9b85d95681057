# Shared by the capture's end-to-end scripts: a work folder of the run's own
# (removed at the end) and checks of the files a capture leaves.
work=$(mktemp -d "${TMPDIR:-/tmp}/invite_capture_test.XXXXXX")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

le32() { od -An -tu4 -j "$2" -N4 --endian=little "$1" | tr -d ' '; }
be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }

# Sound frames of a capture's first n frames: those before frame n's time.
sound_frames_for() {  # frames fps start_ms
  awk -v n="$1" -v fps="$2" -v s="$3" 'BEGIN { t = int(n * 1000 / fps); printf "%d\n", int((t * 44100 + 999) / 1000) - int((s * 44100 + 999) / 1000) }'
}

# A WAV whose RIFF and data sizes agree with its length in bytes.
check_wav() {  # path what
  local size; size=$(stat -c %s "$1")
  [ "$(head -c 4 "$1")" = RIFF ] || { fail "$2: $1 is no RIFF file"; return; }
  [ "$(le32 "$1" 4)" -eq $((size - 8)) ] || fail "$2: RIFF size $(le32 "$1" 4) in a file of $size bytes"
  [ "$(le32 "$1" 40)" -eq $((size - 44)) ] || fail "$2: data size $(le32 "$1" 40) in a file of $size bytes"
}

# The frames of a folder are frame_000000.png up to frame_(n-1) without a gap,
# each a whole PNG (it ends with its IEND chunk); prints n.
check_frames() {  # folder what
  local n; n=$(ls "$1" | grep -c '^frame_[0-9]\{6\}\.png$')
  local i
  for ((i = 0; i < n; i++)); do
    local f; f=$(printf '%s/frame_%06d.png' "$1" "$i")
    if [ ! -f "$f" ]; then fail "$2: the frames have a gap at $i"; break; fi
    [ "$(tail -c 8 "$f" | od -An -tx1 | tr -d ' \n')" = 49454e44ae426082 ] || fail "$2: $(basename "$f") is not a whole PNG"
  done
  echo "$n"
}

# Waits up to 60 s for a background capture to end; sets status to its
# exit status, or to "hung" (and kills it).
wait_for_end() {  # pid
  local i
  for ((i = 0; i < 600; i++)); do
    if ! kill -0 "$1" 2> /dev/null; then wait "$1"; status=$?; return; fi
    sleep 0.1
  done
  kill -KILL "$1" 2> /dev/null
  wait "$1" 2> /dev/null
  status=hung
}

# Waits up to 60 s until a file or a folder's entry matching a pattern exists.
wait_for_file() {  # glob
  local i
  for ((i = 0; i < 600; i++)); do
    compgen -G "$1" > /dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 60 s until a file matching a pattern holds something.
wait_for_data() {  # glob
  local i f
  for ((i = 0; i < 600; i++)); do
    for f in $1; do [ -s "$f" ] && return 0; done
    sleep 0.1
  done
  return 1
}

finish() {
  rm -rf "$work"
  exit "$failures"
}
