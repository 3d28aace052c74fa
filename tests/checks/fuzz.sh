#!/usr/bin/env bash
# Fuzzes the key-entry conversion against its grammar model with libFuzzer, ASan and UBSan for about a minute.
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit

out=build/fuzz
bin=$out/key_entry_fuzz

cxx=$(command -v clang++ || command -v clang++-14) || {
  fail "fuzz target builds" "clang++ not found (Debian package clang)"
  finish
}
mkdir -p "$out/corpus"
# Built straight from the sources KeyCodeOfEntry depends on, so that the project's flags (Qt, X11,
# hardening) stay out of the instrumented binary.
if "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Ibase -Ivcl -Ilib -Iapp base/utf8.cpp vcl/SysUtils.cpp lib/orustr.cpp app/key_cycle.cpp \
  tests/fuzz/key_entry_fuzz.cpp -o "$bin"; then
  pass "fuzz target builds"
else
  fail "fuzz target builds" "see the compiler above"
  finish
fi

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
flags=(-artifact_prefix="$out/" -dict=tests/fuzz/key_entry.dict -max_len=128 -timeout=25)

# -runs=0 executes every seed once and stops, so a regression on a known input is named before fuzzing.
if "$bin" "${flags[@]}" -runs=0 tests/fuzz/corpus >"$out/replay.log" 2>&1; then
  pass "seed corpus replays cleanly"
else
  tail -n 30 "$out/replay.log"
  fail "seed corpus replays cleanly" "see the replay above"
fi

# New inputs go to the build directory; the checked-in seeds are only read.
if "$bin" "${flags[@]}" -max_total_time=60 -print_final_stats=1 "$out/corpus" tests/fuzz/corpus \
  >"$out/fuzz.log" 2>&1; then
  grep -E '^(stat::number_of_executed_units|#[0-9]+.*DONE)' "$out/fuzz.log" | tail -n 2
  pass "60 s of fuzzing finds no fault"
else
  tail -n 40 "$out/fuzz.log"
  fail "60 s of fuzzing finds no fault" "crash input saved under $out/, see the log above"
fi
finish
