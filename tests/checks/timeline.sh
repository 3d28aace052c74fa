#!/usr/bin/env bash
# The timeline check itself, on small logs of runs that went right and runs with each fault it must see.
set -u
# shellcheck source=tests/lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"

work=$(mktemp -d /tmp/timedkey-timeline.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The run: clicked a minute ago, interval 2 s, F5, stopped at 7000 ms (ticks at 2000, 4000, 6000), native
# tolerances.
click=$(($(now_ms) - 60000))

# name | what the check must say is wrong (empty: nothing) | stop ms after the click (empty: 7000) | first
# tick | events as "<ms after the click> <word> <key>", comma-separated
cases=(
  "three presses on their ticks||||2012 down F5,2015 up F5,4010 down F5,4012 up F5,6020 down F5,6023 up F5"
  "whole presses as an application shows them||||2030 press F5,4031 press F5,6029 press F5"
  "the first tick passed over|||2|4010 down F5,4012 up F5,6020 down F5,6023 up F5"
  "a press at the click|press 1 at 3 ms|||3 down F5,5 up F5,2012 down F5,2015 up F5,4010 down F5,4012 up F5,6020 down F5,6023 up F5"
  "a tick missed|2 presses where 3 ticks were due|||2012 down F5,2015 up F5,6020 down F5,6023 up F5"
  "a press past its tolerance|press 2 at 4600 ms|||2012 down F5,2015 up F5,4600 down F5,4602 up F5,6020 down F5,6023 up F5"
  "a press before its tick|press 2 at 3900 ms|||2012 down F5,2015 up F5,3900 down F5,3902 up F5,6020 down F5,6023 up F5"
  "an interval one second long|press 1 at 3012 ms|||3012 down F5,3015 up F5,6010 down F5,6012 up F5"
  "an up long after its down|press 1 up 388 ms after its down|||2012 down F5,2400 up F5,4010 down F5,4012 up F5,6020 down F5,6023 up F5"
  "a held key's repeat|F5 repeated at 2500 ms|||2012 down F5,2500 repeat F5,2510 up F5,4010 down F5,4012 up F5,6020 down F5,6023 up F5"
  "a down with no up before the next|press 1 has no up before the next down|||2012 down F5,4010 down F5,4012 up F5,6020 down F5,6023 up F5"
  "a key held from just before the stop|press 3 has no up|6100||2012 down F5,2015 up F5,4010 down F5,4012 up F5,6020 down F5"
  "another key|down F6 at 4010 ms|||2012 down F5,2015 up F5,4010 down F6,4012 up F6,6020 down F5,6023 up F5"
  "a press after the stop|down F5 1010 ms after the stop|||2012 down F5,2015 up F5,4010 down F5,4012 up F5,6020 down F5,6023 up F5,8010 down F5,8012 up F5"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name wrong at first events <<<"$row"
  log="$work/log"
  tr ',' '\n' <<<"$events" | awk -v click="$click" '{ printf "%.0f %s %s\n", $1 + click, $2, $3 }' >"$log"
  verdict=$(timeline_verdict "$click" "$((click + ${at:-7000}))" 2 F5 "$log" "${first:-1}")
  said=$?
  verdict=$(tr '\n' ' ' <<<"$verdict")
  if [ -z "$wrong" ] && [ "$said" -ne 0 ]; then
    fail "$name" "the check failed a right run: $verdict"
  elif [ -n "$wrong" ] && { [ "$said" -eq 0 ] || [[ "$verdict" != *"$wrong"* ]]; }; then
    fail "$name" "the check did not say \"$wrong\": $verdict"
  else
    pass "$name" "$verdict"
  fi
done

# A Wayland client's wire (WAYLAND_DEBUG) read as the timeline: a key event stamped five seconds ago, in
# libwayland's 32-bit microsecond count and in newer libwayland's UTC time of day, comes back at that moment.
moment=$(($(now_ms) - 5000))
stamps=(
  "$(awk -v ms="$moment" 'BEGIN { us = (ms * 1000) % 4294967296; printf "[%7u.%03u]", int(us / 1000), us % 1000 }')"
  "[$(date -u -d "@$((moment / 1000))" +%H:%M:%S).$(printf '%03d' $((moment % 1000)))000] {Default Queue}"
)
for stamp in "${stamps[@]}"; do
  read -r at word key _ <<<"$(echo "$stamp wl_keyboard#28.key(12, 345, 44, 1)" | wayland_key_timeline)"
  if [ "$word $key" = "down Z" ] && awk -v at="$at" -v ms="$moment" 'BEGIN { exit !(at - ms < 1 && ms - at < 1) }'; then
    pass "the wire's stamp $stamp" "read as $at for $moment"
  else
    fail "the wire's stamp $stamp" "read as \"$at $word $key\", not $moment down Z"
  fi
done
finish
