#!/usr/bin/env bash
# Checks what users download, as built: the Debian package (lintian, desktop entry, AppStream data, contents,
# dependencies) and the Windows zip (contents, readme, sums).
# shellcheck disable=SC2317 # the helpers run through check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2
start_test package

deb=$(find build/linux -maxdepth 1 -name 'timedkey_*.deb' 2>/dev/null | head -n 1)
zip=$(find build/windows-i686 -maxdepth 1 -name 'timedkey-*-win32.zip' 2>/dev/null | head -n 1)

# --- Debian package
lintian_clean() {
  local output line
  output=$(lintian --fail-on error --display-info "$deb" 2>&1 | grep -v 'root privileges')
  local status=${PIPESTATUS[0]}
  [ -z "$output" ] || while IFS= read -r line; do echo "  lintian: $line"; done <<<"$output"
  return "$status"
}
# Every library the program links comes from a package that Depends names.
depends_cover_libraries() {
  local depends library package missing=""
  depends=" $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
  for library in $(readelf -dW "$WORK/root/usr/bin/timedkey" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    package=$(dpkg -S "*/$library" 2>/dev/null | sed -n '1s/:.*//p')
    [[ $depends == *" $package "* ]] || missing+=" $library ($package)"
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
field_is() { [ "$(dpkg-deb -f "$deb" "$1")" = "$2" ]; }

if [ -n "$deb" ]; then
  dpkg-deb -x "$deb" "$WORK/root"
  check "lintian reports no error on $deb" lintian_clean
  check "the desktop entry is valid" desktop-file-validate "$WORK/root/usr/share/applications/timedkey.desktop"
  check "the AppStream metainfo is valid" \
    appstreamcli validate --no-net "$WORK"/root/usr/share/metainfo/*.metainfo.xml
  check "the package holds the program, its desktop files and its documents" has_files /usr/bin/timedkey \
    /usr/share/applications/timedkey.desktop /usr/share/metainfo/com.example.timedkey.metainfo.xml \
    /usr/share/doc/timedkey/copyright /usr/share/doc/timedkey/changelog.gz /usr/share/man/man1/timedkey.1.gz
  check "the icons come in the theme's usual sizes" icons_sized
  check "Depends names the package of every library the program links" depends_cover_libraries
  check "section utils, priority optional" eval 'field_is Section utils && field_is Priority optional'
  echo "$deb: $(stat -c %s "$deb") bytes"
else
  check "a Debian package exists (cmake --build --preset linux --target package)" false
fi

# --- Windows download
zip_holds_program_and_readme() {
  [ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "readme.txt timedkey.exe " ] &&
    unzip -p "$zip" timedkey.exe | cmp -s - build/windows-i686/timedkey.exe
}
# UTF-8 with a byte-order mark and CRLF line ends, so that Notepad on a Chinese Windows shows it right; it
# warns about programs running as administrator.
readme_for_windows() {
  unzip -p "$zip" readme.txt >"$WORK/readme.txt"
  [ "$(head -c 3 "$WORK/readme.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
    iconv -f UTF-8 -t UTF-8 "$WORK/readme.txt" >/dev/null &&
    [ "$(grep -c $'\r$' "$WORK/readme.txt")" = "$(wc -l <"$WORK/readme.txt")" ] &&
    grep -q '管理员' "$WORK/readme.txt" && grep -q '无需安装' "$WORK/readme.txt"
}
sums_match() { (cd "$(dirname "$zip")" && sha256sum --quiet -c SHA256SUMS); }
if [ -n "$zip" ]; then
  check "$zip holds timedkey.exe (the one built) and readme.txt only" zip_holds_program_and_readme
  check "the readme is UTF-8 with a byte-order mark, CRLF lines, and warns about administrators" readme_for_windows
  check "SHA256SUMS beside the zip matches it" sums_match
  echo "$zip: $(stat -c %s "$zip") bytes; timedkey.exe: $(stat -c %s build/windows-i686/timedkey.exe) bytes"
else
  check "a Windows zip exists (cmake --build --preset windows-i686)" false
fi
finish
