#!/usr/bin/env bash
# Starts the Windows timedkey under Wine at 96 and at 144 dpi (Wine's LogPixels in the prefix) and checks that
# the window and every control take the scaled size and every text fits its control; a screenshot each.
# shellcheck disable=SC2317 # the helpers run through wait_for, record and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/wine.sh
source "$(dirname "$0")/../lib/wine.sh"
cd "$(dirname "$0")/../.." || exit 2
start_windows_test

PROBE="build/${WINDOWS_PRESET}/tests/e2e/layout_probe.exe"
for binary in "$PROGRAM" "$PROBE"; do
  [ -f "$binary" ] || { echo "windows_dpi_e2e: missing $binary: build preset ${WINDOWS_PRESET} first" >&2; exit 2; }
done
WORK=$(mktemp -d /tmp/timedkey-windows-dpi-e2e.XXXXXX)
DESKTOP='HKCU\Control Panel\Desktop'
# The prefix is shared with the other Windows tests: it goes back to Wine's default scale at the end.
restore_dpi() {
  "$WINE" reg delete "$DESKTOP" /v LogPixels /f >/dev/null 2>&1
  wine_cleanup
}
trap restore_dpi EXIT

# Failure reasons for the probe's listing $1 of a window at $2 dpi: client area and controls at the scale,
# inside the client area, not overlapping; each text within its control (a half-width cell is half the
# 16-pixel character height; buttons and edits keep a margin); labels as wide as their text. The key box,
# empty, has no text to fit: it must be its design's 171 wide at the scale, and at least its 24 high (the
# system sets a combo box's closed height from its font, 27 at 96 dpi).
layout_reasons() {
  awk -v dpi="$2" '
    function scaled(v) { return int(v * dpi / 96 + 0.5) }
    NR == 1 {
      if ($2 != scaled(275) || $3 != scaled(214)) printf " client area %dx%d, expected %dx%d;", $2, $3, scaled(275), scaled(214)
      cw = $2; ch = $3; next
    }
    $1 == "msctls_updown32" { next }
    {
      n++; cls[n] = $1; l[n] = $2; t[n] = $3; r[n] = $4; b[n] = $5
      text = $6 * 8 * dpi / 96; line = 16 * dpi / 96
      margin = $1 == "Button" ? 8 * dpi / 96 : $1 == "Edit" ? 4 * dpi / 96 : 0
      if ($2 < 0 || $3 < 0 || $4 > cw || $5 > ch) printf " %s at %d,%d-%d,%d leaves the client area;", $1, $2, $3, $4, $5
      if ($6 > 0 && (text + margin > $4 - $2 || line > $5 - $3))
        printf " %s text of %d cells (%.0f px) does not fit %dx%d;", $1, $6, text, $4 - $2, $5 - $3
      if ($1 == "Static" && ($4 - $2 < text * 0.9 || $4 - $2 > text * 1.1 || $5 - $3 < line))
        printf " label %dx%d for %d cells of %.0f px;", $4 - $2, $5 - $3, $6, line
      labels += $1 == "Static"
      if ($1 == "ComboBox" && ($4 - $2 != scaled(171) || $5 - $3 < scaled(24)))
        printf " key box %dx%d, expected %d wide and at least %d high;", $4 - $2, $5 - $3, scaled(171), scaled(24)
    }
    END {
      if (labels != 5 || n != 8) printf " %d controls, %d labels: expected 8 and 5;", n, labels
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
        if (l[i] < r[j] && l[j] < r[i] && t[i] < b[j] && t[j] < b[i]) printf " %s and %s overlap;", cls[i], cls[j]
    }' "$1"
}

run_at() {
  local dpi=$1 listing="$WORK/layout-$1.txt" screenshot="build/screenshots/window-windows-$1dpi.png" reasons=""
  "$WINE" reg add "$DESKTOP" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  if ! launch_program; then
    record "${dpi}dpi" " the program window did not appear" ""
    return
  fi
  wait_for 10 take_screenshot "$PROGRAM_WINDOW" "$screenshot" || reasons+=" no painted screenshot;"
  "$WINE" "$PROBE" "$TITLE" "$(winpath "$listing")" >/dev/null 2>&1 || reasons+=" the probe found no window;"
  [ -s "$listing" ] && reasons+=$(layout_reasons "$listing" "$dpi")
  record "${dpi}dpi" "$reasons" "$(head -n 1 "$listing" 2>/dev/null), $(($(wc -l <"$listing") - 1)) controls; $screenshot"
  stop_program
}

for dpi in 96 144; do run_at "$dpi"; done
finish
