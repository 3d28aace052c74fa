#!/usr/bin/env bash
# The real timedkey on X (Xvfb, XTest) into the applications it is pointed at, each read back as itself:
# Chromium reloading a local page on F5 (the page's server stamps each load), and SDL's key checker, a game's
# input path (each key-down and key-up as SDL hands them to a game). Each run is started with space on the
# program's start button, then the application is given the focus; after two presses the run is stopped,
# and the presses are judged against the start's timeline, nothing after the stop. Then on headless sway,
# natively on Wayland (the virtual keyboard): Firefox ESR reloading the same page. Firefox refuses root in
# a session of another user's, and sway runs as nobody: Firefox runs as nobody too, in a profile of its own.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2

# Seconds for a window to appear: a browser's first start on a loaded machine is slow.
STARTUP=60
# Two presses each: a wrong interval, a second press per tick or a press after the stop shows in two.
INTERVAL=2
PRESSES=2
PAGE_TITLE="reload counter"
CHECKKEYS=/usr/libexec/installed-tests/SDL2/checkkeys
CHECKKEYS_TITLE="CheckKeys Test"
FIREFOX_TITLE="$PAGE_TITLE — Mozilla Firefox"

start_linux_test apps "$LINUX_PROGRAM"
for browser in chromium firefox-esr; do
  command -v "$browser" >/dev/null || { echo "apps: $browser is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
unset TIMEDKEY_KEY_ROUTE XKB_DEFAULT_LAYOUT

# The page's loads, after the first, as the timeline's presses of F5: "<ms> press F5". The browser's
# requests for other paths (its icon) are no loads of the page.
page_loads() { awk '$2 == "load" && $3 ~ /^\/(\?|$)/' "$WORK/loads" 2>/dev/null | wc -l; }
has_loads() { [ "$(page_loads)" -ge "$1" ]; }
loads_timeline() { awk '$2 == "load" && $3 ~ /^\/(\?|$)/ { print $1, "press F5", $3 }' "$WORK/loads"; }
downs() { grep -c " down F5 scancode 62$" "$WORK/keys.log" 2>/dev/null || true; }
has_downs() { [ "$(downs)" -ge "$1" ]; }

# A press after the stop would come within an interval and the tolerance: waits that long for one more
# press than the run's ("$@" given the count); the timeline judges whatever came.
after_stop() { wait_for $((INTERVAL + 1)) "$@" $((PRESSES + 1)) || true; }

# Starts the program, types interval INTERVAL and entry $1 into its window, starts the run and gives the
# focus to X window $2; once the predicate "${@:3}" holds (given the presses' count), stops the run and
# waits an interval more. Sets CLICK and STOP (epoch ms), or REASONS.
run_into() {
  local entry=$1 target=$2 program window
  shift 2
  "$LINUX_PROGRAM" >"$WORK/program.out" 2>&1 &
  program=$!
  PIDS+=("$program")
  if ! window=$(await_window "$STARTUP" --onlyvisible --pid "$program" --name "^${TITLE}\$"); then
    REASONS+=" the program's window did not appear;"
    return
  fi
  fill_in_run "$window" "$INTERVAL" type "$entry"
  CLICK=$(now_ms)
  xdotool key space
  xdotool windowfocus --sync "$target"
  wait_for $((STARTUP + (PRESSES + 1) * INTERVAL)) "$@" "$PRESSES" || REASONS+=" $PRESSES presses did not come;"
  xdotool windowfocus --sync "$window"
  xdotool key space
  STOP=$(now_ms)
  xdotool windowfocus --sync "$target"
  after_stop "$@"
  ! has_window --onlyvisible --name "^$BOX_TITLE\$" || REASONS+=" a notice showed;"
  stop_pids "$program"
}

# Serves the page afresh, its loads stamped in WORK/loads; sets PAGE to its address.
start_page() {
  rm -f "$WORK/port" "$WORK/loads"
  # A browser that drops a load midway leaves the server a broken pipe to tell of: its own log.
  python3 tests/desktops/load_counter.py "$WORK/port" "$WORK/loads" 2>"$WORK/page.log" &
  PIDS+=("$!")
  wait_for 10 test -s "$WORK/port" && PAGE="http://127.0.0.1:$(cat "$WORK/port")/"
}

chromium_case() {
  local browser
  REASONS="" CLICK="" STOP=""
  start_page || { record chromium-reloads-on-each-tick " the page's server did not start;"; return; }
  chromium --no-sandbox --user-data-dir="$WORK/chromium" --no-first-run --no-default-browser-check \
    --disable-gpu --password-store=basic --disable-background-networking --disable-component-update \
    --ozone-platform=x11 --new-window "$PAGE" >"$WORK/chromium.log" 2>&1 &
  PIDS+=("$!")
  if ! wait_for "$STARTUP" has_loads 1 ||
    ! browser=$(await_window "$STARTUP" --onlyvisible --name "^$PAGE_TITLE"); then
    record chromium-reloads-on-each-tick " Chromium did not show the page ($(tail -n 3 "$WORK/chromium.log" | tr '\n' ' '));"
    return
  fi
  run_into "$F5_ENTRY" "$browser" reloads_at_least
  record chromium-reloads-on-each-tick "$REASONS" "$(($(page_loads) - 1)) reloads"
  [ -z "$CLICK" ] || timeline_check chromium-reloads-on-the-timeline "$CLICK" "$STOP" "$INTERVAL" F5 <(loads_timeline)
}
# The first load is the page opened; each press adds one.
reloads_at_least() { has_loads $(($1 + 1)); }

checkkeys_case() {
  local checker
  REASONS="" CLICK="" STOP=""
  : >"$WORK/keys.log"
  SDL_VIDEODRIVER=x11 "$CHECKKEYS" 2> >(stamp_checkkeys >"$WORK/keys.log") >/dev/null &
  PIDS+=("$!")
  if ! checker=$(await_window "$STARTUP" --onlyvisible --name "^$CHECKKEYS_TITLE\$"); then
    record sdl-checkkeys-reads-each-press " no key checker window;"
    return
  fi
  run_into "$F5_ENTRY" "$checker" has_downs
  record sdl-checkkeys-reads-each-press "$REASONS" "$(downs) downs of F5 at F5's place"
  [ -z "$CLICK" ] || timeline_check sdl-checkkeys-presses-on-the-timeline "$CLICK" "$STOP" "$INTERVAL" F5 "$WORK/keys.log"
}

firefox_on_sway_case() {
  local program
  REASONS="" CLICK="" STOP=""
  start_page || { record sway-firefox-reloads-on-each-tick " the page's server did not start;"; return; }
  if ! start_headless_sway; then
    record sway-firefox-reloads-on-each-tick " sway did not start ($(tail -n 3 "$WORK/sway.log" | tr '\n' ' '));"
    return
  fi
  install -d -m 700 -o nobody -g nogroup "$WORK/firefox"
  # No first-run tab over the page.
  echo 'user_pref("browser.aboutwelcome.enabled", false);' >"$WORK/firefox/user.js"
  chown nobody:nogroup "$WORK/firefox/user.js"
  HOME=$WORK/firefox MOZ_ENABLE_WAYLAND=1 setpriv --reuid=nobody --regid=nogroup --clear-groups \
    firefox-esr --no-remote --profile "$WORK/firefox" "$PAGE" >"$WORK/firefox.log" 2>&1 &
  PIDS+=("$!")
  if ! wait_for "$STARTUP" has_loads 1 || ! wait_for "$STARTUP" sway_has_window "$FIREFOX_TITLE"; then
    record sway-firefox-reloads-on-each-tick " Firefox did not show the page ($(tail -n 3 "$WORK/firefox.log" | tr '\n' ' '));"
    return
  fi
  "$LINUX_PROGRAM" >"$WORK/program-sway.out" 2>&1 &
  program=$!
  PIDS+=("$program")
  wait_for "$STARTUP" sway_has_window "$TITLE" || REASONS+=" no program window;"
  wait_for "$STARTUP" sway_has_input "virtual keyboard" || REASONS+=" sway shows no virtual keyboard of the program's;"
  if [ -z "$REASONS" ]; then
    fill_in_by_wtype "$INTERVAL" "$F5_ENTRY"
    # wtype ends once sway has its last key, the start: the program handles it after this moment.
    CLICK=$(now_ms)
    focus_in_sway "$FIREFOX_TITLE"
    wait_for $((STARTUP + (PRESSES + 1) * INTERVAL)) reloads_at_least "$PRESSES" || REASONS+=" $PRESSES presses did not come;"
    focus_in_sway "$TITLE"
    wtype -k space
    STOP=$(now_ms)
    focus_in_sway "$FIREFOX_TITLE"
    after_stop reloads_at_least
    ! sway_has_window "$BOX_TITLE" || REASONS+=" a notice showed;"
  fi
  stop_pids "$program"
  record sway-firefox-reloads-on-each-tick "$REASONS" "$(($(page_loads) - 1)) reloads"
  [ -z "$CLICK" ] || timeline_check sway-firefox-reloads-on-the-timeline "$CLICK" "$STOP" "$INTERVAL" F5 <(loads_timeline)
}

chromium_case
checkkeys_case
firefox_on_sway_case
finish
