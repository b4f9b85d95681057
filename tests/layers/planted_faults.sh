#!/usr/bin/env bash
# The include check run on a small tree with a fault of each kind planted:
# it must fail and name each file and line, no more and no fewer.
#   planted_faults.sh PYTHON CHECK PLANTED_TREE
set -uo pipefail
python="$1"; check="$2"; tree="$3"
out="$("$python" "$check" --root "$tree")"
status=$?
if [ "$status" -ne 1 ]; then
  echo "the check passed a tree with planted faults (status $status):"; echo "$out"; exit 1
fi
if ! diff -u "$tree/expected_faults.txt" - <<<"$out"; then
  echo "the check's report differs from the faults planted"; exit 1
fi
echo "the check names every planted fault"
