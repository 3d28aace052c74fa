#!/usr/bin/env bash
# Makes every Debian root the tests unpack, where the cache lacks it: the bare ones of each release and the
# desktops' Debian 13 ones (GNOME's, KDE's, the wlroots compositors'), Debian testing's with labwc, with
# GNOME and with KDE Plasma, and the arm64 Debian 12 one (Raspberry Pi OS's) that the arm64 package is built
# in, and the Debian 13 one with arm64 beside this machine's architecture that Debian 13's arm64 package is
# cross-built in.
# The test command starts this first, in the background, so that
# the roots are made while the builds and the other tests run; a test that needs a root still being made
# waits for it.
#
#   bash tests/desktops/cache_roots.sh
set -uo pipefail
# shellcheck source=SCRIPTDIR/debian13.sh
source "$(dirname "$0")/debian13.sh"
# shellcheck source=SCRIPTDIR/../package/arm64_root.sh
source "$(dirname "$0")/../package/arm64_root.sh"

status=0
for release in "${RELEASES[@]}"; do
  cached_root_tar "${release%% *}" || status=1
done
cached_root_tar "$DEBIAN13" "${GNOME_PACKAGES[@]}" || status=1
cached_root_tar "$DEBIAN13" "${KDE_PACKAGES[@]}" || status=1
cached_root_tar "$DEBIAN13" "${WLROOTS_PACKAGES[@]}" || status=1
cached_root_tar "$DEBIAN_TESTING" "${TESTING_LABWC_PACKAGES[@]}" || status=1
cached_root_tar "$DEBIAN_TESTING" "${TESTING_GNOME_PACKAGES[@]}" || status=1
cached_root_tar "$DEBIAN_TESTING" "${KDE_TESTING_PACKAGES[@]}" || status=1
arm64_root_tar bookworm || status=1
cross_arm64_root_tar "$ARM64_CROSS_RELEASE" || status=1
exit "$status"
