#!/usr/bin/env bash
# The real key path: arrows and PgUp through tmux, keys that must be ignored, the arrow
# sequences of other terminals, unknown sequences, and a burst of repeated keys.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup

# 10 March 2026 is a Tuesday, day 69 of the year.
DATE=2026-03-10
BACK_TO_TODAY="22=                            PgUp  Go back to today"

# shown DAY WEEKDAY DATE_TEXT PLAN_DAY: the day screen expectations for one shown day.
shown() {
  local day=$1 weekday=$2 date=$3 plan=$4
  local reading="BIBLE READING:  Reading $plan"
  echo "5:16:$weekday "
  echo "5:$((66 - ${#date})):$date  │"
  echo "7:36:DAY #$day "
  echo "12:16:First line of day $day "
  echo "17:$(((80 - ${#reading}) / 2)):$reading "
}

wait_for_day() {
  local wants
  mapfile -t wants < <(shown "$@")
  wait_for_screen "${wants[@]}" "${@:5}"
}

# Left and Right step a day, PgUp goes back; row 22 offers the way back only away from today.
arrows_and_back_to_today() {
  new_case arrows_and_back_to_today
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_day 69 Tuesday "March 10, 2026" 1 "22="
  send_keys Right
  wait_for_day 70 Wednesday "March 11, 2026" 2 "$BACK_TO_TODAY" "22:29-32@15/2" "22:33-50@10/0"
  send_keys Left
  wait_for_day 69 Tuesday "March 10, 2026" 1 "22="
  send_keys Left # plan day 1 steps back to 365 in a common year
  wait_for_day 68 Monday "March 9, 2026" 365 "$BACK_TO_TODAY"
  send_keys Left
  wait_for_day 67 Sunday "March 8, 2026" 364 "$BACK_TO_TODAY"
  send_keys PPage
  wait_for_day 69 Tuesday "March 10, 2026" 1 "22="
  send_keys Escape
  finish_case 0
}

# Keys without a command are read one by one and do nothing.  Each group is sent with an
# arrow behind it in one burst: a redraw caused by any of them would discard the arrow (a
# redraw discards up to ten waiting keys), and one taken for Esc would end the run.
ignored_keys() {
  new_case ignored_keys
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_day 69 Tuesday "March 10, 2026" 1 "22="
  send_keys Up Down Home End NPage DC F1 F10 Right
  wait_for_day 70 Wednesday "March 11, 2026" 2 "$BACK_TO_TODAY"
  send_keys a Z 5 Space Enter Tab BSpace C-a Left
  wait_for_day 69 Tuesday "March 10, 2026" 1 "22="
  send_keys Escape
  finish_case 0
}

# The arrows as xterm-style terminals send them in both cursor modes; an unknown CSI
# sequence (Home on some terminals) is swallowed instead of being taken for Esc.
raw_sequences() {
  new_case raw_sequences
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_day 69 Tuesday "March 10, 2026" 1
  send_keys -H 1b 5b 43 # ESC [ C
  wait_for_day 70 Wednesday "March 11, 2026" 2
  send_keys -H 1b 4f 43 # ESC O C
  wait_for_day 71 Thursday "March 12, 2026" 3
  send_keys -H 1b 5b 44 # ESC [ D
  wait_for_day 70 Wednesday "March 11, 2026" 2
  send_keys -H 1b 4f 44 # ESC O D
  wait_for_day 69 Tuesday "March 10, 2026" 1 "22="
  send_keys -H 1b 5b 31 7e # ESC [ 1 ~
  send_keys -H 1b 5b 31 35 3b 35 7e # ESC [ 15;5~ (Ctrl-F5)
  send_keys Right
  wait_for_day 70 Wednesday "March 11, 2026" 2
  send_keys Escape
  finish_case 0
}

# A held-down Right: each redraw discards the presses that piled up meanwhile.
key_burst() {
  new_case key_burst
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_day 69 Tuesday "March 10, 2026" 1
  local keys=() n
  for ((n = 0; n < 30; n++)); do
    keys+=(Right)
  done
  send_keys "${keys[@]}"
  wait_for_screen "$BACK_TO_TODAY"
  wait_for_stable_screen
  capture_text
  local day
  day=$(sed -n 's/.*DAY #\([0-9]*\).*/\1/p' <<<"${SCREEN_TEXT[7]}")
  [[ -n $day ]] || fail "no day number on row 7: ${SCREEN_TEXT[7]}"
  ((day > 69 && day < 99)) || fail "30 presses of Right moved from day 69 to day $day"
  echo "30 presses of Right moved $((day - 69)) days"
  send_keys PPage
  wait_for_day 69 Tuesday "March 10, 2026" 1 "22="
  send_keys Escape
  finish_case 0
}

run_case arrows_and_back_to_today
run_case ignored_keys
run_case raw_sequences
run_case key_burst
e2e_finish
