#!/usr/bin/env bash
# Signals: every signal whose default would end the process gives the terminal back first (line
# editing, echo and Enter's CR-to-NL translation on, the shell's screen back), wherever it comes:
# on the day screen, during the title, in the middle of file work, at the date prompt. An ending
# signal ends the run with 128 plus its number; a crash signal ends it by the signal itself, as it
# would have (the shell then says so, as for any command a signal killed).
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup

# 10 March 2026 is a Tuesday, day 69 of the year.
DATE=2026-03-10
ENDING="HUP INT QUIT TERM USR1 USR2 PIPE ALRM STKFLT XCPU XFSZ VTALRM PROF IO PWR RTMIN RTMAX"
CRASH="ABRT SEGV BUS FPE ILL TRAP SYS"
# The sanitizers' own crash handlers are off, as in a release build: the launch disposition of
# every crash signal is then the default.
ASAN="ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0"

is_crash() {
  [[ " $CRASH " == *" $1 "* ]]
}

# What the pane's shell writes to the program's standard error when the program is killed by
# signal NAME, as it does for any command.
killed_message() {
  sh -c 'env sh -c "kill -$0 \$\$" 2>"$1"; true' "$1" "$CASE_OUT/killed.txt"
  cat "$CASE_OUT/killed.txt"
}

# The end after signal NAME: its exit status, nothing on stderr but what the shell says of a
# command killed by a crash signal, and the terminal given back as it was.
ended_by() {
  local name=$1 status errors settings
  status=$(wait_for_exit)
  errors=$(cat "$CASE_OUT/stderr.txt")
  [[ $status == $((128 + $(kill -l "$name"))) ]] || fail "SIG$name: exit status $status"
  if is_crash "$name"; then
    [[ $errors == "$(killed_message "$name")" ]] || fail "SIG$name: stderr: $errors"
  else
    [[ -z $errors ]] || fail "SIG$name: stderr: $errors"
  fi
  settings=$(tr ' ;' '\n' <"$CASE_OUT/stty.txt")
  local flag
  for flag in icanon echo icrnl; do
    grep -qx "$flag" <<<"$settings" || fail "SIG$name: $flag is off after the end: $(cat "$CASE_OUT/stty.txt")"
  done
  [[ $(pane_field alternate_on) == 0 ]] || fail "SIG$name: the alternate screen is still on"
}

# Each ending and each crash signal on the day screen, which waits for a key.
on_the_day_screen() {
  local name pid
  for name in $ENDING $CRASH; do
    new_case "day_screen_$name"
    make_data "$CASE_DIR"
    start_program $DATE "$ASAN"
    wait_for_screen "7:36:DAY #69 " "17~Reading 1 "
    pid=$(program_pid) || exit 1
    kill -s "$name" "$pid" || fail "could not send SIG$name to $pid"
    ended_by "$name"
  done
}

# During the title's pause, before the screen is taken: the program is stopped while it pauses
# (seen by its system call, with the shell's screen still showing), sent the signal and resumed.
# The title lines stay on the shell's screen, as the day screen never came. A machine too busy
# to stop it within the pause gets a few more tries.
during_the_title() {
  local name pid tries
  for name in TERM USR2 ABRT; do
    new_case "title_$name"
    make_data "$CASE_DIR"
    for ((tries = 1; ; tries++)); do
      start_program $DATE "$ASAN"
      wait_for_screen "2=TOLVENAR  Version 1.2 R"
      pid=$(program_pid) || exit 1
      kill -STOP "$pid" || fail "could not stop $pid"
      in_system_call "$pid" 271 && [[ $(pane_field alternate_on) == 0 ]] && break
      kill -CONT "$pid"
      ((tries < 5)) || skip_case "the title's pause was always over before the program stopped"
    done
    if ! kill -s "$name" "$pid" || ! kill -CONT "$pid"; then
      fail "could not signal $pid"
    fi
    ended_by "$name"
    tmux_case capture-pane -p -t "=$CASE:" | grep -qx "TOLVENAR  Version 1.2 R" ||
      fail "SIG$name: the title is gone from the shell's screen"
  done
}

# Inside the file work: the open of "readings" is held in the kernel, as on a hung file server,
# and the signal still ends the run at once.
during_file_work() {
  local name pid
  for name in TERM ALRM SEGV; do
    new_case "file_work_$name"
    make_data "$CASE_DIR"
    mkfifo "$CASE_OUT/fifo" || fail "no FIFO"
    PANE_PRELOAD=$TOLVENAR_HOLD_OPEN_LIB start_program $DATE "$ASAN" \
      TOLVENAR_HOLD_OPEN=readings TOLVENAR_HOLD_FIFO="$CASE_OUT/fifo"
    pid=$(program_pid) || exit 1
    wait_until "the program to be held opening readings" in_system_call "$pid" 257
    kill -s "$name" "$pid" || fail "could not send SIG$name to $pid"
    ended_by "$name"
  done
}

# At the date prompt, which a clock before 1980 brings up.
at_the_date_prompt() {
  local name pid
  for name in INT XFSZ FPE; do
    new_case "date_prompt_$name"
    make_data "$CASE_DIR"
    start_program 1987-12-31 "$ASAN"
    wait_for_row 11 "mm/dd/yyyy for the year 2000 or later ?"
    pid=$(program_pid) || exit 1
    kill -s "$name" "$pid" || fail "could not send SIG$name to $pid"
    ended_by "$name"
  done
}

run_case on_the_day_screen
run_case during_the_title
run_case during_file_work
run_case at_the_date_prompt
e2e_finish
