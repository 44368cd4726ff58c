#!/usr/bin/env bash
# Marking readings with Ins on the real terminal, and the plan position a later run starts from.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup

DATE=2026-03-10

marker_is() {
  [[ -f $CASE_DIR/marker && $(hex_of "$CASE_DIR/marker") == "$1" ]]
}

# Three runs in one directory: Esc leaves no marker behind; Ins writes the shown plan day and
# leaves the screen alone; the next run starts one plan day after the last mark.
marks_carry_to_next_run() {
  new_case marks_carry_to_next_run
  make_data "$CASE_DIR"

  start_program $DATE
  wait_for_screen "7:36:DAY #69 " "17:27:BIBLE READING:  Reading 1 "
  send_keys Escape
  finish_case 0
  [[ ! -e $CASE_DIR/marker ]] || fail "a run without a mark left a marker file"

  start_program $DATE
  wait_for_screen "7:36:DAY #69 " "17:27:BIBLE READING:  Reading 1 "
  local before
  before=$(tmux_case capture-pane -p -e -N -t "=$CASE:")
  send_keys IC
  wait_until 'marker " 1  "' marker_is "20 31 20 20"
  wait_for_stable_screen
  [[ $(tmux_case capture-pane -p -e -N -t "=$CASE:") == "$before" ]] || {
    snapshot >&2
    fail "Ins changed the screen"
  }
  # No redraw after Ins, so nothing typed behind it is discarded.
  send_keys IC Right
  wait_for_screen "7:36:DAY #70 " "17:27:BIBLE READING:  Reading 2 "
  send_keys IC
  wait_until 'marker " 2  "' marker_is "20 32 20 20"
  send_keys Escape
  finish_case 0
  marker_is "20 32 20 20" || fail "marker holds $(hex_of "$CASE_DIR/marker") after the run"

  start_program $DATE
  wait_for_screen "7:36:DAY #69 " "17:27:BIBLE READING:  Reading 3 " "22="
  send_keys Escape
  finish_case 0
  marker_is "20 32 20 20" || fail "a run without a mark changed the marker"
}

run_case marks_carry_to_next_run
e2e_finish
