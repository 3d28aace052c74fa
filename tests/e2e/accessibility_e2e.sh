#!/usr/bin/env bash
# Checks the Linux timedkey window as a screen reader finds it over AT-SPI: each control named as its labels
# say, the website line a link that opens the website, the keyboard's order through the controls unchanged.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -euo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
# A session bus of the test's own, which the accessibility bus then joins.
in_own_session_bus "$0" "$@"
cd "$(dirname "$0")/../.."
start_linux_test accessibility-e2e "$LINUX_PROGRAM"

ADDRESS=$(sed -n 's/^TIMEDKEY_WEBSITE_ADDRESS:[A-Z]*=//p' build/linux/CMakeCache.txt)
LINK_TEXT="到橙枫纸鸢官网下载更多好用软件"
OPENED="$WORK/opened.txt"
OPENER_BUSY="$WORK/opener-busy"
INTERVAL_NAME="每隔 … 秒执行一次"
has_lines() { [ -s "$1" ]; }
# Whether the interval box reads $1; TEXT is what it reads.
interval_reads() {
  TEXT=$("${ATSPI[@]}" text "$INTERVAL_NAME" 2>/dev/null || true)
  [ "$TEXT" = "$1" ]
}
# Whether the object with the keyboard focus has role $1 and name $2; FOCUS is "role|name" of what has it.
focus_on() {
  FOCUS=$("${ATSPI[@]}" focused 2>/dev/null || true)
  [ "$FOCUS" = "$1|$2" ]
}

if ! start_accessibility_bus; then
  fail "accessibility bus" "$REASON"
  finish
fi

# The website opener: a stand-in that notes its arguments, and blocks for 10 s when asked to.
stand_in_opener "$WORK/opener" 10

env PATH="$WORK/opener:$PATH" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$LINUX_PROGRAM" >/dev/null 2>&1 &
PROGRAM_PID=$!
PIDS+=("$PROGRAM_PID")
if ! PROGRAM_WINDOW=$(await_window 20 --onlyvisible --pid "$PROGRAM_PID" --name "^${TITLE}\$") ||
  ! wait_for 20 "${ATSPI[@]}" found; then
  fail "window on the accessibility bus" "the window did not appear over AT-SPI within 20 s"
  finish
fi
echo "The window over AT-SPI:"
"${ATSPI[@]}" tree
controls=$("${ATSPI[@]}" controls)

# --- The whole tree: each object's depth, role, name, actions and the states a user meets, and nothing
# more. The website line is the one link; the other labels are labels that do nothing; the key box lists
# the key list's rows in its order (app/key_list.cpp's built-in rows, then a row per letter and digit).
key_rows() {
  sed -n '/kBuiltInRows\[\] = {/,/^};/p' app/key_list.cpp | grep -o 'u"[^"]*"' | sed 's/^u"//; s/"$//'
  for c in {A..Z} {0..9}; do printf 'vk_%s=%d;\n' "$c" "'$c"; done
}
# depth | role | name | actions | states; the row named ROWS stands for one list item per key row
expected=$(while IFS= read -r line; do
  if [ "${line#*|list item|ROWS|}" != "$line" ]; then
    key_rows | while IFS= read -r row; do printf '%s\n' "${line/ROWS/$row}"; done
  else
    printf '%s\n' "$line"
  fi
done <<'EOF'
0|filler|橙枫纸鸢定时按键工具||
1|label|每隔||
1|label|秒执行一次||
1|label|按键||
1|label|橙枫纸鸢软件工作室，专业定制软件||
1|link|到橙枫纸鸢官网下载更多好用软件|Press|
1|spin button|每隔 … 秒执行一次|SetFocus,Increase,Decrease|focusable
1|combo box|按键|ShowMenu,Press|focusable
2|list|||focusable
3|list item|ROWS|Toggle|focusable
2|text||SetFocus|focusable,editable
1|push button|开始执行|Press,SetFocus|focusable
EOF
)
seen=$("${ATSPI[@]}" whole)
# The first differences, "-" as expected and "+" as seen; line numbers are the objects' places in the tree.
differences=$(diff <(printf '%s\n' "$expected") <(printf '%s\n' "$seen") | grep '^[<>0-9]' | head -n 12 || true)
items=$(grep -c '|list item|' <<<"$seen" || true)
record "whole tree" "${differences:+ objects differ from the expected tree (diff expected seen): ${differences//$'\n'/; }}" \
  "$(wc -l <<<"$seen") objects, $items of them the key box's rows"

# --- Each control is named as its labels say, and related to them.
# role | name | the labels it is labelled by
while IFS='|' read -r role name labels; do
  seen=$(awk -F'|' -v role="$role" '$1 == role { print $2 "|" $3 }' <<<"$controls")
  if [ "$seen" = "$name|$labels" ]; then
    pass "$role named" "'$name', labelled by '$labels'"
  else
    fail "$role named" "'${seen//$'\n'/; }' (name|labelled by), expected '$name|$labels'"
  fi
done <<'EOF'
spin button|每隔 … 秒执行一次|每隔,秒执行一次
combo box|按键|按键
EOF

# --- The website line is a link, and its action opens the website through the opener, once.
link=$(awk -F'|' -v text="$LINK_TEXT" '$2 == text { print $1 "|" $4 }' <<<"$controls")
if [ "$link" = "link|Press" ]; then
  pass "link role" "'$LINK_TEXT' is a link with the action Press"
else
  fail "link role" "'$LINK_TEXT' is '$link' (role|actions), expected 'link|Press'"
fi
reasons=""
"${ATSPI[@]}" act "$LINK_TEXT" Press || reasons+=" the Press action failed;"
wait_for 10 has_lines "$OPENED" || reasons+=" the opener was not run within 10 s;"
# The link's one press has had its opener by now; a second opener call would show in the file too.
opened=$(cat "$OPENED" 2>/dev/null || true)
[ "$opened" = "$ADDRESS" ] || reasons+=" the opener got '${opened//$'\n'/|}', expected only '$ADDRESS';"
record "link action" "$reasons" "opener arguments '${opened//$'\n'/|}'"

# --- Tab goes from the interval to the key box, the start button and round again; no label on the way.
reasons=""
xdotool windowfocus --sync "$PROGRAM_WINDOW"
order=""
# key pressed before | role | name of what must have the focus then
while IFS='|' read -r key role name; do
  [ -z "$key" ] || xdotool key "$key"
  if wait_for 10 focus_on "$role" "$name"; then
    order+="$role > "
  else
    reasons+=" after '${key:-the start}' the focus is on '$FOCUS', expected '$role|$name';"
  fi
done <<'EOF'
|spin button|每隔 … 秒执行一次
Tab|combo box|按键
Tab|push button|开始执行
Tab|spin button|每隔 … 秒执行一次
EOF
record "tab order" "$reasons" "${order% > }"

# --- The window answers while the opener blocks: the link clicked, a number typed into the interval box
# reads back before the opener has ended. The program waits for an opener at most its go-between's 2 s.
reasons=""
: >"$OPENER_BUSY"
wait_for 10 focus_on "spin button" "$INTERVAL_NAME" || reasons+=" the interval box did not have the focus;"
# The label's centre, in client coordinates from the form's design.
xdotool mousemove --window "$PROGRAM_WINDOW" 132 192 click 1
clicked=$(now_ms)
blocking_opener_began 10 || reasons+=" the opener was not run within 10 s of the click;"
xdotool key ctrl+a
xdotool type 37
wait_for 15 interval_reads 37 || reasons+=" the interval box reads '$TEXT', not 37;"
answered=$(now_ms)
! [ -e "$OPENER_BUSY.ended" ] || reasons+=" the box answered only once the opener had ended;"
record "answers while the opener blocks" "$reasons" \
  "the interval box read '$TEXT' $((answered - clicked)) ms after the click"

finish
