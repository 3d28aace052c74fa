#!/usr/bin/env bash
# Checks what users download, as built: the Debian packages, the program's (lintian, desktop entry, AppStream
# data, contents, dependencies) and the key device's (lintian, contents, install script), and the Windows zip
# (contents, readme, sums).
# shellcheck disable=SC2317 # the helpers run through check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2
start_test package

deb=$(find build/linux -maxdepth 1 -name 'timedkey_*.deb' 2>/dev/null | head -n 1)
keydevice_deb=$(find build/linux -maxdepth 1 -name 'timedkey-keydevice_*.deb' 2>/dev/null | head -n 1)
zip=$(find build/windows-i686 -maxdepth 1 -name 'timedkey-*-win32.zip' 2>/dev/null | head -n 1)
symbols_zip=${zip%.zip}-symbols.zip

# --- Debian packages
# Package $1 has no lintian error (the informational tags are shown).
lintian_clean() {
  local output status line
  output=$(lintian --fail-on error --display-info "$1" 2>&1)
  status=$?
  # Its warning about running as root ends with no line break, so the next line may follow it.
  output=${output//running with root privileges is not recommended!/}
  while IFS= read -r line; do [ -z "$line" ] || echo "  lintian: $line"; done <<<"$output"
  return "$status"
}
# Every library the program links comes from a package that Depends names; a library that no installed
# package holds is one a user's machine would not have.
depends_cover_libraries() {
  local depends library package missing=""
  depends=" $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
  for library in $(readelf -dW "$WORK/root/usr/bin/timedkey" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    package=$(dpkg -S "*/$library" 2>/dev/null | sed -n '1s/:.*//p')
    if [ -z "$package" ]; then
      missing+=" $library (in no package)"
    elif [[ $depends != *" $package "* ]]; then
      missing+=" $library ($package)"
    fi
  done
  [ -z "$missing" ] || echo "  not in Depends:$missing"
  [ -z "$missing" ]
}
# Each icon of the theme has the size its folder names.
icons_sized() {
  local size bad=""
  for size in 16 24 32 48 64 128 256; do
    file "$WORK/root/usr/share/icons/hicolor/${size}x${size}/apps/timedkey.png" 2>/dev/null |
      grep -q "PNG image data, $size x $size," || bad+=" ${size}x${size}"
  done
  [ -z "$bad" ] || echo "  wrong or missing icons:$bad"
  [ -z "$bad" ]
}
has_files() {
  local path missing=""
  for path in "$@"; do [ -f "$WORK/root$path" ] || missing+=" $path"; done
  [ -z "$missing" ] || echo "  missing:$missing"
  [ -z "$missing" ]
}
# The AppStream id names the desktop file (its launchable, and the file installed under that name), and a
# program with the portal route registers under it with the desktop's portal: one name, under which the
# desktop finds the program's name and icon.
one_app_id() {
  local metainfo=("$WORK"/root/usr/share/metainfo/*.metainfo.xml) id launchable
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "${metainfo[0]}")
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "${metainfo[0]}")
  if [ -z "$id" ] || [ "$launchable" != "$id.desktop" ] || [ ! -f "$WORK/root/usr/share/applications/$id.desktop" ] ||
    { readelf -dW "$WORK/root/usr/bin/timedkey" | grep -q 'NEEDED.*libportal' &&
      ! grep -qaF "$id" "$WORK/root/usr/bin/timedkey"; }; then
    echo "  AppStream id '$id', launchable '$launchable', desktop files: $(ls "$WORK/root/usr/share/applications")"
    return 1
  fi
}
# Field $1 of package $3 (the program's unless named) is $2.
field_is() { [ "$(dpkg-deb -f "${3:-$deb}" "$1")" = "$2" ]; }
# Package $1 holds exactly the files "${@:2}", and the key device's system configuration only if it is among
# them: the udev rule and the modules-load entry are the key device package's alone.
holds_exactly() {
  local listed expected
  listed=$(dpkg-deb -c "$1" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' | sort)
  expected=$(printf '%s\n' "${@:2}" | sort)
  [ "$listed" = "$expected" ] || diff <(echo "$expected") <(echo "$listed") | sed -n 's/^[<>]/  &/p'
  [ "$listed" = "$expected" ]
}
program_lacks_keydevice() {
  local system_files
  system_files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -E '/(udev/rules\.d|modules-load\.d)/.')
  [ -z "$system_files" ] || echo "  the program's package installs: ${system_files//$'\n'/ }"
  [ -z "$system_files" ] && ! dpkg-deb -I "$deb" postinst >/dev/null 2>&1
}
keydevice_files=(/usr/lib/udev/rules.d/70-timedkey-uinput.rules /usr/lib/modules-load.d/timedkey-uinput.conf
  /usr/share/doc/timedkey-keydevice/copyright /usr/share/doc/timedkey-keydevice/changelog.gz)
# The key device's package runs its install and removal scripts, with the rule and the entry as built.
keydevice_as_built() {
  dpkg-deb -I "$keydevice_deb" postinst | cmp -s - res/linux/postinst &&
    dpkg-deb -I "$keydevice_deb" postrm | cmp -s - res/linux/postrm &&
    dpkg-deb --fsys-tarfile "$keydevice_deb" | tar -xO ./usr/lib/udev/rules.d/70-timedkey-uinput.rules |
    cmp -s - res/linux/70-timedkey-uinput.rules &&
    dpkg-deb --fsys-tarfile "$keydevice_deb" | tar -xO ./usr/lib/modules-load.d/timedkey-uinput.conf |
    cmp -s - res/linux/timedkey-uinput.conf
}

if [ -n "$deb" ]; then
  dpkg-deb -x "$deb" "$WORK/root"
  check "lintian reports no error on $deb" lintian_clean "$deb"
  check "the desktop entry is valid" desktop-file-validate "$WORK/root/usr/share/applications/com.example.timedkey.desktop"
  check "the AppStream metainfo is valid" \
    appstreamcli validate --no-net "$WORK"/root/usr/share/metainfo/*.metainfo.xml
  check "the package holds the program, its desktop files and its documents" has_files /usr/bin/timedkey \
    /usr/share/applications/com.example.timedkey.desktop /usr/share/metainfo/com.example.timedkey.metainfo.xml \
    /usr/share/doc/timedkey/copyright /usr/share/doc/timedkey/changelog.gz /usr/share/man/man1/timedkey.1.gz
  check "the AppStream id, its launchable, the desktop file and the program's app id are one name" one_app_id
  check "the icons come in the theme's usual sizes" icons_sized
  check "Depends names the package of every library the program links" depends_cover_libraries
  check "section utils, priority optional" eval 'field_is Section utils && field_is Priority optional'
  check "the program's package installs no udev rule, no modules-load entry, and runs no install script" \
    program_lacks_keydevice
  check "the program's package suggests timedkey-keydevice" field_is Suggests timedkey-keydevice
  # The light Chinese face first: apt takes the first of alternatives.
  recommends=$(dpkg-deb -f "$deb" Recommends)
  check "the program's package recommends WenQuanYi Micro Hei first ($recommends)" \
    test "${recommends%% | *}" = fonts-wqy-microhei
  # The version names the Debian release it was built on, so that each release's build is told apart.
  version=$(dpkg-deb -f "$deb" Version)
  check "the version ($version) names this machine's Debian release" \
    test "${version#*~}" = "deb$(. /etc/os-release && echo "$VERSION_ID")u1"
  echo "$deb: $(stat -c %s "$deb") bytes"
else
  check "a Debian package exists (cmake --build --preset linux --target package)" false
fi
if [ -n "$keydevice_deb" ]; then
  check "lintian reports no error on $keydevice_deb" lintian_clean "$keydevice_deb"
  check "the key device's package holds the udev rule, the modules-load entry and its documents only" \
    holds_exactly "$keydevice_deb" "${keydevice_files[@]}"
  check "the key device's package carries the rule, the entry and the install script as written" keydevice_as_built
  check "the key device's package is for every architecture" field_is Architecture all "$keydevice_deb"
  echo "$keydevice_deb: $(stat -c %s "$keydevice_deb") bytes"
else
  check "the key device's package exists (cmake --build --preset linux --target package)" false
fi

# --- Windows download
# The zip's exe is the one built without its symbols: the same code, no debug sections, and a link to the
# symbols' file, which the symbols' zip holds.
zip_holds_program_and_readme() {
  [ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "LICENSE.txt readme.txt timedkey.exe " ] || return 1
  unzip -o -q -d "$WORK/zip" "$zip" && unzip -o -q -d "$WORK/zip" "$symbols_zip" || return 1
  local section
  for section in .text .rdata; do
    cmp -s <(i686-w64-mingw32-objcopy -O binary --only-section="$section" "$WORK/zip/timedkey.exe" /dev/stdout) \
      <(i686-w64-mingw32-objcopy -O binary --only-section="$section" build/windows-i686/timedkey.exe /dev/stdout) ||
      { echo "  $section differs from the one built"; return 1; }
  done
  ! i686-w64-mingw32-objdump -h "$WORK/zip/timedkey.exe" | grep -q ' \.debug_' || { echo "  debug sections left"; return 1; }
  i686-w64-mingw32-objcopy --dump-section .gnu_debuglink="$WORK/debuglink" "$WORK/zip/timedkey.exe" "$WORK/scratch" &&
    [ "$(head -c 18 "$WORK/debuglink")" = timedkey.exe.debug ] &&
    i686-w64-mingw32-objdump -h "$WORK/zip/timedkey.exe.debug" | grep -q ' \.debug_info '
}
# UTF-8 with a byte-order mark and CRLF line ends, so that Notepad on a Chinese Windows shows it right; it
# warns about programs running as administrator, in Chinese and in English. The licence is LICENSE's.
readme_for_windows() {
  unzip -p "$zip" readme.txt >"$WORK/readme.txt"
  [ "$(head -c 3 "$WORK/readme.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
    iconv -f UTF-8 -t UTF-8 "$WORK/readme.txt" >/dev/null &&
    [ "$(grep -c $'\r$' "$WORK/readme.txt")" = "$(wc -l <"$WORK/readme.txt")" ] &&
    grep -q '管理员' "$WORK/readme.txt" && grep -q '无需安装' "$WORK/readme.txt" &&
    grep -q 'runs as administrator' "$WORK/readme.txt" && grep -q 'No installation' "$WORK/readme.txt" &&
    unzip -p "$zip" LICENSE.txt | tr -d '\r' | cmp -s - LICENSE
}
sums_match() { (cd "$(dirname "$zip")" && sha256sum --quiet -c SHA256SUMS); }
if [ -n "$zip" ]; then
  check "$zip holds timedkey.exe (the one built, stripped; its symbols in $(basename "$symbols_zip")), readme.txt and LICENSE.txt only" \
    zip_holds_program_and_readme
  check "the readme is UTF-8 with a byte-order mark, CRLF lines, in Chinese and English, warns about administrators; the licence is LICENSE" \
    readme_for_windows
  check "SHA256SUMS beside the zip matches it" sums_match
  echo "$zip: $(stat -c %s "$zip") bytes; timedkey.exe: $(stat -c %s "$WORK/zip/timedkey.exe") bytes" \
    "($(stat -c %s build/windows-i686/timedkey.exe) with its symbols)"
else
  check "a Windows zip exists (cmake --build --preset windows-i686)" false
fi
finish
