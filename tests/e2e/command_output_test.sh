#!/usr/bin/env bash
# What both programs print on the command line, as a shell and a terminal get it: output that
# cannot be written is an error (a full disk), a reader that has gone is none worth a word, and
# arguments from outside are echoed with their control bytes escaped.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup
e2e_need_data_tool

D=$TOLVENAR_DATA_BIN
P=$TOLVENAR_BIN

# Every command that prints, with standard output on a full device: the status is 1 and
# standard error holds exactly one line that says why.
full_output() {
  new_case full_output
  [[ -w /dev/full ]] || skip_case "there is no /dev/full"
  local dir=$CASE_DIR/reading
  "$D" init "$dir" >/dev/null || fail "init failed"
  local -a commands=(
    "$D --help" "$D --version" "$D show --help"
    "$D init $CASE_DIR/fresh" "$D init $dir --force"
    "$D status $dir" "$D check $dir" "$D mark $dir 9" "$D mark $dir 0"
    "$D show $dir --date 2026-03-10" "$D show $dir --date 2026-03-10 --colour" "$D today $dir"
    "$D dump $dir $CASE_DIR/dumped" "$D build $CASE_DIR/dumped $CASE_DIR/built"
    "$P --help" "$P --version"
  )
  local command status program
  local -a words
  for command in "${commands[@]}"; do
    read -r -a words <<<"$command"
    program=tolvenar-data
    [[ ${words[0]} == "$P" ]] && program=tolvenar
    "${words[@]}" >/dev/full 2>"$CASE_OUT/err"
    status=$?
    ((status == 1)) || fail "$command >/dev/full exited $status"
    [[ $(cat "$CASE_OUT/err") == "$program: write error: No space left on device" ]] ||
      fail "$command >/dev/full said: $(cat "$CASE_OUT/err")"
    # Fine again when the output has room (init and dump have written their files by now).
    [[ $command == *" init "* || $command == *" dump "* ]] && continue
    "${words[@]}" >/dev/null 2>"$CASE_OUT/err" || fail "$command failed: $(cat "$CASE_OUT/err")"
  done
  echo "${#commands[@]} commands: exit 1 and one line"
}

# Standard output is a pipe whose reader has gone: no message. With SIGPIPE at its default the
# write ends the program as it ends any command; with SIGPIPE ignored, the status is 1.
closed_pipe() {
  new_case closed_pipe
  local dir=$CASE_DIR/reading
  "$D" init "$dir" >/dev/null || fail "init failed"
  mkfifo "$CASE_OUT/fifo"
  # A pipe without a reader, made without a race: open both ends, then close the reading one.
  # shellcheck disable=SC2094
  exec 3<>"$CASE_OUT/fifo" 4>"$CASE_OUT/fifo" 3<&-
  local command status
  local -a words
  for command in "$D show $dir --date 2026-03-10" "$D --help" "$P --help"; do
    read -r -a words <<<"$command"
    "${words[@]}" >&4 2>"$CASE_OUT/err"
    status=$?
    ((status == 128 + 13)) || fail "$command into a closed pipe exited $status"
    [[ ! -s $CASE_OUT/err ]] || fail "$command into a closed pipe said: $(cat "$CASE_OUT/err")"
    (
      trap '' PIPE
      exec "${words[@]}" >&4 2>"$CASE_OUT/err"
    )
    status=$?
    ((status == 1)) || fail "$command into a closed pipe, SIGPIPE ignored, exited $status"
    [[ ! -s $CASE_OUT/err ]] ||
      fail "$command into a closed pipe, SIGPIPE ignored, said: $(cat "$CASE_OUT/err")"
  done
  exec 4>&-
  # The everyday case: a reader that takes one line.
  [[ $("$D" --help 2>"$CASE_OUT/err" | head -1) == "Usage: tolvenar-data "* ]] ||
    fail "--help | head -1 gave no usage line"
  [[ ! -s $CASE_OUT/err ]] || fail "--help | head -1 said: $(cat "$CASE_OUT/err")"
}

# expect_usage_error MESSAGE COMMAND...: status 2, nothing on standard output, and exactly
# MESSAGE on standard error.
expect_usage_error() {
  local expected=$1 status
  shift
  "$@" >"$CASE_OUT/out" 2>"$CASE_OUT/err"
  status=$?
  ((status == 2)) || fail "$(printf '%q ' "$@")exited $status"
  [[ $(cat "$CASE_OUT/err") == "$expected" ]] ||
    fail "$(printf '%q ' "$@")said: $(cat -v "$CASE_OUT/err")"
  [[ ! -s $CASE_OUT/out ]] || fail "$(printf '%q ' "$@")printed: $(cat -v "$CASE_OUT/out")"
}

# Control bytes in an argument reach standard error as escapes, never raw.
control_bytes_in_arguments() {
  new_case control_bytes_in_arguments
  expect_usage_error "tolvenar: unexpected argument '\\e[2J'
Try 'tolvenar --help'." "$P" $'\e[2J'
  expect_usage_error "tolvenar-data: unknown command '\\e]0;pwned\\x07'
Try 'tolvenar-data --help'." "$D" $'\e]0;pwned\a'
  expect_usage_error "tolvenar-data: --date takes a date from 1988-01-01 to 2099-12-31 as \
YYYY-MM-DD, not '\\e[2J'
Try 'tolvenar-data show --help'." "$D" show "$CASE_DIR" --date $'\e[2J'
}

run_case full_output
run_case closed_pipe
run_case control_bytes_in_arguments
e2e_finish
