# Sourced by the Wine tests: a work folder of the test's own with a fresh
# Wine prefix in it, both removed when the test ends, however it ends.
#   wine_session_start   makes the folder ($work) and the prefix, and starts
#                        the session's desktop (INVITE_WINE_DESKTOP, set by
#                        the test, names what holds it: wine_desktop.cpp)
#   fail MESSAGE         counts a failure
#   wine_session_end     reports and exits with the failure count
# INVITE_WINE_BITS (set by the test) says which build's programs run: 32, the
# release program, through the wine command and Wine's 32-bit half; 64, the
# test build of machines that cannot run 32-bit programs, through Wine's
# 64-bit loader alone. Where this machine cannot run them, the test ends at
# once with status 77 (skipped) and the reason on one line.
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIPPED: $*"; exit 77; }

wine_bits=${INVITE_WINE_BITS:-32}
probe="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/x86-probe"
if [ "$wine_bits" = 32 ]; then
  [ "${INVITE_WIN64:-0}" != 1 ] || skip "the 64-bit build's tests run in place of these (INVITE_WIN64=1)"
  answer=$("$probe" i386) ||
    skip "this machine cannot run 32-bit programs (${answer#no: }); the 64-bit build's tests run in place of these"
else
  answer=$("$probe" x86_64) || skip "this machine cannot run x86-64 programs (${answer#no: })"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/invite-wine.XXXXXX")
if [ "$wine_bits" = 64 ]; then
  # wine and wineboot on the PATH start Wine's 64-bit loader. Beside the
  # loader Wine names, where it would look for its 32-bit loader, stands a
  # program that cannot run (Exec format error): so nothing of Wine's 32-bit
  # half is used, even where it is installed, as on a machine without
  # 32-bit support.
  mkdir -p "$work/loader" "$work/bin"
  ln -s /usr/lib/wine/wine64 "$work/loader/wine64"
  printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\377\377' > "$work/loader/wine"
  printf '#!/bin/sh\nexec "$WINELOADER" "$@"\n' > "$work/bin/wine"
  printf '#!/bin/sh\nexec "$WINELOADER" wineboot "$@"\n' > "$work/bin/wineboot"
  chmod +x "$work/loader/wine" "$work/bin/wine" "$work/bin/wineboot"
  export WINELOADER="$work/loader/wine64" WINEARCH=win64 PATH="$work/bin:$PATH"
fi
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# No .NET or browser engine for the prefix: nothing here needs them, and
# Wine would ask for their installers.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"

wine_session_cleanup() {
  # The prefix's own server only (WINEPREFIX names it), then the folder.
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  rm -rf "$work"
}
trap wine_session_cleanup EXIT

wine_session_start() {
  local t0=$SECONDS
  wineboot -i > "$work/wineboot.log" 2>&1 || { fail "wineboot could not make a prefix"; cat "$work/wineboot.log"; return 1; }
  wineserver -w
  echo "Wine prefix made in $((SECONDS - t0)) s"
  # The desktop, up before the first program and held until the session
  # ends (wine_desktop.cpp says why). Wine's desktop process loads the
  # display driver for every program of the session; on a busy machine it
  # has been seen to come up without one (its X connection failed:
  # "nodrv_CreateWindow ... Make sure that your X server is running"), and
  # then no program of the session gets a window. That is the session's
  # fault, found before any program under test runs: its Wine is started
  # again, twice at most, and each time says so.
  [ -n "${INVITE_WINE_DESKTOP:-}" ] || { fail "INVITE_WINE_DESKTOP names no program to hold the desktop"; return 1; }
  local attempt
  for attempt in 1 2 3; do
    wine_desktop_start && return 0
    sed -n '1,20p' "$work/desktop.err"
    [ "$attempt" -lt 3 ] || break
    echo "the Wine desktop came up without a window (attempt $attempt): this session's Wine starts again"
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
  done
  fail "the Wine desktop did not come up with a window"
  return 1
}

# The program that holds the desktop, started and waited for (two minutes
# at most, as a busy machine may need): 0 once it has its window on it.
# Wine's own messages about the display driver go to its log.
wine_desktop_start() {
  local t0=$SECONDS deadline=$((SECONDS + 120))
  WINEDEBUG=-all,err+winediag wine "$INVITE_WINE_DESKTOP" > "$work/desktop.out" 2> "$work/desktop.err" &
  desktop_pid=$!
  until grep -q '^desktop ready' "$work/desktop.out" 2>/dev/null; do
    kill -0 "$desktop_pid" 2>/dev/null || return 1
    [ $SECONDS -lt $deadline ] || { echo "no desktop after $((SECONDS - t0)) s"; return 1; }
    sleep 0.1
  done
  echo "Wine desktop up in $((SECONDS - t0)) s: $(head -n 1 "$work/desktop.out" | tr -d '\r')"
}

wine_session_end() {
  if [ "$failures" -eq 0 ]; then echo "PASS"; else echo "$failures failure(s)"; fi
  exit "$failures"
}
