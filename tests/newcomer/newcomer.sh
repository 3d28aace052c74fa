#!/usr/bin/env bash
# A newcomer's first command on each Debian release users have: in a bare root of the release, a fresh clone
# of this checkout and the README's run command as the README writes it; the window must open on the test's
# display and, driven from outside, press its key into a receiver of the test's own. Without a display the
# same command must end with one sentence saying so. (The unit tests on Debian 13, built with every warning
# an error, run in tests/desktops/debian13_build.sh.)
#
#   bash tests/newcomer/newcomer.sh [CODENAME...]     (default: every release of tests/lib/roots.sh)
#
# Needs root (mmdebstrap, chroot), the package registry, and the linux preset built (for the receiver).
# The bare roots and the packages fetched into them are kept in /var/cache/timedkey (TIMEDKEY_ROOTS_CACHE).
# shellcheck disable=SC2317 # the helpers run through check, wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
# shellcheck source=SCRIPTDIR/../lib/roots.sh
source "$(dirname "$0")/../lib/roots.sh"
cd "$(dirname "$0")/../.." || exit 2

RUN_COMMAND="bash scripts/run.sh"
# The newcomer's run is allowed this long to install, build and show the window (minutes on a cold cache).
RUN_TIMEOUT=1800

if [ ! -x "$RECEIVER" ]; then
  echo "newcomer: $RECEIVER is missing; build the linux preset first" >&2
  exit 2
fi
grep -qxF "$RUN_COMMAND" README.md || { echo "newcomer: the README no longer gives '$RUN_COMMAND'" >&2; exit 2; }

# --- Set-up: the test's display, and the checkout as the newcomer would clone it.
WORK=$(mktemp -d /tmp/timedkey-newcomer.XXXXXX)
trap cleanup EXIT
trap 'exit 130' INT TERM
start_root_display

# The working tree as it is (commits, changes and new files alike), as the one branch of a repository to
# clone: a commit made from a private index, so that the checkout's own index and branches stay untouched.
snapshot_repository() {
  local tree commit
  GIT_INDEX_FILE=$WORK/index git read-tree HEAD &&
    GIT_INDEX_FILE=$WORK/index git add -A &&
    tree=$(GIT_INDEX_FILE=$WORK/index git write-tree) &&
    commit=$(git commit-tree -p HEAD -m "working tree for the newcomer test" "$tree") &&
    git init -q --bare "$1" &&
    git push -q "$1" "$commit:refs/heads/main" &&
    git -C "$1" symbolic-ref HEAD refs/heads/main
}
snapshot_repository "$WORK/timedkey.git" || { echo "newcomer: cannot copy the checkout" >&2; exit 2; }
ROOT_BINDS=("$WORK/timedkey.git:/srv/timedkey.git")

# --- The cases, for release $1 (codename) $2 (version).
newcomer_on() {
  local codename=$1 tag="Debian $2 ($1)" root=$WORK/$1 run_log=$WORK/$1-run.log started=$SECONDS run_pid
  step "$tag: a bare root (mmdebstrap --variant=apt) unpacked" new_root "$codename" "$root" || return
  # The newcomer has no git yet: installs it, then clones.
  clones() {
    in_root "$codename" "$root" bash -c 'apt-get update -q && apt-get install -y -q git &&
      git clone -q /srv/timedkey.git /root/timedkey' >"$WORK/$codename-clone.log" 2>&1 ||
      { tail -n 20 "$WORK/$codename-clone.log" | tag_lines "$tag"; return 1; }
  }
  step "$tag: apt-get install git, git clone" clones || { remove_root "$root"; return; }

  # The README's run command keeps running the program: it runs in the background while the test drives it.
  in_root "$codename" "$root" bash -c "cd /root/timedkey && $RUN_COMMAND" >"$run_log" 2>&1 &
  run_pid=$!
  PIDS+=("$run_pid")
  runs() {
    press_into_receiver "$run_pid" "$RUN_TIMEOUT" "$WORK/$codename-keys.log" >"$WORK/$codename-drive.log" 2>&1 ||
      { tag_lines "$tag" <"$WORK/$codename-drive.log"; tail -n 30 "$run_log" | tag_lines "$tag"; return 1; }
  }
  check "$tag: '$RUN_COMMAND' installs, builds, opens the window, and presses of F5 reach the receiver on their ticks through XTest" runs
  echo "  $tag: the run command showed its window after $((SECONDS - started)) s"
  stop_processes
  no_warnings() { ! grep ': warning:' "$run_log" | tag_lines "$tag" | grep .; }
  check "$tag: the build prints no compiler warning" no_warnings

  # Without a display (as over ssh) the same command builds as before, then says what is missing.
  says_no_display() {
    local status=0 last
    DISPLAY="" in_root "$codename" "$root" bash -c "cd /root/timedkey && $RUN_COMMAND" >"$run_log" 2>&1 ||
      status=$?
    last=$(tail -n 1 "$run_log")
    echo "  $tag: status $status, last line: $last"
    [ "$status" -eq 1 ] && [[ $last == "timedkey needs an X or Wayland display"* ]] &&
      ! grep -q 'Aborted\|core dumped\|Reinstalling' "$run_log"
  }
  check "$tag: without a display '$RUN_COMMAND' ends with one sentence and status 1" says_no_display

  remove_root "$root"
  echo "  $tag: $((SECONDS - started)) s in all"
}

for_each_release newcomer_on "$@"
finish
