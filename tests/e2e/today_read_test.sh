#!/usr/bin/env bash
# The day beyond the screen, in a reading folder made by init: what `tolvenar-data today`
# prints is what the real program shows, from inside the folder and from outside it; `read`
# shows a day's passage from the installed King James text, plainly and through the pager on a
# terminal; init takes over the empty files the program leaves where it found no data.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup
e2e_need_data_tool

DATE=2026-03-10

# Record N of a readings file as the program shows it: 20 bytes, trailing blanks cut.
reading_of() {
  dd if="$1" bs=20 skip=$(($2 - 1)) count=1 status=none | sed 's/ *$//'
}

today_is_what_the_screen_shows() {
  new_case today_is_what_the_screen_shows
  tool init "$CASE_DIR" >/dev/null || fail "init failed"
  local outside inside line
  outside=$(cd "$E2E_TMP" && tool today "$CASE_DIR") || fail "today failed outside the folder"
  inside=$(cd "$CASE_DIR" && tool today) || fail "today failed inside the folder"
  [[ $outside == "$inside" ]] || fail "inside the folder today said: $inside; outside: $outside"
  mapfile -t line <<<"$outside"
  ((${#line[@]} == 3)) || fail "today printed ${#line[@]} lines: $outside"
  [[ ${line[0]} =~ ^([A-Za-z]+)", "(.+)" (day "([0-9]+)")"$ ]] || fail "line 1: ${line[0]}"
  local weekday=${BASH_REMATCH[1]} date=${BASH_REMATCH[2]} day=${BASH_REMATCH[3]}
  [[ ${line[2]} == "plan day 1 of 366: "* ]] || fail "line 3: ${line[2]}"
  start_program $DATE
  wait_for_screen "5~ $weekday " "5~ $date " "7:36:DAY #$day " "10~ ${line[1]} " \
    "17~BIBLE READING:  ${line[2]#plan day 1 of 366: } "
  # Marked on the screen: a day on, Ins.
  send_keys Right
  wait_for_screen "7:36:DAY #$((day + 1)) "
  send_keys IC
  wait_until 'the marker' test -s "$CASE_DIR/marker"
  send_keys Escape
  finish_case 0
  outside=$(tool today "$CASE_DIR")
  mapfile -t line <<<"$outside"
  [[ ${line[2]} == "plan day 3 of 366: $(reading_of "$CASE_DIR/readings" 3)" ]] ||
    fail "after marking plan day 2, line 3: ${line[2]}"
  start_program $DATE
  wait_for_screen "17~BIBLE READING:  ${line[2]#plan day 3 of 366: } "
  send_keys Escape
  finish_case 0

  # On a terminal in colour; with NO_COLOR the same text without a colour.
  local esc=$'\e' plain coloured
  tool_in_pane -- today
  pane_ended
  [[ $(cat "$CASE_OUT/pane-status") == 0 ]] || fail "today in the pane: $(cat "$CASE_OUT/pane-stderr")"
  coloured=$(pane_history -e)
  [[ $coloured == *"${esc}["*"$weekday"* ]] || fail "no colour on a terminal: $coloured"
  [[ $(pane_history) == "$outside" ]] || fail "on the terminal: $(pane_history)"
  tool_in_pane NO_COLOR=1 -- today --text
  pane_ended
  plain=$(pane_history -e)
  [[ $plain != *"$esc"* ]] || fail "colour with NO_COLOR: $(printf '%q' "$plain")"
  [[ $(pane_history) == "$(tool today "$CASE_DIR" --text)" ]] || fail "--text on the terminal: $(pane_history)"
}

# The locale's character set decides, as it does for the program: in C no byte above ASCII
# (0x80-0x9F would be control codes to an 8-bit terminal), the frame in ASCII; in UTF-8 its
# lines.
output_follows_the_locale() {
  new_case output_follows_the_locale
  tool init "$CASE_DIR" >/dev/null || fail "init failed"
  local shown
  shown=$(LC_ALL=C tool show "$CASE_DIR" && LC_ALL=C tool today "$CASE_DIR" --text) ||
    fail "show or today failed in C"
  if LC_ALL=C grep -q '[^ -~]' <<<"$shown"; then
    fail "bytes beyond ASCII in C: $(LC_ALL=C grep -n '[^ -~]' <<<"$shown" | head -3 | od -c)"
  fi
  [[ $shown == *"+---------+"* ]] || fail "no ASCII frame in C: $(head -4 <<<"$shown")"
  shown=$(LC_ALL=C.UTF-8 tool show "$CASE_DIR") || fail "show failed in UTF-8"
  [[ $shown == *"┌─────────╫"* ]] || fail "no frame of lines in UTF-8: $(head -4 <<<"$shown")"
}

today_where_no_folder_is_set_up() {
  new_case today_where_no_folder_is_set_up
  local status lines
  for where in "$CASE_DIR/missing" "$CASE_DIR"; do
    tool today "$where" >"$CASE_OUT/out" 2>"$CASE_OUT/err"
    status=$?
    ((status == 0)) || fail "today in $where: exit status $status"
    [[ ! -s $CASE_OUT/out ]] || fail "today in $where printed: $(cat "$CASE_OUT/out")"
    lines=$(wc -l <"$CASE_OUT/err")
    ((lines == 1)) || fail "today in $where said $lines lines: $(cat "$CASE_OUT/err")"
    grep -q "tolvenar-data init" "$CASE_OUT/err" || fail "today in $where said: $(cat "$CASE_OUT/err")"
  done
}

read_day_274() {
  new_case read_day_274
  tool init "$CASE_DIR" >/dev/null || fail "init failed"
  if ! command -v bible >/dev/null; then
    # Without a choice read would then take a SWORD King James module: bible_modules_test.sh.
    tool read "$CASE_DIR" --day 274 --bible bible-kjv >"$CASE_OUT/out" 2>"$CASE_OUT/err" &&
      fail "read without bible succeeded"
    grep -qx "tolvenar-data: the King James text is not installed: install the package bible-kjv" \
      "$CASE_OUT/err" || fail "read without bible said: $(cat "$CASE_OUT/err")"
    skip_case "the bible program is not installed (Debian package bible-kjv)"
  fi
  local reference outside inside
  reference=$(reading_of "$CASE_DIR/readings" 274)
  outside=$(cd "$E2E_TMP" && tool read "$CASE_DIR" --day 274) || fail "read failed outside the folder"
  inside=$(cd "$CASE_DIR" && tool read --day 274) || fail "read failed inside the folder"
  [[ $outside == "$inside" ]] || fail "read inside the folder differs from outside"
  local line
  mapfile -t line <<<"$outside"
  [[ ${line[0]} == "plan day 274 of 366: $reference" ]] || fail "first line: ${line[0]}"
  [[ -z ${line[1]} && -n ${line[2]} && -z ${line[3]} && ${line[4]} == "  1 "* ]] ||
    fail "no chapter and its first verse after the first line: ${line[*]:0:5}"
  # Each part of the reference a passage, each under headings of its own.
  local parts headings
  parts=$(($(tr -cd ';' <<<"$reference" | wc -c) + 1))
  headings=$(grep -c -v -e '^$' -e '^  [0-9]' -e '^plan day ' <<<"$outside" || true)
  ((headings >= parts)) || fail "$parts parts, but $headings chapter headings"
  local width
  width=$(awk '{ if (length > w) w = length } END { print w }' <<<"$outside")
  ((width <= 80)) || fail "a line of $width columns when the output is no terminal"

  # On a terminal, through the pager: the same text.
  tool_in_pane PAGER=cat -- read --day 274
  pane_ended
  [[ $(cat "$CASE_OUT/pane-status") == 0 ]] || fail "read in the pane: $(cat "$CASE_OUT/pane-stderr")"
  [[ $(pane_history) == "$outside" ]] || fail "through the pager: $(pane_history | head -5)"
  # A pager with arguments is a command for the shell, as PAGER conventionally is.
  tool_in_pane "PAGER=sed 's/^/| /'" -- read --day 274
  pane_ended
  local piped
  piped=$(while IFS= read -r line; do printf '%s\n' "| $line"; done <<<"$outside")
  [[ $(pane_history) == "${piped//| $'\n'/|$'\n'}" ]] ||
    fail "through the pager with arguments: $(pane_history | head -5)"
}

# Whether the pane shows TEXT on any row now: for wait_until.
pane_shows() {
  tmux_case capture-pane -p -t "=$CASE:" | grep -qF -- "$1"
}

# kill -TERM of read while less pages: less is told, read waits for it and then ends by the
# signal, and the shell has the terminal again: the next command typed runs as typed, on a
# terminal set as before.
read_ended_while_paging() {
  new_case read_ended_while_paging
  tool init "$CASE_DIR" >/dev/null || fail "init failed"
  printf '%-20s' 'Ps 119' | dd of="$CASE_DIR/readings" conv=notrunc status=none
  # A bible of the case's own: the whole psalm, more than a screen, whatever is installed.
  local bin=$CASE_OUT/bin
  mkdir -p "$bin"
  cat >"$bin/bible" <<'SCRIPT'
#!/bin/sh
printf '\nPsalms 119\n\n'
i=1
while [ "$i" -le 176 ]; do printf '  %d Verse %d.\n' "$i" "$i"; i=$((i + 1)); done
SCRIPT
  chmod +x "$bin/bible"
  local pid_file=$CASE_OUT/read.pid q_dir q_pid
  q_dir=$(printf '%q' "$CASE_DIR") q_pid=$(printf '%q' "$pid_file")
  tmux_case kill-session -t "=$CASE" >/dev/null 2>&1
  tmux -f /dev/null -S "$E2E_SOCKET" start-server \; \
    set -g default-terminal tmux-256color \; set -g status off \; set -s escape-time 0 \; \
    new-session -d -s "$CASE" -x 80 -y 25 -c "$CASE_DIR" \
    "env PATH=$(printf '%q' "$bin"):$(printf '%q' "$PATH") LANG=C.UTF-8 PS1='$ ' sh -i" ||
    fail "tmux could not start the pane"
  wait_until "the shell's prompt" pane_shows '$'
  send_keys "stty -a >$(printf '%q' "$CASE_OUT/stty-before")" Enter
  wait_until "the terminal settings before" test -s "$CASE_OUT/stty-before"
  send_keys "cd $q_dir && sh -c 'echo \$\$ >$q_pid; exec \"\$0\" read --day 1' $(printf '%q' "$TOLVENAR_DATA_BIN"); echo status=\$?" Enter
  wait_until "less showing the psalm" pane_shows "  1 Verse 1."
  wait_until "read's pid" test -s "$pid_file"
  kill -TERM "$(cat "$pid_file")" || fail "read was gone before the signal"
  wait_until "read to end by the signal" pane_shows "status=143"
  send_keys "stty -a >$(printf '%q' "$CASE_OUT/stty-after"); echo intact-\$((6 * 7))" Enter
  wait_until "the next command to run" pane_shows "intact-42"
  cmp -s "$CASE_OUT/stty-before" "$CASE_OUT/stty-after" ||
    fail "the terminal settings changed: $(diff "$CASE_OUT/stty-before" "$CASE_OUT/stty-after")"
}

init_over_the_programs_leftovers() {
  new_case init_over_the_programs_leftovers
  start_program $DATE
  wait_for_screen "7=Press any key to end."
  send_keys Escape
  take_no_data_hint
  finish_case 1
  [[ -e $CASE_DIR/splift.pas && ! -s $CASE_DIR/splift.pas ]] || fail "the program left no empty splift.pas"
  tool init "$CASE_DIR" >"$CASE_OUT/init.txt" 2>&1 || fail "init over the leftovers: $(cat "$CASE_OUT/init.txt")"
  cmp -s "$CASE_DIR/splift.pas" "$TOLVENAR_DEMO/splift.pas" || fail "splift.pas is not the sample data"
  cmp -s "$CASE_DIR/readings" "$TOLVENAR_DEMO/readings" || fail "readings is not the sample plan"
  start_program $DATE
  wait_for_screen "7:36:DAY #69 " "17~BIBLE READING:  $(reading_of "$CASE_DIR/readings" 1) "
  send_keys Escape
  finish_case 0
  # A folder in use is still never overwritten.
  tool init "$CASE_DIR" >"$CASE_OUT/again.txt" 2>&1 && fail "init over a folder set up succeeded"
  grep -q "splift.pas: already exists" "$CASE_OUT/again.txt" || fail "init said: $(cat "$CASE_OUT/again.txt")"
}

run_case today_is_what_the_screen_shows
run_case output_follows_the_locale
run_case today_where_no_folder_is_set_up
run_case read_day_274
run_case read_ended_while_paging
run_case init_over_the_programs_leftovers
e2e_finish
