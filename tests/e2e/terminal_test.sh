#!/usr/bin/env bash
# The terminals readers have: an 80x24 window, windows too small with their notice and its way
# out, exported COLUMNS and LINES, the shell's screen after the end, a locale without UTF-8
# and -h.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup

DATE=2026-12-21
TOP_EDGE="┌─────────╫─────────────────────────────────╫──────────┐"
LEGEND="←→  previous/next              Ins  mark reading                      ESC  exit"

# Row 25 is blank on the day screen, so an 80x24 window shows rows 1-24 and the keys work.
window_80x24() {
  new_case window_80x24
  make_data "$CASE_DIR"
  PANE_SIZE=80x24 start_program $DATE
  wait_for_screen "1=" "3:13:$TOP_EDGE█" "7:36:DAY #355 " "10:16:Heading of day 355 " \
    "24=$LEGEND" "3:13-68@12/1" "24:1-2@15/2"
  send_keys Right
  wait_for_screen "7:36:DAY #356 " "10:16:Heading of day 356 " "24=$LEGEND"
  send_keys Escape
  finish_case 0
}

# Too small a window shows the notice; keys other than Esc are dropped (Ins marks nothing),
# the notice follows the window down to a width where it is cut, then to nothing, and the
# screen comes back centred once the window is large enough.  Esc then quits as usual.
window_too_small() {
  new_case window_too_small
  make_data "$CASE_DIR"
  PANE_SIZE=60x20 start_program $DATE
  wait_for_screen "1=Enlarge to 80x24 (now 60x20) - Esc quits" "2=" "20="
  send_keys IC
  send_keys Right
  tmux_case resize-window -t "=$CASE:" -x 30 -y 20
  wait_for_screen "1=Enlarge to 80x24 (now 30x20) -" "2="
  tmux_case resize-window -t "=$CASE:" -x 12 -y 20
  wait_for_screen "1=" "2="
  tmux_case resize-window -t "=$CASE:" -x 90 -y 27
  wait_for_screen "2=" "4:18:$TOP_EDGE█" "8:41:DAY #355 " "25:6:←→  previous/next "
  [[ ! -e $CASE_DIR/marker ]] || fail "a key under the notice marked a reading"
  tmux_case resize-window -t "=$CASE:" -x 60 -y 20
  wait_for_screen "1=Enlarge to 80x24 (now 60x20) - Esc quits"
  send_keys Escape
  finish_case 0
  [[ ! -e $CASE_DIR/marker ]] || fail "the marker was written"
}

# A day whose text reaches row 25 (its cursor-down codes run to the bottom) needs all 25 rows:
# an 80x24 window shows the notice instead, asking for 25 rows; in 80x25 it shows; the next
# day, blank on row 25 again, fits 80x24.
row_25_written() {
  new_case row_25_written
  make_data "$CASE_DIR"
  put_record "$CASE_DIR/splift.pas" 355 200 "$(printf '%-160s%-40s' \
    "$(printf 'Low\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1fBOTTOM')" "Heading")"
  PANE_SIZE=80x24 start_program $DATE
  wait_for_screen "1=Enlarge to 80x25 (now 80x24) - Esc quits" "2="
  tmux_case resize-window -t "=$CASE:" -x 80 -y 25
  wait_for_screen "7:36:DAY #355 " "25~BOTTOM"
  send_keys Right
  wait_for_screen "7:36:DAY #356 " "25="
  tmux_case resize-window -t "=$CASE:" -x 80 -y 24
  wait_for_screen "1=" "7:36:DAY #356 " "24=$LEGEND"
  send_keys Escape
  finish_case 0
}

# Under the notice Esc also ends a report, which keeps its exit status: the run failed.
notice_over_report() {
  new_case notice_over_report
  PANE_SIZE=60x20 start_program $DATE
  wait_for_screen "1=Enlarge to 80x24 (now 60x20) - Esc quits"
  send_keys Escape
  take_no_data_hint
  finish_case 1
}

# At the date prompt Esc clears the entry; under the notice it quits.
notice_over_date_prompt() {
  new_case notice_over_date_prompt
  make_data "$CASE_DIR"
  PANE_SIZE=60x20 start_program 1987-12-31
  wait_for_screen "1=Enlarge to 80x24 (now 60x20) - Esc quits"
  send_keys -l "12/25/90"
  send_keys Escape
  finish_case 0
}

# Exported COLUMNS and LINES do not move the screen: the terminal's own size counts.
exported_size_ignored() {
  new_case exported_size_ignored
  make_data "$CASE_DIR"
  start_program $DATE COLUMNS=100 LINES=30
  wait_for_screen "1=" "3:13:$TOP_EDGE█" "7:36:DAY #355 " "24=$LEGEND" "25="
  send_keys Escape
  finish_case 0
}

# On a terminal with an alternate screen the shell's screen is as it was before the start:
# the title lines are gone again, the next output follows the earlier one.
title_gone_after_exit() {
  new_case title_gone_after_exit
  make_data "$CASE_DIR"
  PANE_BEFORE="echo 'previous output'" start_program $DATE
  wait_for_screen "3=TOLVENAR  Version 1.2 R"
  wait_for_screen "3:13:$TOP_EDGE█"
  send_keys Escape
  finish_case 0
  # With the history, as the dead pane's notice may scroll the first line off.
  local top
  top=$(tmux_case capture-pane -p -S - -t "=$CASE:" | head -3)
  [[ $top == $'previous output\n\n[tolvenar exited 0]' ]] || fail "the shell's screen begins: $top"
}

# Without a UTF-8 locale the accented letters of the data show as their base letters.
accents_without_utf8() {
  new_case accents_without_utf8
  make_data "$CASE_DIR"
  # Code page 437: é 82, ü 81, à 85, ë 89, ß E1.
  put_record "$CASE_DIR/splift.pas" 355 200 "$(printf '%-160s%-40s' "Text" \
    "$(printf 'Caf\x82 \x81ber \x85 No\x89l, Stra\xe1e')")"
  start_program $DATE LANG=C LC_ALL=C
  wait_for_screen "10:16:Cafe uber a Noel, Strase " "12:16:Text "
  send_keys Escape
  finish_case 0
}

# -h is --help.
short_help() {
  new_case short_help
  local short long status
  short=$("$TOLVENAR_BIN" -h 2>"$CASE_OUT/h.err")
  status=$?
  long=$("$TOLVENAR_BIN" --help)
  ((status == 0)) || fail "-h exited $status"
  [[ $short == Usage:* && $short == "$long" && ! -s $CASE_OUT/h.err ]] || fail "-h printed: $short"
}

run_case window_80x24
run_case window_too_small
run_case row_25_written
run_case notice_over_report
run_case notice_over_date_prompt
run_case exported_size_ignored
run_case title_gone_after_exit
run_case accents_without_utf8
run_case short_help
e2e_finish
