#!/usr/bin/env bash
# Runs every Linux unit test program built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer:
# the programs ctest knows, so that a new one is never left out.
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit

out=build/asan

# Debug keeps frames exact for the reports and leaves _FORTIFY_SOURCE, which ASan replaces, switched off.
mkdir -p "$out"
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
if cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >"$out/configure.log" 2>&1; then
  pass "configure $out"
else
  cat "$out/configure.log"
  fail "configure $out" "see its log above"
  finish
fi
# Each unit test program is the target of its own name.
mapfile -t tests < <(ctest --test-dir "$out" -N | sed -n 's/^ *Test *#[0-9]*: *//p')
if ((${#tests[@]} == 0)); then
  fail "unit test programs" "ctest lists none in $out"
  finish
fi
if cmake --build "$out" --target "${tests[@]}"; then
  pass "build ${tests[*]}"
else
  fail "build ${tests[*]}" "see the build above"
  finish
fi

# Leak detection stays on with no suppressions: Qt's offscreen platform leaves nothing behind at exit.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for test in "${tests[@]}"; do
  if ctest --test-dir "$out" --output-on-failure -R "^$test\$"; then
    pass "$test under ASan+UBSan"
  else
    fail "$test under ASan+UBSan" "see its report above"
  fi
done
finish
