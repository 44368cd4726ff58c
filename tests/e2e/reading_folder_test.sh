#!/usr/bin/env bash
# A reader's own folder with the data tool, and the real program run in it: init, marking with
# Ins, status, mark, show.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup
e2e_need_data_tool

DATE=2026-03-10


# The reading that status names for the next plan day.
next_reading() {
  tool status "$CASE_DIR" | sed -n 's/^next reading: plan day [0-9]* of [0-9]*: //p'
}

# What the program shows in the folder is what show prints, row for row.
screen_is_show() {
  local row shown
  capture_text
  mapfile -t shown < <(tool show "$CASE_DIR")
  ((${#shown[@]} == 25)) || return 1
  for ((row = 1; row <= 25; row++)); do
    [[ $(row_text "$row") == "${shown[row - 1]}" ]] || return 1
  done
}

folder_round_trip() {
  new_case folder_round_trip
  # The tool run from the build folder takes the sample data built there.
  tool init "$CASE_DIR" >"$CASE_OUT/init.txt" || fail "init failed: $(cat "$CASE_OUT/init.txt")"
  grep -qx "next: cd $CASE_DIR && tolvenar" "$CASE_OUT/init.txt" || fail "init said: $(cat "$CASE_OUT/init.txt")"
  cmp -s "$CASE_DIR/splift.pas" "$TOLVENAR_DEMO/splift.pas" || fail "init did not copy the built sample data"
  [[ ! -e $CASE_DIR/marker ]] || fail "init wrote a marker"

  local first
  first=$(next_reading)
  [[ -n $first ]] || fail "status names no next reading"
  start_program $DATE
  wait_for_screen "7:36:DAY #69 " "17~BIBLE READING:  $first"
  wait_until "show to print what the program shows" screen_is_show
  send_keys Right
  wait_for_screen "7:36:DAY #70 "
  send_keys IC
  wait_until 'marker " 2  "' hex_is "$CASE_DIR/marker" "20 32 20 20"
  send_keys Escape
  finish_case 0

  tool status "$CASE_DIR" >"$CASE_OUT/status.txt" || fail "status failed"
  grep -qx "marked read: plan day 2" "$CASE_OUT/status.txt" || fail "status said: $(cat "$CASE_OUT/status.txt")"
  grep -q "^next reading: plan day 3 of 366: " "$CASE_OUT/status.txt" || fail "status said: $(cat "$CASE_OUT/status.txt")"
  grep -q "^today: 2026-03-10, day 69 of the year: " "$CASE_OUT/status.txt" || fail "status said: $(cat "$CASE_OUT/status.txt")"

  # A group reading ahead: mark 41, and the program starts at plan day 42.
  tool mark "$CASE_DIR" 41 >/dev/null || fail "mark failed"
  [[ $(hex_of "$CASE_DIR/marker") == "20 34 31 20" ]] || fail "mark wrote $(hex_of "$CASE_DIR/marker")"
  local forty_second
  forty_second=$(next_reading)
  start_program $DATE
  wait_for_screen "7:36:DAY #69 " "17~BIBLE READING:  $forty_second"
  send_keys Escape
  finish_case 0

  # Starting over removes the marker, and the program is back at plan day 1.
  tool mark "$CASE_DIR" 0 >/dev/null || fail "mark 0 failed"
  [[ ! -e $CASE_DIR/marker ]] || fail "mark 0 left the marker"
  start_program $DATE
  wait_for_screen "17~BIBLE READING:  $first"
  send_keys Escape
  finish_case 0
}

# Root looks after another user's folder (init --force, mark): the files stay that user's,
# with their modes, and the user's tolvenar runs and marks there as before.
folder_of_another_user() {
  new_case folder_of_another_user
  (($(id -u) == 0)) || skip_case "only root can work in another user's folder"
  tool init "$CASE_DIR" >/dev/null || fail "init failed"
  printf ' 9  ' >"$CASE_DIR/marker"
  chown -R 65534:65534 "$CASE_DIR"
  chmod 600 "$CASE_DIR/marker"
  chmod 640 "$CASE_DIR/splift.pas"
  tool init "$CASE_DIR" --force >/dev/null || fail "init --force failed"
  tool mark "$CASE_DIR" 41 >/dev/null || fail "mark failed"
  local file want
  for want in "marker 65534:65534 600" "splift.pas 65534:65534 640" "readings 65534:65534 644"; do
    file=${want%% *}
    [[ $(stat -c '%n %u:%g %a' "$CASE_DIR/$file") == "$CASE_DIR/$want" ]] ||
      fail "$(stat -c '%n %u:%g %a' "$CASE_DIR/$file"), not $want"
  done
  cmp -s "$CASE_DIR/splift.pas" "$TOLVENAR_DEMO/splift.pas" || fail "init --force wrote other bytes"
  [[ $(hex_of "$CASE_DIR/marker") == "20 34 31 20" ]] || fail "mark wrote $(hex_of "$CASE_DIR/marker")"
  # Only now: root's tool runs from the build, where it finds the sample data, and the program
  # may be a copy that user 65534 can reach. That user's program runs on the real clock: the
  # faketime clock root shares is not always open to a process that has given up root.
  other_user
  PANE_WRAP="${OTHER_USER[*]}" start_program $DATE
  wait_for_screen "7~DAY #"
  send_keys IC
  wait_until 'marker " 42 "' hex_is "$CASE_DIR/marker" "20 34 32 20"
  send_keys Escape
  finish_case 0
}

run_case folder_round_trip
run_case folder_of_another_user
e2e_finish
