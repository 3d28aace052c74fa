#!/usr/bin/env bash
# Checks the built programs carry the exploit mitigations cmake/hardening.cmake asks for.
# shellcheck disable=SC2317 # the helpers run through check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit

# Overridable so that the check itself can be tried on a binary known to lack a mitigation.
linux_exe=${LINUX_EXE:-build/linux/timedkey}
linux_ninja=${LINUX_NINJA:-build/linux/build.ninja}
win32_exe=${WIN32_EXE:-build/windows-i686/timedkey.exe}
win64_exe=${WIN64_EXE:-build/windows-x86_64/timedkey.exe}

exists() { [ -f "$1" ]; }

# --- ELF ---
elf_pie() { grep -Eq '^ *Type: +DYN ' <<<"$(readelf -hW "$linux_exe")"; }
elf_bind_now() { grep -Eq '\((FLAGS|FLAGS_1)\) +.*(BIND_NOW|Flags: .*\bNOW\b)' <<<"$(readelf -dW "$linux_exe")"; }
elf_relro() { grep -q GNU_RELRO <<<"$(readelf -lW "$linux_exe")"; }
# Captured first: grep -q stops reading early, and under pipefail the writer's broken pipe would fail the check.
elf_imports() { grep -Eq "$1" <<<"$(readelf --dyn-syms -W "$linux_exe" | awk '$7 == "UND" {print $8}')"; }
# A *_chk import only appears where a call's destination size is known at compile time; the program copies
# only through std::string and containers, whose sizes are run-time values, so none is linked in. The flag
# is then checked where it is set: on every compile of the program's own sources.
elf_fortified() {
  elf_imports '^__[a-z0-9_]+_chk@' && return 0
  [ -f "$linux_ninja" ] || return 1
  awk '
    /^build (app|lib|vcl)\/.*\.o: CXX_COMPILER/ { object = 1; n++; next }
    object && /^  FLAGS = / { if ($0 ~ /-D_FORTIFY_SOURCE=[23]( |$)/) ok++ }
    /^$/ { object = 0 }
    END { exit !(n > 0 && ok == n) }' "$linux_ninja"
}

if exists "$linux_exe"; then
  check "$linux_exe is a position-independent executable (ELF type DYN)" elf_pie
  check "$linux_exe binds every symbol at start-up (BIND_NOW)" elf_bind_now
  check "$linux_exe has a GNU_RELRO segment" elf_relro
  check "$linux_exe imports __stack_chk_fail (stack protector)" elf_imports '^__stack_chk_fail@'
  check "$linux_exe is built with _FORTIFY_SOURCE (a *_chk import, or the flag on every own compile)" \
    elf_fortified
else
  check "$linux_exe exists (build the linux preset first)" false
fi

# --- PE ---
pe_has() { grep -Eq "^[[:space:]]+$2\$" <<<"$1"; }
# ASLR only moves an image that still has base relocations: .reloc present, IMAGE_FILE_RELOCS_STRIPPED clear.
pe_relocatable() {
  local characteristics
  characteristics=$(awk '/^Characteristics/ {print $2; exit}' <<<"$1")
  [ -n "$characteristics" ] && (((characteristics & 1) == 0)) && grep -q '^ *[0-9]* \.reloc ' <<<"$2"
}

check_pe() {
  local exe=$1 objdump=$2 format=$3 headers sections
  headers=$("$objdump" -p "$exe") || {
    check "$exe readable by $objdump" false
    return
  }
  sections=$("$objdump" -h "$exe")
  check "$exe is $format" grep -q "file format $format\$" <<<"$headers"
  check "$exe DllCharacteristics has DYNAMIC_BASE (ASLR)" pe_has "$headers" DYNAMIC_BASE
  check "$exe DllCharacteristics has NX_COMPAT (DEP)" pe_has "$headers" NX_COMPAT
  check "$exe keeps its base relocations" pe_relocatable "$headers" "$sections"
  check "$exe subsystem is Windows GUI (2)" grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$headers"
}

if exists "$win32_exe"; then
  check_pe "$win32_exe" i686-w64-mingw32-objdump pei-i386
  check "$win32_exe is under 1.5 MB" test "$(stat -c %s "$win32_exe")" -lt $((1536 * 1024))
else
  check "$win32_exe exists (build the windows-i686 preset first)" false
fi

# Built only where the machine's Wine has no 32-bit support, so checked when there.
if exists "$win64_exe"; then
  check_pe "$win64_exe" x86_64-w64-mingw32-objdump pei-x86-64
  headers=$(x86_64-w64-mingw32-objdump -p "$win64_exe")
  check "$win64_exe DllCharacteristics has HIGH_ENTROPY_VA" pe_has "$headers" HIGH_ENTROPY_VA
fi

finish
