#!/usr/bin/env bash
# scripts/x86-probe answers by running a program, and scripts/setup follows
# its answer: stand-ins for the probe's program show what another machine
# would hear, the one that cannot run 32-bit programs included.
#   probe_test.sh SOURCE-DIR
probe="$1/scripts/x86-probe"
setup="$1/scripts/setup"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
dir=$(mktemp -d "${TMPDIR:-/tmp}/invite-probe-test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
unset INVITE_WIN64 INVITE_I386_PROBE INVITE_X86_64_PROBE

# An ELF program for a machine no kernel knows: exec ends with "Exec format
# error", as an i386 program does on a kernel without 32-bit support.
printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\377\377' > "$dir/foreign"
printf '#!/bin/sh\nexit 42\n' > "$dir/runs"
printf '#!/bin/sh\nexit 0\n' > "$dir/exits-0"
chmod +x "$dir"/*

# stand-in | INVITE_WIN64 | answer of "i386" | of "windows" | i386 packages in the setup
cases="
foreign  | 0 | no: the i386 probe program ended with status 126 (cannot execute binary file: Exec format error) | 64 | 0
exits-0  | 0 | no: the i386 probe program ended with status 0 | 64 | 0
missing  | 0 | no: the i386 probe program ended with status 127 | 64 | 0
runs     | 0 | yes | 32 | 1
runs     | 1 | yes | 64 | 0
"
while IFS='|' read -r stand_in forced answer build packages; do
  stand_in=$(echo $stand_in); forced=$(echo $forced); build=$(echo $build); packages=$(echo $packages)
  [ -n "$stand_in" ] || continue
  answer=$(echo "$answer" | sed 's/^ *//; s/ *$//')
  export INVITE_I386_PROBE="$dir/$stand_in" INVITE_WIN64="$forced"
  got=$("$probe" i386); status=$?
  case "$got" in "$answer"*) ;; *) fail "$stand_in: i386 answers '$got', not '$answer'" ;; esac
  [ "$status" -eq "$([ "$answer" = yes ] && echo 0 || echo 1)" ] || fail "$stand_in: i386 ends with status $status"
  got=$("$probe" windows)
  [ "$got" = "$build" ] || fail "$stand_in, INVITE_WIN64=$forced: the Windows tests run on the $got-bit build, not the $build-bit one"
  i386=$("$setup" --list | grep -c ':i386$')
  [ "$((i386 > 0))" -eq "$packages" ] || fail "$stand_in, INVITE_WIN64=$forced: the setup takes $i386 i386 packages"
  echo "$stand_in, INVITE_WIN64=$forced: $("$probe" i386); Windows tests on the $build-bit build; $i386 i386 packages"
done <<< "$cases"
unset INVITE_I386_PROBE INVITE_WIN64

# The probe's own program, on this machine: where the 32-bit loader is
# installed, the i386 answer is whether it runs.
got=$("$probe" i386)
if [ -x /lib/ld-linux.so.2 ]; then
  if /lib/ld-linux.so.2 --version > /dev/null 2>&1; then want=yes; else want=no; fi
  [ "${got%%:*}" = "$want" ] || fail "the i386 probe says '$got', the 32-bit loader says $want"
fi
echo "this machine: i386 $got; x86_64 $("$probe" x86_64); Windows tests on the $("$probe" windows)-bit build"

if [ "$failures" -eq 0 ]; then echo "PASS"; else echo "$failures failure(s)"; fi
exit "$failures"
