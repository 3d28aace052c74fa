#!/usr/bin/env bash
# Builds the 32-bit timedkey.exe with its download zips, and the Linux program's Debian packages, twice from
# clean folders, at different paths and a day apart, and checks both give the same bytes as each other and as
# the presets' (the ones shipped): windows-i686's and linux's.
# shellcheck disable=SC2317 # the helpers run through check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2
start_test reproducible

shipped=build/windows-i686
zips=(timedkey-1.0.0.0-win32.zip timedkey-1.0.0.0-win32-symbols.zip)

# Copies the checkout's files (committed or not, as git would take them) to $1 and builds there, with the
# clock shifted by $2 ("+0d": now): the program for Windows with its zips in $1/build, the Linux program's
# packages with the linux preset in $1/build/linux (without its tests, which the packages do not hold).
build_copy() {
  local source=$1 shift_by=$2
  mkdir -p "$source"
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$source" 2>/dev/null
  (
    cd "$source" &&
      faketime -f "$shift_by" cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DTIMEDKEY_TESTS=OFF >build.log 2>&1 &&
      faketime -f "$shift_by" nice cmake --build build --target download >>build.log 2>&1 &&
      faketime -f "$shift_by" cmake --preset linux -DTIMEDKEY_TESTS=OFF >>build.log 2>&1 &&
      faketime -f "$shift_by" nice cmake --build --preset linux --target package >>build.log 2>&1
  ) || {
    tail -n 20 "$source/build.log"
    return 1
  }
}

# The Debian packages built in folder $1, by name, one a line.
packages_in() { (cd "$1" && ls timedkey_*.deb timedkey-keydevice_*.deb 2>/dev/null); }
# Folders $1 and $2 hold packages of the same names, each the same bytes; says which differ, and where.
same_packages() {
  local name differ=""
  if [ -z "$(packages_in "$1")" ] || [ "$(packages_in "$1")" != "$(packages_in "$2")" ]; then
    echo "  packages: $(packages_in "$1" | paste -sd ' ') and $(packages_in "$2" | paste -sd ' ')"
    return 1
  fi
  for name in $(packages_in "$1"); do
    cmp -s "$1/$name" "$2/$name" && continue
    differ+=" $name"
    diff <(dpkg-deb -c "$1/$name") <(dpkg-deb -c "$2/$name") | head -n 6 | sed 's/^/  /'
  done
  [ -z "$differ" ] || echo "  differ:$differ"
  [ -z "$differ" ]
}

# The first few differing bytes, with the section each falls in, so that a failure says what moved.
explain_difference() {
  local offset name size start file_offset section
  cmp -l "$1" "$2" | head -n 5 | while read -r offset _ _; do
    section=headers
    while read -r _ name size _ _ file_offset _; do
      size=$((16#$size)) start=$((16#$file_offset))
      ((start > 0 && offset - 1 >= start && offset - 1 < start + size)) && section=$name
    done < <(i686-w64-mingw32-objdump -h "$1" | grep -E '^ +[0-9]+ ')
    echo "  byte $((offset - 1)) differs ($section)"
  done
}

same_bytes() {
  cmp -s "$1" "$2" && return 0
  explain_difference "$1" "$2"
  return 1
}

first="$WORK/one/timedkey"
second="$WORK/two/a/longer/path/timedkey-src"
check "clean build at $first" build_copy "$first" +0d
check "clean build at $second, a day later" build_copy "$second" +1d
check "both clean builds give the same timedkey.exe" same_bytes "$first/build/timedkey.exe" "$second/build/timedkey.exe"
for zip in "${zips[@]}"; do
  check "both clean builds give the same $zip" cmp -s "$first/build/$zip" "$second/build/$zip"
done
check "both clean builds give the same Debian packages" same_packages "$first/build/linux" "$second/build/linux"
if [ -f "$shipped/timedkey.exe" ]; then
  check "$shipped/timedkey.exe is the same as the clean builds'" \
    same_bytes "$shipped/timedkey.exe" "$first/build/timedkey.exe"
  for zip in "${zips[@]}"; do
    check "$shipped/$zip is the same as the clean builds'" cmp -s "$shipped/$zip" "$first/build/$zip"
  done
fi
[ -z "$(packages_in build/linux)" ] ||
  check "build/linux's packages are the same as the clean builds'" same_packages build/linux "$first/build/linux"
echo "timedkey.exe: $(stat -c %s "$first/build/timedkey.exe" 2>/dev/null) bytes," \
  "sha256 $(sha256sum "$first/build/timedkey.exe" 2>/dev/null | cut -d' ' -f1)"
finish
