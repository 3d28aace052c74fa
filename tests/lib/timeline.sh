# The one check of a run's presses against its timeline: the presses that were due between the start click
# and the stop, each at its tick, each a down then an up, nothing else and nothing after the stop.
#
#   timeline_check CASE CLICK_MS STOP_MS INTERVAL_S KEY LOG [FIRST_TICK]
#        records case CASE (count.sh's record): the run was started by a click the test stamped at epoch ms
#        CLICK_MS (taken just before it sent the click) and stopped at STOP_MS (taken just after it sent the
#        stop click; empty: still running, checked up to now), at interval INTERVAL_S seconds, pressing KEY.
#        Tick k falls k x INTERVAL_S s after CLICK_MS. Passes when, counting from CLICK_MS on:
#          - every tick due before the end (STOP_MS or now, less the tolerance) has its press, and a tick
#            within the tolerance of the end may have one; no press is there that no tick asks for;
#          - press k comes between TIMELINE_EARLY_MS before and the tolerance after tick k;
#          - each down is followed by its up within TIMELINE_UP_MS, with no repeat in between and no down of
#            another press; no event names another key;
#          - no event comes later than the tolerance after STOP_MS.
#        FIRST_TICK (default 1): the first tick judged, for a run whose earlier ticks could not press (the
#        route was not ready yet; such a tick's press fails and is absent): the ticks still count from
#        CLICK_MS, and what came before FIRST_TICK less TIMELINE_EARLY_MS is passed over.
#   receiver_timeline_check CASE CLICK_MS STOP_MS INTERVAL_S KEY RECEIVER_LOG [FIRST_TICK]
#        the same for the log of the X or the Wayland receiver (tests/e2e/linux/), whose words are X's
#        "press", "release" and "press-repeat"/"release-repeat"; its timeline goes to RECEIVER_LOG.timeline
#   timeline_verdict CLICK_MS STOP_MS INTERVAL_S KEY LOG [FIRST_TICK]
#        what timeline_check judges, for a case that records more: prints what it found, then on a break
#        a second line of reasons, and fails
#   timeline_reasons CLICK_MS STOP_MS INTERVAL_S KEY LOG [FIRST_TICK]
#        adds what breaks the timeline to the caller's reasons (count.sh's record), for a case judged on more
#   receiver_timeline RECEIVER_LOG     writes the receiver's log as a timeline and prints that file's name
#   stamp_characters FILE LOG
#        (in the background) for an application that shows the keys as text in FILE (a terminal's cat):
#        appends "<ms> press <character>" to LOG for each character as it appears, looking every 20 ms
#   stamp_checkkeys              (a filter) SDL's key checker's standard error in, its key events out as
#                                "<ms> down|up|repeat KEY scancode N"
#   wayland_key_timeline         (a filter) a Wayland client's WAYLAND_DEBUG=client output in, the keyboard
#                                events it received out as "<ms> down|up KEY code N" (state 1 or 0 of
#                                wl_keyboard.key; KEY the kernel's name of input event code N, "Z", "F5")
#   receiver_sources RECEIVER_LOG CLICK_MS
#        the X receiver's source devices of the key events from CLICK_MS on: the route seen from outside
#
# LOG (what the check reads), one line per event, epoch milliseconds first (fractions allowed):
#   <ms> down <key> ...     a key-down             (a receiver that sees downs and ups)
#   <ms> up <key> ...       its key-up
#   <ms> repeat <key> ...   a key-down of a key already down: the key is held (the server's or the
#                           compositor's auto-repeat), where a receiver can tell
#   <ms> press <key> ...    a whole press, where the reader sees only that (a page loaded, a character in a
#                           terminal): it stands for its down and its up at once
# Other lines (a "#" first, other words) are not events and are passed over; so is anything before CLICK_MS,
# which went to the window focused before the start.
#
# The tolerance and the bound depend on where the keys go; a case sets TIMELINE_KIND first (default native):
#   native   Xvfb, sway, weston on this machine. The tick comes from a 1 s precise timer; the press reaches
#            the receiver within 41 ms of its tick quiet and 49 ms busy through XTest, 131 ms busy through
#            sway's virtual keyboard (docs/benchmark.md); on this machine shared with seven other builds
#            the cases here saw 10 to 24 ms (XTest, also under the soak's two busy loops), 16 to 23 ms
#            (sway, read from foot's letters). 500 ms: under half a second, so that interval N still tells
#            from N - 1 and N + 1 at the first tick at every interval.
#   wine     the Windows program under Wine on Xvfb: Wine's timer and its XTest, like native plus Wine's
#            message loop (10 to 12 ms seen here); 500 ms for the same reason.
#   guest    the virtual machine, emulated (TCG): the uinput route reached its receiver up to 1738 ms late
#            with two busy loops in the guest (docs/benchmark.md); the cases here saw 101 to 141 ms on Xorg
#            and 44 to 47 ms on sway, the machine loaded by other builds but not the guest. 2000 ms; the intervals there are 4 s or more, and each later tick
#            adds a second between N and N + 1, so a wrong interval shows by the third press.
#   desktop  GNOME's and KDE's portal in a Debian root (libei through the compositor, the application's
#            own redraw): 1000 ms, the portal's gaps having spread to 1.98 s only at interval 1 on a 2-core
#            machine loaded sixfold; their intervals are 5 s or more.
# TIMELINE_EARLY_MS: the test stamps the click before it sends it, and the program counts its ticks from the
# moment it handles it, so no press comes before its tick; 50 ms covers the two clocks' reading and the
# timer's own rounding.
# TIMELINE_UP_MS: every route sends a press's down and up back to back (the X route holds the down back and
# sends both together), so the up follows within a few ms; the bound is what the slowest path adds between
# two events: native and wine 250 ms, guest 1500 ms (emulation), desktop 1000 ms.
# shellcheck shell=bash

TIMELINE_EARLY_MS=50
# Prints the tolerance (ms late) and the down-to-up bound of kind $1.
timeline_limits() {
  case $1 in
    native | wine) echo 500 250 ;;
    guest) echo 2000 1500 ;;
    desktop) echo 1000 1000 ;;
    *) return 1 ;;
  esac
}

# Prints why LOG ($6) breaks the timeline of a run (see above), or what it found; fails on a break.
timeline_verdict() {
  local click=$1 stop=$2 interval=$3 key=$4 log=$5 first=${6:-1} late up end
  read -r late up <<<"$(timeline_limits "${TIMELINE_KIND:-native}")" || {
    echo "unknown TIMELINE_KIND ${TIMELINE_KIND:-}"
    return 1
  }
  end=${stop:-$(now_ms)}
  awk -v click="$click" -v stop="$stop" -v end="$end" -v now="$(now_ms)" -v n="$((interval * 1000))" -v key="$key" -v first="$first" \
    -v late="$late" -v early="$TIMELINE_EARLY_MS" -v up="$up" '
    # The first few reasons tell the fault; a held key would give one a line.
    function why(text) { if (++faults <= 4) reasons = reasons " " text ";" }
    BEGIN { k = first - 1; from = first == 1 ? click : click + first * n - early }
    $1 !~ /^[0-9.]+$/ || ($2 != "down" && $2 != "up" && $2 != "repeat" && $2 != "press") || $1 < from { next }
    {
      t = $1 + 0
      if (stop != "" && t > stop + late + up) { why(sprintf("%s %s %d ms after the stop", $2, $3, t - stop)); next }
      if ($3 != key) { why(sprintf("%s %s at %d ms, where only %s belongs", $2, $3, t - click, key)); next }
      if ($2 == "repeat") { why(sprintf("%s repeated at %d ms: the key was held", key, t - click)); next }
      if ($2 == "up") {
        if (!held) { why(sprintf("an up at %d ms with no down before it", t - click)); next }
        if (t - held > up) why(sprintf("press %d up %d ms after its down (bound %d)", k, t - held, up))
        if (t - held > maxup) maxup = t - held
        held = 0
        next
      }
      if (held) why(sprintf("press %d has no up before the next down", k))
      k++
      off = t - click - k * n
      if (off < -early || off > late)
        why(sprintf("press %d at %d ms, tick %d falls at %d (%d..+%d)", k, t - click, k, k * n, -early, late))
      if (k == first || off < minoff) minoff = off
      if (k == first || off > maxoff) maxoff = off
      held = $2 == "down" ? t : 0
    }
    END {
      # The log is read after the run: a down just before the stop must have had its up by now.
      if (held && now - held > up) why(sprintf("press %d has no up", k))
      # Ticks up to the end less the tolerance must have their press; one within it may.
      due = int((end - click - late - up) / n); if (due < 0) due = 0
      most = int((end - click + late) / n)
      if (k < due) why(sprintf("%d presses where %d ticks were due", k - first + 1, due - first + 1))
      if (k > most) why(sprintf("%d presses where at most %d ticks fell", k - first + 1, most - first + 1))
      printf "%d presses of %s%s, %d to %d ms past their ticks, up within %d ms%s", k - first + 1, key,
        first == 1 ? "" : sprintf(" from tick %d", first), minoff, maxoff, maxup,
        stop == "" ? "" : sprintf(", none after the stop at %d ms", stop - click)
      if (faults > 4) reasons = reasons sprintf(" and %d more;", faults - 4)
      if (reasons != "") { printf "\n%s", reasons; exit 1 }
    }' "$log"
}

timeline_check() {
  local name=$1 verdict
  shift
  if verdict=$(timeline_verdict "$@"); then
    record "$name" "" "$verdict"
  else
    record "$name" "$(tail -n 1 <<<"$verdict")" "$(head -n 1 <<<"$verdict")"
  fi
}

timeline_reasons() {
  local verdict
  verdict=$(timeline_verdict "$@") || reasons+=$(tail -n 1 <<<"$verdict")
}

# The X and Wayland receivers name the events as X does; the rest of their line stays.
receiver_timeline() {
  awk '{ $2 = $2 ~ /-repeat$/ ? "repeat" : $2 == "press" ? "down" : $2 == "release" ? "up" : $2 } 1' \
    "$1" >"$1.timeline"
  echo "$1.timeline"
}
receiver_timeline_check() { timeline_check "$1" "$2" "$3" "$4" "$5" "$(receiver_timeline "$6")" "${@:7}"; }

# The route a run took, seen from outside: the source devices (XInput 2) that sent the key events the X
# receiver logged in RECEIVER_LOG ($1) from epoch ms $2 on, one name a line ("Virtual core XTEST keyboard"
# for XTest, a uinput device's own name for the kernel's).
receiver_sources() {
  awk -v click="$2" '$1 >= click && ($2 == "press" || $2 == "release") {
    $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print }' "$1" | sort -u
}

# A character is stamped when it is seen, up to 20 ms and one look at the file after the application wrote it.
stamp_characters() {
  local seen=0 size now
  while :; do
    size=$(stat -c %s "$1" 2>/dev/null || echo 0)
    if [ "$size" -gt "$seen" ]; then
      now=$(now_ms)
      tail -c +$((seen + 1)) "$1" | head -c $((size - seen)) |
        LC_ALL=C awk -v now="$now" '{ n = split($0, c, ""); for (i = 1; i <= n; i++) print now, "press", c[i] }' >>"$2"
      seen=$size
    fi
    sleep 0.02
  done
}

# SDL's lines, as the timeline's events: "<ms> down|up|repeat KEY scancode N", KEY by SDL's name of the
# keysym, N by SDL's name of the key's place (62 is F5's, from the input event code).
stamp_checkkeys() {
  local line word
  while IFS= read -r line; do
    case $line in
      *"(repeat)"*) word=repeat ;;
      *"Key pressed"*) word=down ;;
      *"Key released"*) word=up ;;
      *) continue ;;
    esac
    [[ $line =~ scancode\ ([0-9]+)\ =.*keycode\ [^=]*=\ ([^ ]+) ]] || continue
    echo "$(now_ms) $word ${BASH_REMATCH[2]} scancode ${BASH_REMATCH[1]}"
  done
}

# libwayland stamps each message it prints with CLOCK_REALTIME in microseconds, kept in 32 bits and shown as
# milliseconds ("[%7u.%03u]", src/connection.c, wl_closure_print): the stamp wraps every 2^32 us (71.6 min),
# so each is read as the latest epoch moment with its remainder up to now, the client's messages being
# recent. Newer libwayland (Debian testing's) shows the time of day instead ("[HH:MM:SS.uuuuuu]", the
# client's time zone, UTC in the tests' roots), which wraps every day and is read the same way. The kernel's
# key codes (linux/input-event-codes.h) of the keys the cases press and type.
wayland_key_timeline() {
  awk -v now="$(now_ms)" '
    BEGIN {
      wrap = 4294967.296
      split("ESC 1 2 3 4 5 6 7 8 9 0 MINUS EQUAL BACKSPACE TAB Q W E R T Y U I O P LEFTBRACE RIGHTBRACE ENTER " \
        "LEFTCTRL A S D F G H J K L SEMICOLON APOSTROPHE GRAVE LEFTSHIFT BACKSLASH Z X C V B N M COMMA DOT " \
        "SLASH RIGHTSHIFT KPASTERISK LEFTALT SPACE CAPSLOCK F1 F2 F3 F4 F5 F6 F7 F8 F9 F10", name, " ")
      name[87] = "F11"; name[88] = "F12"
    }
    /discarded/ || !match($0, /wl_keyboard[@#][0-9]+\.key\([0-9]+, [0-9]+, [0-9]+, [01]\)/) { next }
    {
      split(substr($0, RSTART, RLENGTH), arg, /[(), ]+/)
      stamp = $0; sub(/^\[ */, "", stamp); sub(/\].*/, "", stamp)
      period = wrap
      if (split(stamp, clock, ":") == 3) { stamp = clock[1] * 3600000 + clock[2] * 60000 + clock[3] * 1000; period = 86400000 }
      back = (now - stamp) - period * int((now - stamp) / period)
      if (back < 0) back += period
      code = arg[4] + 0
      printf "%.3f %s %s code %d\n", now - back, arg[5] == 1 ? "down" : "up", code in name ? name[code] : "code" code, code
    }'
}
