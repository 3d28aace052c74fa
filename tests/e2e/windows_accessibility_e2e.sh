#!/usr/bin/env bash
# Checks the Windows timedkey window under Wine as a screen reader reads it, from another process through
# Windows' accessibility (MSAA): each control named as its labels say, the website line a link whose default
# action opens the website.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -euo pipefail
# shellcheck source=SCRIPTDIR/../lib/wine.sh
source "$(dirname "$0")/../lib/wine.sh"
cd "$(dirname "$0")/../.."
start_windows_test

READER="build/${WINDOWS_PRESET}/tests/e2e/accessible_reader.exe"
for binary in "$PROGRAM" "$READER"; do
  [ -f "$binary" ] || { echo "windows_accessibility_e2e: missing $binary: build preset ${WINDOWS_PRESET} first" >&2; exit 2; }
done
WORK=$(mktemp -d /tmp/timedkey-windows-accessibility-e2e.XXXXXX)
ADDRESS=$(sed -n 's/^TIMEDKEY_WEBSITE_ADDRESS:[A-Z]*=//p' "build/${WINDOWS_PRESET}/CMakeCache.txt")
LINK_TEXT="到橙枫纸鸢官网下载更多好用软件"
OPENED="$WORK/opened.txt"
has_lines() { [ -s "$1" ]; }
# Reads the window's whole tree into $WORK/controls.txt ("depth|class|name|role|default action|linked|value"
# an object), doing the default action of the object named $1 where given; sets CONTROLS.
read_window() {
  rm -f "$WORK/controls.txt"
  "$WINE" "$READER" "$TITLE" "$(winpath "$WORK/controls.txt")" "$@" >/dev/null 2>&1 || true
  CONTROLS=$(cat "$WORK/controls.txt" 2>/dev/null || true)
}
# Whether the interval box reads $1; TEXT is what it reads.
interval_reads() {
  read_window
  TEXT=$(awk -F'|' '$2 == "Edit" { print $7 }' <<<"$CONTROLS")
  [ "$TEXT" = "$1" ]
}

# The website opener that Wine's browser hands the address to: a stand-in that notes its arguments, and
# blocks for 30 s when asked to (longer than on Linux: each look at the window starts a Wine program).
OPENER_BUSY="$WORK/opener-busy"
stand_in_opener "$WORK/opener" 30
export PATH="$WORK/opener:$PATH"

if ! launch_program; then
  fail "window" "the program's window did not appear"
  finish
fi
read_window
echo "The window through MSAA (depth|class|name|role|default action|linked|value):"
echo "$CONTROLS"

# --- The whole tree, each object's role, name, default action, link state and value, and nothing more: the website
# line is the one link (ROLE_SYSTEM_LINK, 30), the other labels do nothing. Wine's standard objects answer
# ROLE_SYSTEM_CLIENT (10) for a static, a combo box, a button and an up-down control, where Windows names
# their kinds, and tell nothing of the combo box's edit field (a child with no role) or of its rows.
expected=$(cat <<'EOF'
1|Static|秒执行一次|10|||
1|Static|橙枫纸鸢软件工作室，专业定制软件|10|||
1|Static|到橙枫纸鸢官网下载更多好用软件|30|Jump|linked|
1|Static|每隔|10|||
1|Edit|每隔 … 秒执行一次|42|||10
1|msctls_updown32||10|||
1|Static|按键|10|||
1|ComboBox|按键|10|||
2|||-1|||
1|Button|开始执行|10|||
EOF
)
differences=$(diff <(printf '%s\n' "$expected") <(printf '%s\n' "$CONTROLS") | grep '^[<>0-9]' | head -n 12 || true)
record "whole tree" "${differences:+ objects differ from the expected tree (diff expected seen): ${differences//$'\n'/; }}" \
  "$(wc -l <<<"$CONTROLS") objects"

# --- Each control is named as its labels say.
# class | name
while IFS='|' read -r class name; do
  seen=$(awk -F'|' -v class="$class" '$2 == class { print $3 }' <<<"$CONTROLS")
  if [ "$seen" = "$name" ]; then
    pass "$class named" "'$name'"
  else
    fail "$class named" "'${seen//$'\n'/; }', expected '$name'"
  fi
done <<'EOF'
Edit|每隔 … 秒执行一次
ComboBox|按键
EOF

# --- The website line is a link (ROLE_SYSTEM_LINK, 30) whose default action opens the website, once.
link=$(awk -F'|' -v text="$LINK_TEXT" '$3 == text { print $4 "|" $5 }' <<<"$CONTROLS")
if [ "$link" = "30|Jump" ]; then
  pass "link role" "'$LINK_TEXT' is a link with the default action Jump"
else
  fail "link role" "'$LINK_TEXT' is '$link' (role|default action), expected '30|Jump'"
fi
reasons=""
read_window "$LINK_TEXT"
[[ "$CONTROLS" != *"default action failed"* ]] || reasons+=" the default action failed;"
wait_for 20 has_lines "$OPENED" || reasons+=" the opener was not run within 20 s;"
# The opener has run by now; a second call for the one action would show in the file too.
opened=$(cat "$OPENED" 2>/dev/null || true)
[ "$opened" = "$ADDRESS" ] || reasons+=" the opener got '${opened//$'\n'/|}', expected only '$ADDRESS';"
record "link action" "$reasons" "opener arguments '${opened//$'\n'/|}'"

# --- The window answers while the opener blocks: the link clicked, a number typed into the interval box
# reads back before the opener has ended.
reasons=""
: >"$OPENER_BUSY"
# With no window manager the X window is the client area: the label's centre, from the form's design.
xdotool windowfocus --sync "$PROGRAM_WINDOW" 2>/dev/null || true
xdotool mousemove --window "$PROGRAM_WINDOW" 132 192 click 1
clicked=$(now_ms)
blocking_opener_began 20 || reasons+=" the opener was not run within 20 s of the click;"
xdotool mousemove --window "$PROGRAM_WINDOW" 140 32 click 1
wait_for 15 interval_box_focused || reasons+=" clicking the interval box did not focus it (focus: $FOCUSED);"
xdotool key Home shift+End
xdotool type --delay 20 37
wait_for 20 interval_reads 37 || reasons+=" the interval box reads '$TEXT', not 37;"
answered=$(now_ms)
! [ -e "$OPENER_BUSY.ended" ] || reasons+=" the box answered only once the opener had ended;"
record "answers while the opener blocks" "$reasons" \
  "the interval box read '$TEXT' $((answered - clicked)) ms after the click"

stop_program
finish
