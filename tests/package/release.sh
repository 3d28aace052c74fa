#!/usr/bin/env bash
# The release as users take it. `bash scripts/release.sh` makes dist/: its files, SHA256SUMS over all of them,
# the repository's suites signed by the key beside them, each holding its own release's builds; without a
# release key given, it says on standard error that it made a throwaway one. Then, in bare roots served the
# repository over HTTP as a user adds it (the keyring and a suite's .sources downloaded into place):
# Debian 12's apt installs Debian 12's build, which presses into a receiver, and the key device's package,
# whose purge takes its rule and its module entry and runs its removal script; on Debian 13 the Debian 12
# build installs from Debian 12's suite, and with Debian 13's suite put in its place `apt upgrade` brings
# Debian 13's build with the portal route's libraries, which presses into a receiver; purged, a fresh
# `apt-get install timedkey` takes Debian 13's build again. (arm64.sh installs the arm64 builds from the
# same repository.)
#
#   bash tests/package/release.sh [CODENAME...]     (the roots: default every release of tests/lib/roots.sh)
#
# Needs root, the package registry (the roots' packages, cached after the first run), and what release.sh
# needs: the test command's builds, else it builds them.
# shellcheck disable=SC2317 # the helpers run through check, step and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
# shellcheck source=SCRIPTDIR/../lib/roots.sh
source "$(dirname "$0")/../lib/roots.sh"
# shellcheck source=SCRIPTDIR/repository.sh
source "$(dirname "$0")/repository.sh"
cd "$(dirname "$0")/../.." || exit 2
[ -x "$RECEIVER" ] || { echo "release: build the linux preset first (its receiver)" >&2; exit 2; }
start_test release

# --- The release itself.
released() {
  local started=$SECONDS
  env -u GNUPGHOME -u TIMEDKEY_RELEASE_KEY bash scripts/release.sh >"$WORK/release.out" 2>"$WORK/release.err" ||
    { tail -n 30 "$WORK/release.err"; return 1; }
  echo "  release.sh took $((SECONDS - started)) s:"
  find "$RELEASE" -maxdepth 1 -type f -printf '  %f %s bytes\n' | LC_ALL=C sort
}
step "bash scripts/release.sh makes $RELEASE/" released || finish

# The top of dist/, one name a line, with the version of each release's packages.
expected_files() {
  local v12 v13
  v12=$(dpkg-deb -f "$RELEASE"/timedkey_*~deb12u1_amd64.deb Version 2>/dev/null)
  v13=$(dpkg-deb -f "$RELEASE"/timedkey_*~deb13u1_amd64.deb Version 2>/dev/null)
  printf '%s\n' SHA256SUMS timedkey-1.0.0.0-win32.zip timedkey-1.0.0.0-win32-symbols.zip \
    "timedkey_${v12}_amd64.deb" "timedkey_${v12}_arm64.deb" "timedkey-keydevice_${v12}_all.deb" \
    "timedkey_${v13}_amd64.deb" "timedkey_${v13}_arm64.deb" "timedkey-keydevice_${v13}_all.deb" | LC_ALL=C sort
}
files_and_sums() {
  local top listed
  top=$(find "$RELEASE" -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
  [ "$top" = "$(expected_files)" ] || { diff <(expected_files) <(echo "$top") | sed -n 's/^[<>]/  &/p'; return 1; }
  listed=$(awk '{ print $2 }' "$RELEASE/SHA256SUMS" | LC_ALL=C sort)
  [ "$listed" = "$(cd "$RELEASE" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort)" ] ||
    { echo "  SHA256SUMS lists: $(echo "$listed" | paste -sd ' ')"; return 1; }
  (cd "$RELEASE" && sha256sum --quiet -c SHA256SUMS)
}
check "$RELEASE/ holds the two zips, each release's packages for amd64 and arm64 and the key device's, and SHA256SUMS over every file" \
  files_and_sums
check "without a release key, release.sh says on standard error that it signed with a throwaway key" \
  grep -q 'throwaway key' "$WORK/release.err"
# Both of a suite's signatures (apt reads InRelease; older tools Release and Release.gpg) are the key's.
signed() {
  local suite keyring=$RELEASE/apt/timedkey-archive-keyring.gpg
  for suite in bookworm trixie; do
    if ! gpgv --keyring "$keyring" "$RELEASE/apt/dists/$suite/InRelease" 2>/dev/null ||
      ! gpgv --keyring "$keyring" "$RELEASE/apt/dists/$suite/Release.gpg" "$RELEASE/apt/dists/$suite/Release" 2>/dev/null; then
      echo "  $suite: a signature is not the key's"
      return 1
    fi
  done
  grep -q '^-----BEGIN PGP PUBLIC KEY BLOCK-----' "$RELEASE/apt/timedkey-archive-keyring.asc"
}
check "each suite's InRelease and Release.gpg are signed by the key beside them (.gpg, .asc)" signed
# What suite $1 holds for architecture $2: "package version" lines.
suite_holds() {
  awk '/^Package:/ { p = $2 } /^Version:/ { print p, $2 }' "$RELEASE/apt/dists/$1/main/binary-$2/Packages" | sort
}
suites_hold_their_builds() {
  local suite number arch wrong=""
  for suite in "bookworm 12" "trixie 13"; do
    read -r suite number <<<"$suite"
    for arch in amd64 arm64; do
      [ "$(suite_holds "$suite" "$arch" | tr '\n' ' ')" = \
        "timedkey 1.0.0.0~deb${number}u1 timedkey-keydevice 1.0.0.0~deb${number}u1 " ] ||
        wrong+=" $suite/$arch: $(suite_holds "$suite" "$arch" | paste -sd ',');"
    done
  done
  [ -z "$wrong" ] || echo "  $wrong"
  [ -z "$wrong" ] && dpkg --compare-versions 1.0.0.0~deb12u1 lt 1.0.0.0~deb13u1
}
check "each suite holds its own release's program (amd64, arm64) and key device, Debian 13's sorting above Debian 12's" \
  suites_hold_their_builds

# --- As users take it.
start_root_display

# After the apt command "${@:2}" in root $root, package $1 is installed, the build of release number $number.
installs_build() {
  local package=$1 version log=$WORK/$codename-install-$1.log
  in_root "$codename" "$root" "${@:2}" >"$log" 2>&1 || { tail -n 15 "$log" | tag_lines "$tag"; return 1; }
  version=$(installed_version in_root "$codename" "$root" "$package")
  [ "$version" = "1.0.0.0~deb${number}u1" ] || { echo "  $tag: $package $version installed"; return 1; }
}
# The portal route's libraries are installed, as Debian 13's build depends on them.
portal_libraries() {
  [ -n "$(installed_version in_root "$codename" "$root" libei1)" ] &&
    [ -n "$(installed_version in_root "$codename" "$root" libportal1)" ]
}

release_on() {
  local codename=$1 version=$2 tag="Debian $2 ($1)" root=$WORK/$1 number
  step "$tag: a bare root (mmdebstrap --variant=apt) unpacked" new_root "$codename" "$root" || return
  step "$tag: the repository served on 127.0.0.1" serve_repository || { remove_root "$root"; return; }
  if [ "$codename" = bookworm ]; then
    number=12
    step "$tag: the keyring and timedkey-bookworm.sources put in place, apt-get update takes the signed suite" \
      add_repository in_root "$codename" "$root" bookworm || { remove_root "$root"; return; }
    check "$tag: apt-get install timedkey takes Debian 12's build" installs_build timedkey apt-get install -y -q timedkey
    keydevice_purged() {
      installs_build timedkey-keydevice apt-get install -y -q timedkey-keydevice || return 1
      local files=("$root/usr/lib/udev/rules.d/70-timedkey-uinput.rules" "$root/usr/lib/modules-load.d/timedkey-uinput.conf")
      ls "${files[@]}" >/dev/null || return 1
      # dpkg's own account of the scripts it runs.
      in_root "$codename" "$root" apt-get purge -y -q -o DPkg::Options::=--debug=2 timedkey-keydevice \
        >"$WORK/purge.log" 2>&1 || { tail -n 15 "$WORK/purge.log" | tag_lines "$tag"; return 1; }
      grep -q 'fork/exec .*/timedkey-keydevice\.postrm' "$WORK/purge.log" || { echo "  $tag: dpkg ran no postrm"; return 1; }
      local left
      left=$(ls "${files[@]}" 2>/dev/null)
      [ -z "$left" ] || { echo "  $tag: left: $left"; return 1; }
    }
    check "$tag: apt-get install timedkey-keydevice from the repository, then its purge removes the rule and the module entry, through its removal script" \
      keydevice_purged
  else
    number=12
    debian12_build() {
      add_repository in_root "$codename" "$root" bookworm && installs_build timedkey apt-get install -y -q timedkey
    }
    step "$tag: the Debian 12 build installs from timedkey-bookworm.sources" debian12_build ||
      { remove_root "$root"; return; }
    number=13
    # apt, not apt-get: apt-get upgrade installs no new package, and holds back one that needs them.
    upgraded() {
      add_repository in_root "$codename" "$root" trixie && installs_build timedkey apt upgrade -y -q && portal_libraries
    }
    check "$tag: with timedkey-trixie.sources in its place, apt upgrade brings Debian 13's build and the portal route's libraries" \
      upgraded
    fresh_install() {
      in_root "$codename" "$root" apt-get purge -y -q --autoremove timedkey >"$WORK/purge.log" 2>&1 &&
        ! portal_libraries && installs_build timedkey apt-get install -y -q timedkey && portal_libraries
    }
    check "$tag: purged, apt-get install timedkey takes Debian 13's build with the portal route's libraries" fresh_install
  fi
  check "$tag: the installed program opens its window and presses of F5 reach the receiver on their ticks" \
    installed_program_presses "$codename" "$root"
  stop_processes
  remove_root "$root"
}

for_each_release release_on "$@"
finish
