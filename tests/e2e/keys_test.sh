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
    # One key press each: the next comes only once this one is read and well after the
    # escape delay, or an Esc ending one would make an Alt combination of the next.
    wait_until "the program to read $sequence" not pane_input_waiting
    sleep 0.1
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

# A byte that cannot begin a UTF-8 character is a key press of its own: the Esc straight behind
# it in the same write is still Esc and ends the run.
escape_after_invalid_byte() {
  new_case escape_after_invalid_byte
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_day 69 1
  send_keys -H e9 1b
  finish_case 0
}

# Every key ends a report, NUL (Ctrl-@, Ctrl-Space) included.
nul_key_ends_a_report() {
  new_case nul_key_ends_a_report
  start_program $DATE
  wait_for_row 7 "Press any key to end."
  send_keys -H 00
  take_no_data_hint
  finish_case 1
}

# In a locale without UTF-8 a UTF-8 character cannot be read as one, but it is still a key press.
unreadable_character_ends_a_report() {
  new_case unreadable_character_ends_a_report
  start_program $DATE LANG=C LC_ALL=C
  wait_for_row 7 "Press any key to end."
  send_keys -H c3 a9
  take_no_data_hint
  finish_case 1
}

# tmux sends its own keypad codes (ESC O t, v, p, y) in application keypad mode, the codes
# other terminals send for the digits with Num Lock on: 4, 6, 0 have no command (the README
# says so), and neither has 9 where the terminal's description does not name its code, as
# tmux's does not. xterm's names it (ka3), and there keypad 9 goes back to today.
keypad_codes() {
  new_case keypad_codes
  make_data "$CASE_DIR"
  start_program $DATE
  wait_for_day 69 1
  send_keys Right
  wait_for_day 70 2
  send_keys KP4 KP6 KP0 KP9 Left
  wait_for_day 69 1
  send_keys Escape
  finish_case 0
  [[ ! -e $CASE_DIR/marker ]] || fail "keypad 0 marked a reading"

  PANE_TERM=xterm-256color start_program $DATE
  wait_for_day 69 1
  send_keys Right
  wait_for_day 70 2
  send_keys KP9
  wait_for_day 69 1
  send_keys Escape
  finish_case 0
}

not() {
  ! "$@"
}

# The pane's terminal as the test sees it: output stopped and started as a terminal's XOFF
# and XON would, and whether typed input waits unread.
pane_tty_flow() {
  perl -MPOSIX -e 'open(my $t, "+<", $ARGV[0]) or die "$ARGV[0]: $!\n";
    POSIX::tcflow(fileno($t), $ARGV[1] eq "off" ? POSIX::TCOOFF : POSIX::TCOON) or die "tcflow: $!\n"' \
    "$(pane_field pane_tty)" "$1" || fail "cannot switch the pane's output $1"
}
pane_input_waiting() {
  perl -e 'open(my $t, "+<", $ARGV[0]) or die "$ARGV[0]: $!\n"; my $n = pack("i", 0);
    ioctl($t, 0x541B, $n) or die "FIONREAD: $!\n"; exit(unpack("i", $n) > 0 ? 0 : 1)' \
    "$(pane_field pane_tty)"
}
# The program is stuck in write(2): its output cannot go anywhere.
blocked_in_write() {
  local nr rest
  read -r nr rest <"/proc/$1/syscall" && [[ $nr == 1 ]]
}

# A key typed while the first day screen is still being painted is dropped with the keys typed
# ahead. The terminal's output is stopped before the date typed at the prompt is entered, so the
# program is held up writing the day screen and the key surely arrives meanwhile.
key_typed_while_painting_is_dropped() {
  new_case key_typed_while_painting_is_dropped
  make_data "$CASE_DIR"
  start_program 1987-12-31
  wait_for_row 11 "mm/dd/yyyy for the year 2000 or later ?"
  send_keys -l "03/10/2026"
  wait_for_row 11 "mm/dd/yyyy for the year 2000 or later ? 03/10/2026"
  local pid
  pid=$(program_pid) || exit 1
  [[ -r /proc/$pid/syscall ]] || skip_case "cannot see which system call the program is in"
  pane_tty_flow off
  send_keys Enter
  wait_until "the program to block painting the day screen" blocked_in_write "$pid"
  send_keys Right
  wait_until "the Right to reach the terminal's input" pane_input_waiting
  pane_tty_flow on
  wait_for_day 69 1
  wait_for_stable_screen
  wait_for_day 69 1
  send_keys Right
  wait_for_day 70 2
  send_keys Escape
  finish_case 0
}

run_case alt_prefix_and_unknown_sequences
run_case utf8_key_press_is_one_key
run_case flow_control_keys_are_ignored
run_case key_typed_while_painting_is_dropped
run_case escape_after_invalid_byte
run_case nul_key_ends_a_report
run_case unreadable_character_ends_a_report
run_case keypad_codes
e2e_finish
