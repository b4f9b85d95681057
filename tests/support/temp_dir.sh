# Sourced by the shell tests: the run's own temporary folder, in $work, under
# $TMPDIR (or /tmp), named like the C++ tests' folders. It is removed when the
# script ends, whether its checks passed or failed or it was interrupted, and
# whatever the programs under test write to a temporary folder lands in it.
work=$(mktemp -d "${TMPDIR:-/tmp}/invite-tests.$$.XXXXXXXX") || { echo "FAIL: no temporary folder"; exit 1; }
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
export TMPDIR="$work"
