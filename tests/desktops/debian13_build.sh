#!/usr/bin/env bash
# Builds the checkout on Debian 13, in a fresh root of it (cached, tests/lib/roots.sh), with the linux
# preset and its package, every warning an error (Debian 13's compiler and Qt find what Debian 12's do not),
# into build/debian13: the program with the routes that only Debian 13 has the libraries for, its tests' own
# programs, and the Debian 13 package build/debian13/timedkey_*.deb; then runs its unit tests there. The
# test command builds it once, for gnome_keys.sh, kde_keys.sh and tests/package/install.sh.
#
#   bash tests/desktops/debian13_build.sh
#
# Needs root (chroot) and, until the root is cached in /var/cache/timedkey, the package registry.
# shellcheck disable=SC2317 # the helpers run through step and check
set -uo pipefail
# shellcheck source=SCRIPTDIR/debian13.sh
source "$(dirname "$0")/debian13.sh"
cd "$(dirname "$0")/../.." || exit 2

# Runs the command line $2 in the checkout (the working directory) inside root $1, output to log $3; the
# checkout is bound in at its own path, so that the build's recorded paths hold inside and outside alike.
in_checkout_in_debian13() {
  # shellcheck disable=SC2034 # read by in_root
  local ROOT_BINDS=() ROOT_WRITABLE_BINDS=("$PWD:$PWD")
  in_root "$DEBIAN13" "$1" bash -c "cd '$PWD' && $2" >"$3" 2>&1
}

# Builds the checkout in root $1 with the linux preset into DEBIAN13_BUILD, with its package and every
# warning an error, output to log $2; says how long it took, or why not. Not in a pipeline: in_root would take
# over its process.
build_in_debian13() {
  local started=$SECONDS
  in_checkout_in_debian13 "$1" "cmake --preset linux -B '$DEBIAN13_BUILD' -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
    cmake --build '$DEBIAN13_BUILD' --target package" "$2" || { tail -n 30 "$2"; return 1; }
  echo "built in $((SECONDS - started)) s: $(ls "$DEBIAN13_BUILD"/timedkey_*.deb)"
}

# Runs the unit tests of the Debian 13 build in root $1, output to log $2; prints their summary.
unit_tests_in_debian13() {
  in_checkout_in_debian13 "$1" "ctest --test-dir '$DEBIAN13_BUILD' --output-on-failure" "$2" ||
    { grep -E 'Failed|FAILED|error' "$2" | head -n 30; return 1; }
  grep -E 'tests passed' "$2"
}

root=$(mktemp -d /tmp/timedkey-debian13.XXXXXX)
trap 'remove_root "$root"' EXIT
step "a fresh Debian 13 root" new_gnome_root "$root/root" || finish
step "Debian 13: the checkout builds, with its package, every warning an error" \
  build_in_debian13 "$root/root" "$root/build.log" || finish
check "Debian 13: the unit tests, with the portal route, pass" unit_tests_in_debian13 "$root/root" "$root/unit.log"
finish
