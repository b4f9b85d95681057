#!/usr/bin/env bash
# Runs the cross-built pure-logic tests under Wine, and compares the hashes
# of the sky faces and the board painted under Wine with the Linux build's.
# Run from the Windows build folder (the one that holds data/).
#   run_logic_tests.sh TESTS.exe HASHES.exe LINUX-HASHES
# The missing-model-file test is left out: on Windows its box is a real
# dialog that waits for a click; the smoke test presses it instead.
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_session.sh"
tests="$1"
hashes="$2"
linux_hashes="$3"
if wine_session_start; then
  wine "$tests" --gtest_filter='-MissingModelFile.*' > "$work/tests.log" 2>&1
  status=$?
  grep -E '^\[( +OK|  FAILED|  PASSED|==========)' "$work/tests.log" | grep -v ' OK ' || true
  grep -A12 'Failure$' "$work/tests.log" | head -100
  [ "$status" -eq 0 ] || fail "the tests ended with status $status"
  grep -q '^\[  PASSED  \]' "$work/tests.log" || fail "no test passed"

  "$linux_hashes" > "$work/linux.txt" || fail "the Linux build's hashes: status $?"
  wine "$hashes" > "$work/windows.txt" 2>&1 || fail "the Windows build's hashes: status $?"
  tr -d '\r' < "$work/windows.txt" > "$work/windows-lf.txt"
  [ "$(wc -l < "$work/linux.txt")" -eq 7 ] || fail "the Linux build gave $(wc -l < "$work/linux.txt") hashes, not 7"
  if diff "$work/linux.txt" "$work/windows-lf.txt" > "$work/hashes.diff"; then
    echo "the sky faces and the board: the same texels as on Linux"
    cat "$work/linux.txt"
  else
    fail "textures differ from the Linux build's (Linux <, Windows >):"
    cat "$work/hashes.diff"
  fi
fi
wine_session_end
