#!/usr/bin/env bash
# Runs the cross-built pure-logic tests under Wine. Run from the Windows
# build folder (the one that holds data/).
#   run_logic_tests.sh TESTS.exe
# The missing-model-file test is left out: on Windows its box is a real
# dialog that waits for a click; the smoke test presses it instead.
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine_session.sh"
tests="$1"
if wine_session_start; then
  wine "$tests" --gtest_filter='-MissingModelFile.*' > "$work/tests.log" 2>&1
  status=$?
  grep -E '^\[( +OK|  FAILED|  PASSED|==========)' "$work/tests.log" | grep -v ' OK ' || true
  grep -A12 'Failure$' "$work/tests.log" | head -100
  [ "$status" -eq 0 ] || fail "the tests ended with status $status"
  grep -q '^\[  PASSED  \]' "$work/tests.log" || fail "no test passed"
fi
wine_session_end
