# Sourced by the Wine tests: a work folder of the test's own with a fresh
# Wine prefix in it, both removed when the test ends, however it ends.
#   wine_session_start   makes the folder ($work) and the prefix
#   fail MESSAGE         counts a failure
#   wine_session_end     reports and exits with the failure count
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/invite-wine.XXXXXX")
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
}

wine_session_end() {
  if [ "$failures" -eq 0 ]; then echo "PASS"; else echo "$failures failure(s)"; fi
  exit "$failures"
}
