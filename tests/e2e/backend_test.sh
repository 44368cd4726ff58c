#!/usr/bin/env bash
# The terminal backend's own paths: a window resized under the day screen, a stop and resume
# (by signal and by Ctrl-Z), line drawing in a locale without UTF-8, terminals it cannot use,
# tones, a signal during a report, and editing at the date prompt.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup

# 10 March 2026 is a Tuesday, day 69 of the year.
DATE=2026-03-10
TOP_EDGE="┌─────────╫─────────────────────────────────╫──────────┐"

# A resize redraws the whole screen from the grid, centred in the new size, without a key.
resize_recentres() {
  new_case resize_recentres
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_screen "3:13:$TOP_EDGE█" "7:36:DAY #69 "
  tmux_case resize-window -t "=$CASE:" -x 100 -y 29
  wait_for_screen "3=" "5:23:$TOP_EDGE█" "9:46:DAY #69 " "20:23:└────"
  tmux_case resize-window -t "=$CASE:" -x 80 -y 25
  wait_for_screen "3:13:$TOP_EDGE█" "7:36:DAY #69 " "24:1:←→  previous/next "
  send_keys Right
  wait_for_screen "7:36:DAY #70 "
  send_keys Escape
  finish_case 0
}

# Stopped (as a debugger or kill -STOP would) and resumed, the program paints its screen
# again over whatever was written meanwhile, and its keys work as before, Ctrl-S included.
resume_repaints() {
  new_case resume_repaints
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_screen "7:36:DAY #69 "
  local pid
  pid=$(program_pid) || exit 1
  kill -STOP "$pid" || fail "could not stop $pid"
  printf '\033[H\033[2JWritten while stopped' >"$(pane_field pane_tty)"
  wait_for_screen "1=Written while stopped" "7="
  kill -CONT "$pid" || fail "could not resume $pid"
  wait_for_screen "1=" "3:13:$TOP_EDGE█" "7:36:DAY #69 " "24:1:←→  previous/next "
  send_keys C-s Right
  wait_for_screen "7:36:DAY #70 "
  send_keys Escape
  finish_case 0
}

# Ctrl-Z under a shell with job control: the shell's screen comes back while the program is
# stopped, and after fg its screen and its settings (Ctrl-S a plain key) are back too.
suspend_with_ctrl_z() {
  new_case suspend_with_ctrl_z
  make_data "$CASE_DIR"
  # The program as a job of its own; once stopped, a line typed to the shell brings it back.
  PANE_WRAP="sh -c 'set -m; \"\$@\"; read -r line; fg' job" start_program $DATE
  wait_for_screen "7:36:DAY #69 "
  send_keys C-z
  wait_until "the shell's screen" pane_field_is alternate_on 0
  wait_for_screen "2=TOLVENAR  Version 1.2 R" "7="
  send_keys Enter
  wait_for_screen "3:13:$TOP_EDGE█" "7:36:DAY #69 " "24:1:←→  previous/next "
  send_keys C-s Right
  wait_for_screen "7:36:DAY #70 "
  send_keys Escape
  finish_case 0
}

# Without UTF-8 the frame is the terminal's line drawing (tmux reports its letters: l q n k x
# t u m j), the shadow reversed blanks, the arrows of the legend the terminal's arrows.
line_drawing_without_utf8() {
  new_case line_drawing_without_utf8
  make_data "$CASE_DIR"
  start_program $DATE LANG=C LC_ALL=C
  wait_for_screen "3:13:lqqqqqqqqqnqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqnqqqqqqqqqqk " \
    "4:13:x" "4:68:x " "8:13:tqqqq" "8:66:qqu " "18:13:mqqqq" "18:66:qqj " \
    "24:1:,+  previous/next " "3:69-69@0/9" "19:13-69@0/9" "3:13-68@12/1"
  send_keys Escape
  finish_case 0
}

# TERM names no known terminal, or one that cannot move its cursor: one line on stderr, a
# failure status, and the terminal as it was.
unusable_terminals() {
  local term message
  for term in no-such-terminal dumb; do
    new_case "unusable_$term"
    make_data "$CASE_DIR"
    # ncurses 6.4 drops a small block it allocated when newterm fails; the program exits right
    # after, so that one is not looked for (LeakSanitizer would report it, and then abort
    # under faketime).
    local leaks=0
    [[ $term == dumb ]] && leaks=1
    PANE_TERM=$term start_program $DATE ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=$leaks
    [[ $(wait_for_exit) == 1 ]] || fail "TERM=$term: exit status $(cat "$CASE_OUT/status.txt")"
    message=$(cat "$CASE_OUT/stderr.txt")
    case $term in
      dumb) [[ $message == 'tolvenar: cannot use the terminal: "dumb" cannot move the cursor' ]] ;;
      *) [[ $message == "tolvenar: cannot use the terminal: unknown terminal type \"$term\"" ]] ;;
    esac || fail "TERM=$term: stderr: $message"
    : >"$CASE_OUT/stderr.txt"
    finish_case 1
    echo "TERM=$term: $message"
  done
}

# A heading full of bells rings a few tones, one after the other, not one per bell.
bells_are_bounded() {
  new_case bells_are_bounded
  make_data "$CASE_DIR"
  local bells
  bells=$(printf '%*s' 20 '' | tr ' ' '\a')
  put_record "$CASE_DIR/splift.pas" 69 200 "$(printf '%-160s%-40s' "Text" "Bells$bells")"
  start_program $DATE
  # Set while the title shows, before the day screen rings.
  tmux_case set-hook -g alert-bell "run-shell 'echo bell >>$(printf '%q' "$CASE_OUT/bells")'"
  tmux_case set -g bell-action any
  wait_for_screen "10:16:Bells"
  count_bells() { BELLS=$(wc -l 2>/dev/null <"$CASE_OUT/bells") || BELLS=0; }
  # shellcheck disable=SC2317  # called through wait_until
  bells_rung() { count_bells && ((BELLS >= $1)); }
  wait_until "four tones" bells_rung 4
  # Three tone lengths more: a fifth tone would have rung by then.
  sleep 0.75
  count_bells
  ((BELLS == 4)) || fail "$BELLS tones for 20 bells; want the sounding one and three queued"
  send_keys Escape
  finish_case 0
}

# A signal while a report waits for its key ends the run like any signal: 128 plus its
# number, the terminal restored.
signal_during_report() {
  new_case signal_during_report
  start_program $DATE
  wait_for_row 7 "Press any key to end."
  local pid
  pid=$(program_pid) || exit 1
  kill -TERM "$pid" || fail "could not signal $pid"
  take_no_data_hint
  finish_case 143
}

# The date prompt on a real terminal: DEL (what Backspace sends) and Left take back a
# character, Esc clears the whole entry. tmux-256color names DEL as its Backspace key; vt220
# names Ctrl-H, so there DEL arrives as a plain character.
date_prompt_editing() {
  local prompt="mm/dd/yyyy for the year 2000 or later ?" term
  for term in tmux-256color vt220; do
    new_case "date_prompt_editing_$term"
    make_data "$CASE_DIR"
    PANE_TERM=$term start_program 1987-12-31
    wait_for_row 11 "$prompt"
    send_keys -l "07/04/1999"
    wait_for_row 11 "$prompt 07/04/1999"
    send_keys Escape
    wait_for_row 11 "$prompt"
    send_keys -l "12/2x"
    wait_for_row 11 "$prompt 12/2x"
    send_keys BSpace
    wait_for_row 11 "$prompt 12/2"
    send_keys -l "5/9"
    send_keys -H 08 # Ctrl-H, the other Backspace
    send_keys -l "1990"
    wait_for_row 11 "$prompt 12/25/1990"
    send_keys Left
    wait_for_row 11 "$prompt 12/25/199"
    send_keys -l "0"
    send_keys Enter
    wait_for_screen "5:16:Tuesday " "5~ December 25, 1990 " "7:36:DAY #359 "
    send_keys Escape
    finish_case 0
  done
}

run_case resize_recentres
run_case resume_repaints
run_case suspend_with_ctrl_z
run_case line_drawing_without_utf8
run_case unusable_terminals
run_case bells_are_bounded
run_case signal_during_report
run_case date_prompt_editing
e2e_finish
