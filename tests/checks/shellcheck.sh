#!/usr/bin/env bash
# Runs shellcheck over every shell script of the checkout (tests, benchmark, set-up, the guest's init): it
# must find nothing.
set -uo pipefail
# shellcheck source=tests/lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2

command -v shellcheck >/dev/null || { fail "shellcheck" "shellcheck is not installed (Debian package shellcheck)"; finish; }
# The scripts git knows, by name or by their first line.
scripts=()
while IFS= read -r file; do
  case $file in
    *.sh) scripts+=("$file") ;;
    *) [ -f "$file" ] && head -c 40 "$file" | grep -qE '^#!(/usr/bin/env |/bin/)(ba)?sh' && scripts+=("$file") ;;
  esac
done < <(git ls-files --cached --others --exclude-standard)
# -x follows the harness that each script sources.
check "shellcheck finds nothing in ${#scripts[@]} scripts" shellcheck -x "${scripts[@]}"
finish
