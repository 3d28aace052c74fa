#!/usr/bin/env bash
# Builds the checkout on Debian 13, in a fresh root of it (cached, tests/newcomer/roots.sh), with the linux
# preset and its package, into build/debian13: the program with the routes that only Debian 13 has the
# libraries for, its tests' own programs, and the Debian 13 package build/debian13/timedkey_*.deb.
#
#   bash tests/desktops/debian13_build.sh
#
# Needs root (chroot) and, until the root is cached in /var/cache/timedkey, the package registry.
set -uo pipefail
# shellcheck source=SCRIPTDIR/../newcomer/roots.sh
source "$(dirname "$0")/../newcomer/roots.sh"
# shellcheck source=SCRIPTDIR/debian13.sh
source "$(dirname "$0")/debian13.sh"
cd "$(dirname "$0")/../.." || exit 2

root=$(mktemp -d /tmp/timedkey-debian13.XXXXXX)
trap 'remove_root "$root"' EXIT
gnome_root_with_build "$root/root" "$root/build.log" debian13
