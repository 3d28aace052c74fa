#!/usr/bin/env bash
# Builds the 32-bit timedkey.exe and its download zip twice from clean folders, at different paths and a day
# apart, and checks both give the same bytes as each other and as the windows-i686 preset's (the ones shipped).
# shellcheck disable=SC2317 # the helpers run through check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2
start_test reproducible

shipped=build/windows-i686
zip=timedkey-1.0.0.0-win32.zip

# Copies the checkout's files (committed or not, as git would take them) to $1 and builds the program in
# $1/build from there, with the clock shifted by $2 ("+0d": now).
build_copy() {
  local source=$1 shift_by=$2
  mkdir -p "$source"
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$source" 2>/dev/null
  (
    cd "$source" &&
      faketime -f "$shift_by" cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DTIMEDKEY_TESTS=OFF >build.log 2>&1 &&
      faketime -f "$shift_by" nice cmake --build build --target download >>build.log 2>&1
  ) || {
    tail -n 20 "$source/build.log"
    return 1
  }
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
check "both clean builds give the same $zip" cmp -s "$first/build/$zip" "$second/build/$zip"
if [ -f "$shipped/timedkey.exe" ]; then
  check "$shipped/timedkey.exe is the same as the clean builds'" \
    same_bytes "$shipped/timedkey.exe" "$first/build/timedkey.exe"
  check "$shipped/$zip is the same as the clean builds'" cmp -s "$shipped/$zip" "$first/build/$zip"
fi
echo "timedkey.exe: $(stat -c %s "$first/build/timedkey.exe" 2>/dev/null) bytes," \
  "sha256 $(sha256sum "$first/build/timedkey.exe" 2>/dev/null | cut -d' ' -f1)"
finish
