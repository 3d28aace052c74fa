#!/usr/bin/env bash
# Makes a release of the checkout into dist/: the Windows zip (and its symbols' zip), the Debian packages of
# each release users have (Debian 12 and 13, amd64 and arm64) and the key device's, an apt repository with a
# suite per release holding them, signed, with its key and a .sources file per suite, and SHA256SUMS over
# every file.
#
#   bash scripts/release.sh
#
# TIMEDKEY_RELEASE_KEY=FILE signs with the secret key in FILE; otherwise the first secret key of GNUPGHOME, where
# that is set; otherwise a throwaway key made for this release alone (said on standard error). TIMEDKEY_APT_URI
# is the repository's address written into the .sources files (the website's /apt unless given).
#
# It takes the builds the test command makes where they are newer than every source file, and builds the rest
# with the scripts the tests build them with: build/linux and build/windows-i686 with their presets, Debian
# 13's in a Debian 13 root (tests/desktops/debian13_build.sh), the arm64 ones under emulation and
# cross-built (tests/package/arm64_build.sh). Those need root and, the first time, the package registry.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "release: $*" >&2; }
die() {
  say "$*"
  exit 1
}

# The release's Debian builds: build folder, architecture and release. The key device's package (for every
# architecture) comes from each release's amd64 build.
DEBIAN_BUILDS=(
  "build/linux amd64 bookworm"
  "build/arm64 arm64 bookworm"
  "build/debian13 amd64 trixie"
  "build/arm64-debian13 arm64 trixie"
)

[ -z "$(git status --porcelain --untracked-files=normal 2>/dev/null)" ] ||
  say "the checkout has changes that are not committed: this release is not one of a commit"

# The files that go into a build, as git takes them (not the documents, nor the tests' and tools' scripts); a
# build whose package is older than any of them is made again.
sources=$(git ls-files --cached --others --exclude-standard -- . ':(exclude,glob)**/*.md' ':(exclude,glob)**/*.sh' \
  ':(exclude)docs' ':(exclude)bench')
# The program's package of build $1 for architecture $2, where it is there and newer than every source file.
fresh_package() {
  local deb
  deb=$(find "$1" -maxdepth 1 -name "timedkey_*_$2.deb" 2>/dev/null | head -n 1)
  [ -n "$deb" ] || return 1
  # shellcheck disable=SC2086 # one source file a word
  [ -z "$(find $sources -newer "$deb" -print -quit 2>/dev/null)" ] || return 1
  echo "$deb"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --- The builds. Their output is shown where they fail.
built() { "$@" >"$scratch/build.log" 2>&1 || { tail -n 30 "$scratch/build.log" >&2; die "failed: $*"; }; }
[ -f build/linux/CMakeCache.txt ] || built cmake --preset linux
built cmake --build --preset linux --target package
[ -f build/windows-i686/CMakeCache.txt ] ||
  built cmake --preset windows-i686 -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine
built cmake --build --preset windows-i686 --target download
fresh_package build/debian13 amd64 >/dev/null || {
  say "building the Debian 13 packages (tests/desktops/debian13_build.sh)"
  bash tests/desktops/debian13_build.sh >&2 || die "the Debian 13 build failed"
}
stale_arm64=()
fresh_package build/arm64 arm64 >/dev/null || stale_arm64+=(bookworm)
fresh_package build/arm64-debian13 arm64 >/dev/null || stale_arm64+=(trixie)
if [ ${#stale_arm64[@]} -gt 0 ]; then
  say "building the arm64 packages of ${stale_arm64[*]} (tests/package/arm64_build.sh)"
  bash tests/package/arm64_build.sh "${stale_arm64[@]}" >&2 || die "the arm64 build failed"
fi

# --- The files.
rm -rf dist
mkdir -p dist/apt
cp build/windows-i686/timedkey-*-win32.zip build/windows-i686/timedkey-*-win32-symbols.zip dist/
declare -A version_of
debs=()
for build in "${DEBIAN_BUILDS[@]}"; do
  read -r folder arch suite <<<"$build"
  deb=$(fresh_package "$folder" "$arch") || die "no package of $suite for $arch newer than the sources in $folder"
  version=$(dpkg-deb -f "$deb" Version)
  [ "${version_of[$suite]:-$version}" = "$version" ] || die "$deb: not the version of $suite's other builds"
  version_of[$suite]=$version
  debs+=("$suite $deb")
  if [ "$arch" = amd64 ]; then
    keydevice=$(find "$folder" -maxdepth 1 -name 'timedkey-keydevice_*_all.deb' | head -n 1)
    [ -n "$keydevice" ] || die "no key device package in $folder"
    debs+=("$suite $keydevice")
  fi
done
# A release upgrade must bring the newer release's build.
dpkg --compare-versions "${version_of[bookworm]}" lt "${version_of[trixie]}" ||
  die "Debian 12's version ${version_of[bookworm]} does not sort below Debian 13's ${version_of[trixie]}"
for entry in "${debs[@]}"; do cp "${entry#* }" dist/; done

# --- The signing key, in a GNUPGHOME of this run's own unless one is given.
if [ -n "${TIMEDKEY_RELEASE_KEY:-}" ] || [ -z "${GNUPGHOME:-}" ]; then
  export GNUPGHOME=$scratch/gnupg
  mkdir -m 700 "$GNUPGHOME"
fi
if [ -n "${TIMEDKEY_RELEASE_KEY:-}" ]; then
  gpg --batch --quiet --import "$TIMEDKEY_RELEASE_KEY" || die "cannot import the release key $TIMEDKEY_RELEASE_KEY"
elif [ "$GNUPGHOME" = "$scratch/gnupg" ]; then
  gpg --batch --quiet --passphrase '' --quick-gen-key "timedkey throwaway release key <timedkey@example.com>" \
    ed25519 sign never 2>/dev/null || die "cannot make a throwaway key"
  say "no release key given (TIMEDKEY_RELEASE_KEY or GNUPGHOME): signed with a throwaway key made now," \
    "which no user has; publish only a release signed with the project's key"
fi
key=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
[ -n "$key" ] || die "no secret key to sign with in $GNUPGHOME"
say "signing with key $key"

# --- The apt repository: reprepro's own database and settings stay out of it.
website=$(sed -n 's/^TIMEDKEY_WEBSITE_ADDRESS:[A-Z]*=//p' build/linux/CMakeCache.txt)
uri=${TIMEDKEY_APT_URI:-${website%/}/apt}
mkdir "$scratch/conf"
declare -A description=([bookworm]="Debian 12 (bookworm)" [trixie]="Debian 13 (trixie) and later")
for suite in bookworm trixie; do
  cat >>"$scratch/conf/distributions" <<EOF
Origin: timedkey
Label: timedkey
Codename: $suite
Architectures: amd64 arm64
Components: main
Description: timedkey for ${description[$suite]}
SignWith: $key

EOF
  cat >"dist/apt/timedkey-$suite.sources" <<EOF
Types: deb
URIs: $uri
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/timedkey-archive-keyring.gpg
EOF
done
for entry in "${debs[@]}"; do
  reprepro --silent --basedir "$scratch" --outdir "$PWD/dist/apt" includedeb "${entry%% *}" "${entry#* }" ||
    die "reprepro could not take ${entry#* }"
done
gpg --batch --export "$key" >dist/apt/timedkey-archive-keyring.gpg
gpg --batch --armor --export "$key" >dist/apt/timedkey-archive-keyring.asc

files=$(cd dist && find . -type f -printf '%P\n' | LC_ALL=C sort)
(cd dist && xargs sha256sum <<<"$files" >"$scratch/SHA256SUMS") && mv "$scratch/SHA256SUMS" dist/SHA256SUMS
say "made dist/: $(find dist -type f | wc -l) files, $(du -sh dist | cut -f1)"
