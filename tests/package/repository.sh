# The release's apt repository (dist/apt, made by scripts/release.sh) taken as a user takes it, in a root:
# served over HTTP from this machine, added with its key and the .sources file of a suite, as downloaded.
# Source after tests/lib/roots.sh.
#
#   serve_repository                  dist/apt on a loopback HTTP server (sets APT_URI)
#   add_repository RUN CODENAME ROOT SUITE   the keyring and SUITE's .sources downloaded into place, the
#                                     address swapped for APT_URI, apt's lists updated
#   installed_version RUN CODENAME ROOT PACKAGE
#   installed_program_presses CODENAME ROOT   /usr/bin/timedkey of root ROOT presses into a receiver
# RUN is in_root, or in_arm64_root for an arm64 root. What goes wrong is told with the caller's tag.
# shellcheck shell=bash disable=SC2154 # tag is the caller's

RELEASE=dist

# python3's server on a port the kernel picks, on 127.0.0.1, which the roots share with this machine.
serve_repository() {
  local log=$WORK/repository-http.log port
  python3 -u -m http.server --bind 127.0.0.1 --directory "$RELEASE/apt" 0 >"$log" 2>&1 &
  PIDS+=("$!")
  wait_for 20 grep -q ' port [0-9]' "$log" || { cat "$log"; return 1; }
  port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$log" | head -n 1)
  APT_URI=http://127.0.0.1:$port
}

# As the README says: the keyring into /usr/share/keyrings, the suite's .sources into apt's sources (with the
# one line a user would not change, the address, pointing here), then apt-get update, which must take the
# signed lists. apt-helper stands for the download tool a bare root lacks.
add_repository() {
  local log=$WORK/$2-add-$4.log
  # shellcheck disable=SC2016 # expanded by the root's shell
  "$1" "$2" "$3" bash -euc '
    uri=$1 suite=$2
    /usr/lib/apt/apt-helper download-file "$uri/timedkey-archive-keyring.gpg" /tmp/keyring.gpg
    install -m 644 /tmp/keyring.gpg /usr/share/keyrings/timedkey-archive-keyring.gpg
    /usr/lib/apt/apt-helper download-file "$uri/timedkey-$suite.sources" /tmp/timedkey.sources
    sed "s|^URIs: .*|URIs: $uri|" /tmp/timedkey.sources >/etc/apt/sources.list.d/timedkey.sources
    apt-get update -q 2>&1 | tee /tmp/update.log
    ! grep -E "^(W|E):" /tmp/update.log
  ' add "$APT_URI" "$4" >"$log" 2>&1 || { tail -n 15 "$log" | tag_lines "$tag"; return 1; }
}

installed_version() {
  # shellcheck disable=SC2016 # dpkg-query's own field
  "$1" "$2" "$3" dpkg-query -W -f '${Version}' "$4" 2>/dev/null
}

# The installed program, started in root $2 of release $1, opens its window and its presses of F5 reach a
# receiver of the tests' own on their ticks through XTest (press_into_receiver); says why not.
installed_program_presses() {
  local program_pid
  in_root "$1" "$2" /usr/bin/timedkey >"$WORK/$1-program.log" 2>&1 &
  program_pid=$!
  PIDS+=("$program_pid")
  press_into_receiver "$program_pid" 120 "$WORK/$1-keys.log" >"$WORK/$1-drive.log" 2>&1 ||
    { cat "$WORK/$1-drive.log" "$WORK/$1-program.log" | tag_lines "$tag"; return 1; }
}
