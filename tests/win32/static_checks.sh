#!/usr/bin/env bash
# What the Windows program is, read off the file without running it, so it is
# checked on every machine, Wine or not:
#   static_checks.sh OBJDUMP INVITE.exe PE32|PE32+
# the kind of file asked for, a GUI program, only Windows' own DLLs imported
# (the C and C++ runtimes linked in), and the icon as group icon 101.
objdump="$1"
exe="$2"
magic="$3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
headers=$("$objdump" -p "$exe") || { echo "FAIL: $objdump could not read $exe"; exit 1; }

kind=$(awk '/^Magic/ {print $3}' <<< "$headers")
[ "$kind" = "($magic)" ] || fail "the program is ${kind:-no PE file}, not ($magic)"
grep -q '^Subsystem.*(Windows GUI)' <<< "$headers" || fail "not a GUI program: $(grep '^Subsystem' <<< "$headers")"

# Windows' own DLLs, named as any Windows has them; no runtime DLL of the
# compiler (libstdc++, libgcc, libwinpthread) that a player would lack.
own="gdi32.dll glu32.dll kernel32.dll msvcrt.dll opengl32.dll user32.dll winmm.dll"
dlls=$(awk '/DLL Name:/ {print tolower($3)}' <<< "$headers" | sort -u)
[ -n "$dlls" ] || fail "no DLL imported at all"
for dll in $dlls; do
  case " $own " in *" $dll "*) ;; *) fail "imports $dll, which Windows does not have" ;; esac
done
echo "imports: $(echo $dlls)"

# The icon: a group icon (resource type 14) whose one name is 101, and the
# icon images (type 3) it points at.
resources=$(sed -n '/The .rsrc Resource Directory/,$p' <<< "$headers")
grep -A2 'Entry: ID: 0x00000e,' <<< "$resources" | grep -q 'Entry: ID: 0x000065,' ||
  fail "no group icon 101 among the resources"
grep -q '^[0-9a-f]* \{3\}Entry: ID: 0x000003,' <<< "$resources" || fail "no icon image among the resources"

if [ "$failures" -eq 0 ]; then echo "PASS"; else echo "$failures failure(s)"; fi
exit "$failures"
