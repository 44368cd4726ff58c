#!/usr/bin/env bash
# Start-up on a real terminal: the title below earlier output, the first day screen with its
# colours, the monochrome scheme, the date prompt of an unset clock, and the sample data.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup
e2e_need_data_tool

TOP_EDGE="┌─────────╫─────────────────────────────────╫──────────┐"
SIDE="│                                                      │"
LEGEND="←→  previous/next              Ins  mark reading                      ESC  exit"

# The title is printed where the cursor stands, then cleared for the day screen of a known date.
title_then_day_screen() {
  new_case title_then_day_screen
  make_data "$CASE_DIR"
  PANE_BEFORE="echo 'previous output'" start_program 2026-12-21
  wait_for_screen "1=previous output" "2=" "3=TOLVENAR  Version 1.2 R" "5="
  wait_for_screen "1=" "2=" \
    "3:13:$TOP_EDGE█" "4:13:$SIDE█" \
    "5:13:│  Monday                           December 21, 2026  │█" \
    "7:13:│                      DAY #355                        │█" \
    "10:16:Heading of day 355 " \
    "12:16:First line of day 355 " "13:16:Second line of day 355 " \
    "14:16:Third line of day 355 " "15:16:End 355 " \
    "17:26: BIBLE READING:  Reading 1 " \
    "18:13:└──────────────────────────────────────────────────────┘█" \
    "19=            █████████████████████████████████████████████████████████" \
    "20=" "21=" "22=" "23=" "24=$LEGEND" "25="
  wait_for_screen "3:13-68@12/1" "8:13-68@12/1" "18:13-68@12/1" \
    "3:69-69@9/0" "12:69-69@9/0" "19:13-69@9/0" \
    "5:16-21@14/1" "5:49-65@14/1" "7:36-43@14/1" \
    "10:16-55@15/1" "12:16-65@15/1" "15:16-25@15/1" "17:27-51@15/1" "11:14-67@12/1" \
    "24:1-2@15/2" "24:5-17@10/0" "24:32-34@15/2" "24:37-48@10/0" "24:71-73@15/2" "24:76-79@10/0"
  send_keys Escape
  finish_case 0
}

# An 8-colour terminal shows the same colours, the bright ones as bold.
eight_colour_terminal() {
  new_case eight_colour_terminal
  make_data "$CASE_DIR"
  PANE_TERM=screen start_program 2026-12-21
  wait_for_screen "3:13:$TOP_EDGE█" "5:16:Monday " "24=$LEGEND" \
    "3:13-68@12/1" "19:13-69@9/0" "5:16-21@14/1" "12:16-65@15/1" \
    "24:1-2@15/2" "24:5-17@10/0" "24:71-73@15/2"
  send_keys Escape
  finish_case 0
}

# A non-empty NO_COLOR gives the monochrome scheme: no shadow, grey on black, keys reversed.
monochrome_scheme() {
  new_case monochrome_scheme
  make_data "$CASE_DIR"
  start_program 2026-12-21 NO_COLOR=1
  wait_for_screen "3:13:$TOP_EDGE " "5:16:Monday " "12:16:First line of day 355 " "19=" \
    "24=$LEGEND"
  wait_for_screen "3:13-68@7/0" "12:13-68@7/0" "5:16-21@7/0" "5:49-65@7/0" "12:16-65@7/0" \
    "24:1-2@0/7" "24:5-17@7/0" "24:32-34@0/7" "24:37-48@7/0" "24:71-73@0/7" "24:76-79@7/0"
  send_keys Escape
  finish_case 0
}

# A clock before 1988 asks for the date in red on black; the answer dates the day screen.
unset_clock_prompt() {
  new_case unset_clock_prompt
  make_data "$CASE_DIR"
  start_program 1987-12-31
  wait_for_screen "1=Your clock chip does not seem to be set." \
    "2=This program works best if the date is set in a batch file from which" \
    "3=this program is called." "4=" "9=" \
    "10=Enter today's date in the form mm/dd/yy or in the form" \
    "11=mm/dd/yyyy for the year 2000 or later ?" \
    "1:1-40@4/0" "2:1-70@4/0" "3:1-23@4/0" "10:1-54@4/0" "11:1-40@4/0"
  send_keys -l "12/25/90"
  wait_for_row 11 "mm/dd/yyyy for the year 2000 or later ? 12/25/90"
  send_keys Enter
  wait_for_screen "5:13:│  Tuesday                          December 25, 1990  │█" \
    "7:36:DAY #359 " "17:27:BIBLE READING:  Reading 1 "
  send_keys Escape
  finish_case 0
}

# The system keeps the years 1980 to 2099; a clock outside them is a clock that is not set: the
# program asks for the date, and the data tool's status, under the same clock, says it will.
# The last day the system keeps is shown as it is, and status names it.
clock_outside_the_kept_years() {
  local date status
  for date in 2100-03-01 2100-01-01 1979-12-31 1975-06-01 2099-12-31; do
    new_case "clock_$date"
    make_data "$CASE_DIR"
    status=$(DATE=$date tool status "$CASE_DIR") || fail "status failed: $status"
    start_program "$date"
    if [[ $date == 2099-12-31 ]]; then
      wait_for_screen "5:16:Thursday " "5~ December 31, 2099  │" "7:36:DAY #365 "
      grep -qx 'today: 2099-12-31, day 365 of the year: "Heading of day 365"' <<<"$status" ||
        fail "status said: $status"
      send_keys Escape
      finish_case 0
      continue
    fi
    wait_for_screen "1=Your clock chip does not seem to be set." \
      "11=mm/dd/yyyy for the year 2000 or later ?"
    grep -qx "today: the clock does not give a date from 1988 to 2099; tolvenar will ask for the date" \
      <<<"$status" || fail "status said: $status"
    send_keys -l "3/1/2099"
    send_keys Enter
    wait_for_screen "5:16:Sunday " "5~ March 1, 2099  │" "7:36:DAY #60 "
    send_keys Escape
    finish_case 0
    echo "$date: the program asks for the date, as status says"
  done
}

# The data set built from the sources in the repository is complete enough for a day screen.
sample_data() {
  new_case sample_data
  [[ -f ${TOLVENAR_DEMO:-}/splift.pas && -f $TOLVENAR_DEMO/readings ]] ||
    fail "no sample data in '${TOLVENAR_DEMO:-}' (build the demo target)"
  cp "$TOLVENAR_DEMO/splift.pas" "$TOLVENAR_DEMO/readings" "$CASE_DIR/"
  start_program 2026-12-21
  wait_for_screen "1=" "3:13:$TOP_EDGE█" "5:16:Monday " "7:36:DAY #355 " \
    "17~ BIBLE READING:  " "24=$LEGEND"
  send_keys Escape
  finish_case 0
  cmp -s "$TOLVENAR_DEMO/splift.pas" "$CASE_DIR/splift.pas" || fail "splift.pas was changed"
}

# A missing data file is created empty and leaves the other one alone; the report follows.
missing_file_created_empty() {
  new_case missing_file_created_empty
  make_data "$CASE_DIR"
  rm "$CASE_DIR/readings"
  local before
  before=$(cksum <"$CASE_DIR/splift.pas")
  start_program 2026-12-21
  wait_for_row 1 "Sorry, I can't seem to find one of the files which"
  send_keys Escape
  take_no_data_hint
  finish_case 1
  [[ -f $CASE_DIR/readings && ! -s $CASE_DIR/readings ]] || fail "readings was not created empty"
  [[ $(cksum <"$CASE_DIR/splift.pas") == "$before" ]] || fail "splift.pas was changed"
  [[ ! -e $CASE_DIR/marker ]] || fail "a marker file was left behind"
}

run_case title_then_day_screen
run_case eight_colour_terminal
run_case monochrome_scheme
run_case unset_clock_prompt
run_case clock_outside_the_kept_years
run_case sample_data
run_case missing_file_created_empty
e2e_finish
