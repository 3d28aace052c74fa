# Counting results, the one way every test script does it: each case is recorded once, and the script ends
# with the line "N passed, M failed" and fails when M is not 0.
#
#   record NAME REASONS DETAILS  case NAME passed when REASONS (each " ...;") is empty; prints
#                                "PASS NAME: DETAILS" or "FAIL NAME: REASONS (DETAILS)"
#   pass NAME [DETAILS]          a case that passed
#   fail NAME REASON             a case that failed
#   check NAME COMMAND...        case NAME passes when COMMAND succeeds (what it prints explains a failure)
#   finish                       prints the closing line and exits with the verdict
# shellcheck shell=bash

passed=0
failed=0
record() {
  if [ -z "$2" ]; then
    passed=$((passed + 1))
    echo "PASS $1${3:+: $3}"
  else
    failed=$((failed + 1))
    echo "FAIL $1:$2${3:+ ($3)}"
  fi
}
pass() { record "$1" "" "${2:-}"; }
fail() { record "$1" " $2" ""; }
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name" "see above"; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}
