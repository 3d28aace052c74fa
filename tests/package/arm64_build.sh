#!/usr/bin/env bash
# Builds the checkout for arm64 (Raspberry Pi OS is Debian 12 for arm64) with the linux preset and its
# packages, every warning an error (arm64's unsigned char and its own compiler warnings), into the release's
# arm64 build (arm64.sh's ARM64_BUILDS), then runs its unit tests under emulation (qemu-user-static): Debian
# 12's in a fresh arm64 root, run under emulation; Debian 13's cross-built in a fresh Debian 13 root of this
# machine with arm64 as a foreign architecture (arm64_root.sh's multiarch root, cmake/debian-arm64.cmake).
# The test command starts it early, in the background, for arm64.sh.
#
#   bash tests/package/arm64_build.sh [CODENAME...]     (default: bookworm trixie)
#
# Needs root (chroot; binfmt_misc is mounted and qemu's arm64 entry enabled, for the whole machine) and, until
# the roots are cached in /var/cache/timedkey, the package registry.
# shellcheck disable=SC2317 # the helpers run through step and check
set -uo pipefail
# shellcheck source=SCRIPTDIR/arm64_root.sh
source "$(dirname "$0")/arm64_root.sh"
cd "$(dirname "$0")/../.." || exit 2

# Runs the command line $4 in the checkout (the working directory) through $1 (in_arm64_root or in_root)
# inside root $3 of release $2, output to log $5; the checkout is bound in at its own path, so that the
# build's recorded paths hold inside and out.
in_checkout_in() {
  # shellcheck disable=SC2034 # read by in_root
  local ROOT_BINDS=() ROOT_WRITABLE_BINDS=("$PWD:$PWD")
  "$1" "$2" "$3" bash -c "cd '$PWD' && $4" >"$5" 2>&1
}

# --- The cases, for release $1 (codename) $2 (version).
build_on() {
  local codename=$1 tag="Debian $2 arm64" build=${ARM64_BUILDS[$1]} root started
  local made=new_arm64_root kind="arm64 root" run_in=in_arm64_root toolchain="" how="under emulation"
  if [ "$codename" = "$ARM64_CROSS_RELEASE" ]; then
    made=new_cross_arm64_root kind="multiarch root (arm64 beside this machine's)" run_in=in_root
    toolchain="--toolchain cmake/debian-arm64.cmake" how="cross-built"
  fi
  root=$(mktemp -d "/tmp/timedkey-arm64-$1.XXXXXX")
  started=$SECONDS
  step "$tag: a fresh $kind" "$made" "$codename" "$root/root" || { remove_root "$root"; return; }
  echo "  $tag: root unpacked in $((SECONDS - started)) s"

  # The program's package of this build, for arm64: none from an earlier build is left to stand for it.
  built() {
    local started=$SECONDS deb
    in_checkout_in "$run_in" "$codename" "$root/root" "rm -f '$build'/timedkey_*.deb &&
      cmake --preset linux -B '$build' $toolchain -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
      cmake --build '$build' --target package" "$root/build.log" ||
      { tail -n 30 "$root/build.log" | tag_lines "$tag"; return 1; }
    deb=$(ls "$build"/timedkey_*_arm64.deb 2>/dev/null) ||
      { echo "  $tag: no arm64 package, but: $(ls "$build"/timedkey_*.deb 2>&1)"; return 1; }
    echo "  $tag: built in $((SECONDS - started)) s: $deb"
  }
  unit_tests_pass() {
    local started=$SECONDS
    in_checkout_in "$run_in" "$codename" "$root/root" "ctest --test-dir '$build' --output-on-failure" \
      "$root/unit.log" || { grep -E 'Failed|FAILED|error' "$root/unit.log" | head -n 30 | tag_lines "$tag"; return 1; }
    echo "  $tag: $(grep -E 'tests passed' "$root/unit.log") in $((SECONDS - started)) s"
  }
  if step "$tag: the checkout builds ($how), with its packages, every warning an error" built; then
    check "$tag: the unit tests pass under emulation" unit_tests_pass
  fi
  remove_root "$root"
}

for_each_release build_on "$@"
finish
