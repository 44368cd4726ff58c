#!/usr/bin/env bash
# Key input on the real terminal beyond the plain keys: Alt combinations sent with an Esc
# prefix, unknown sequences, UTF-8 key presses, and the flow-control keys.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup

# 10 March 2026 is a Tuesday, day 69 of the year.
DATE=2026-03-10

wait_for_day() {
  wait_for_screen "7:36:DAY #$1 " "17~Reading $2 "
}

# Terminals that send Alt as an Esc prefix: Alt+Left is ESC ESC [ D, Alt+x is ESC x. Each is
# one key without a command, never Esc; the same holds for a sequence no terminfo names and
# for an Esc with a key straight behind it. A Right afterwards shows none of them ended the
# run or moved the day.
alt_prefix_and_unknown_sequences() {
  new_case alt_prefix_and_unknown_sequences
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_day 69 1
  local sequence
  for sequence in "1b 1b 5b 44" "1b 1b 5b 43" "1b 78" "1b 1b" "1b 5b 39 39 7e" \
    "1b 1b 5b 39 39 7e" "1b 1b 4f 44" "1b c3 a9"; do
    # shellcheck disable=SC2086 # the hex pairs are separate words
    send_keys -H $sequence
  done
  send_keys Right
  wait_for_day 70 2
  send_keys Escape
  finish_case 0
}

# A character typed in a UTF-8 locale is several bytes but one key press: after a redraw ten
# presses are dropped, so five of them and a Right behind them are all dropped. Were each byte a
# key, that Right would be the eleventh and move the day.
utf8_key_press_is_one_key() {
  new_case utf8_key_press_is_one_key
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_day 69 1
  # Right, five times "é" (c3 a9), Right: one write, all waiting when the redraw ends.
  send_keys -H 1b 5b 43 c3 a9 c3 a9 c3 a9 c3 a9 c3 a9 1b 5b 43
  wait_for_day 70 2
  wait_for_stable_screen
  wait_for_day 70 2
  send_keys Right
  wait_for_day 71 3
  send_keys Escape
  finish_case 0
}

# Ctrl-S must not stop the terminal's output while the program runs (Ctrl-Q would be needed to
# see anything again); both are ignored keys, and the launch setting comes back at the end.
flow_control_keys_are_ignored() {
  new_case flow_control_keys_are_ignored
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_day 69 1
  send_keys C-s
  send_keys Right
  wait_for_day 70 2
  # Neither redraws: a redraw would drop the Right behind them.
  send_keys C-s C-q Right
  wait_for_day 71 3
  send_keys Escape
  finish_case 0
  tr ' ;' '\n' <"$CASE_OUT/stty.txt" | grep -qx ixon ||
    fail "flow control is not back on after exit: $(cat "$CASE_OUT/stty.txt")"
}

run_case alt_prefix_and_unknown_sequences
run_case utf8_key_press_is_one_key
run_case flow_control_keys_are_ignored
e2e_finish
