#!/usr/bin/env bash
# The reports and every way out on the real terminal: missing data, hostile bytes in the data,
# signals, a rejected date, files that cannot be written, and the command line.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup

DATE=2026-12-21
TOP_EDGE="┌─────────╫─────────────────────────────────╫──────────┐"
SIDE="│                                                      │"
LEGEND="←→  previous/next              Ins  mark reading                      ESC  exit"

# Both data files absent: they are created empty, the report is shown in the start-up colours
# (red on black), and an arrow key, like any other, ends the program.  Then one line on stderr
# says where the sample data is and how to set up a reading folder.
missing_data_report() {
  new_case missing_data_report
  start_program $DATE
  wait_for_screen "1=Sorry, I can't seem to find one of the files which" \
    "2=I need to run this program. I must be able to find these" \
    "3=files:  'splift.pas', and 'readings'." \
    "4=These files must be in the same directory as tolvenar.exe," \
    "5=and you must be in that directory when you start the program." \
    "6=" "7=Press any key to end." "8=" \
    "1:1-52@4/0" "2:1-56@4/0" "3:1-37@4/0" "4:1-59@4/0" "5:1-61@4/0" "7:1-21@4/0"
  send_keys Left
  take_no_data_hint
  finish_case 1
  # shellcheck disable=SC2012  # the names are the program's own
  [[ $(cd "$CASE_DIR" && ls -A | tr '\n' ' ') == "readings splift.pas " ]] ||
    fail "files left: $(ls -A "$CASE_DIR")"
  [[ ! -s $CASE_DIR/splift.pas && ! -s $CASE_DIR/readings ]] || fail "the created files are not empty"
}

# Terminal commands inside the data are drawn as glyphs (BEL only rings, as the console's
# control codes do): no title change, no clipboard (the server accepts clipboard writes
# here), no cleared or recoloured screen.
escape_bytes_in_data() {
  new_case escape_bytes_in_data
  make_data "$CASE_DIR"
  local hostile=$'\e]0;pwned\a\e[2J\e]52;c;cHduZWQ=\a\x9b31m'
  # Byte counts, not characters: 0x9b alone is no UTF-8.
  local record
  record=$(LC_ALL=C printf '%-160s%-40s' "$hostile end" $'\e]2;pwned\a\e[5mHeading')
  put_record "$CASE_DIR/splift.pas" 355 200 "$record"
  put_record "$CASE_DIR/readings" 1 20 "$(LC_ALL=C printf '%-20s' $'\e[8mGen 1\x9b')"
  PANE_BEFORE="printf '\\033]2;untouched\\033\\\\'" start_program $DATE
  wait_for_screen "1=" "2=" "3:13:$TOP_EDGE█" \
    "5:13:│  Monday                           December 21, 2026  │█" \
    "10:16:←]2;pwned←[5mHeading " \
    "12:13:│  ←]0;pwned←[2J←]52;c;cHduZWQ=¢31m end                │█" \
    "13:13:$SIDE█" "17:26: BIBLE READING:  ←[8mGen 1¢ " \
    "18:13:└" "24=$LEGEND" \
    "12:16-51@15/1" "17:27-52@15/1" "24:1-2@15/2"
  local title buffers
  title=$(pane_field pane_title)
  buffers=$(tmux_case list-buffers)
  [[ $title == untouched ]] || fail "the pane title became '$title'"
  [[ -z $buffers ]] || fail "a paste buffer was created: $buffers"
  send_keys Escape
  finish_case 0
}

# Ended by a signal to its own pid, the program still restores the terminal; the status is
# 128 plus the signal's number.
signals_restore_terminal() {
  local signal number
  for signal in TERM HUP INT; do
    number=$(kill -l "$signal")
    new_case "signal_$signal"
    make_data "$CASE_DIR"
    start_program $DATE
    wait_for_screen "5:16:Monday " "24=$LEGEND"
    local pid
    pid=$(program_pid) || exit 1
    kill -s "$signal" "$pid" || fail "could not signal $pid"
    finish_case $((128 + number))
    echo "SIG$signal: exit $((128 + number)), terminal restored"
  done
}

# A date the system rejects goes to the failure report with error 5; a key ends it.
rejected_date() {
  new_case rejected_date
  make_data "$CASE_DIR"
  start_program 1987-12-31
  wait_for_row 11 "mm/dd/yyyy for the year 2000 or later ?"
  send_keys -l "13/01/88"
  send_keys Enter
  wait_for_screen "1=Please notify the author of the following error:" \
    "2= 5  at line  0" "3=List the equipment that you are using." "4=" \
    "5=Press any key to end program." "1:1-48@4/0"
  send_keys x
  finish_case 1
}

# A marker that may not be written: error 75 at start-up, for a user the permissions bind.
read_only_marker() {
  new_case read_only_marker
  make_data "$CASE_DIR"
  printf ' 4  ' >"$CASE_DIR/marker"
  chmod 444 "$CASE_DIR/marker"
  other_user
  ((${#OTHER_USER[@]} == 0)) || chown -R 65534:65534 "$CASE_DIR"
  PANE_WRAP="${OTHER_USER[*]}" start_program $DATE
  wait_for_screen "1=Please notify the author of the following error:" "2= 75  at line  0" \
    "5=Press any key to end program."
  send_keys Escape
  finish_case 1
  [[ $(hex_of "$CASE_DIR/marker") == "20 34 20 20" ]] || fail "the marker was changed"
}

# A marker that is a symbolic link is read, but marking is refused as access denied (75) and
# the file it points at keeps every byte.
linked_marker() {
  new_case linked_marker
  make_data "$CASE_DIR"
  printf ' 4  and more' >"$CASE_OUT/elsewhere"
  ln -s "$CASE_OUT/elsewhere" "$CASE_DIR/marker"
  start_program $DATE
  wait_for_screen "7:36:DAY #355 " "17:27:BIBLE READING:  Reading 5 "
  send_keys IC
  wait_for_screen "1=Please notify the author of the following error:" "2= 75  at line  0" \
    "5=Press any key to end program."
  send_keys Escape
  finish_case 1
  [[ $(cat "$CASE_OUT/elsewhere") == " 4  and more" ]] || fail "the linked file was changed"
  [[ -L $CASE_DIR/marker ]] || fail "the link was replaced"
}

# On a read-only file system the day is still shown; marking gives the write-protect advice.
read_only_file_system() {
  new_case read_only_file_system
  make_data "$CASE_DIR"
  printf ' 4  ' >"$CASE_DIR/marker"
  need_read_only_mounts
  PANE_MOUNT_RO=1 start_program $DATE
  wait_for_screen "7:36:DAY #355 " "17:27:BIBLE READING:  Reading 5 "
  send_keys IC
  wait_for_screen "9=" "10=DO NOT WRITE-PROTECT YOUR TOLVENAR DISK.  Please remove" \
    "11=the tab and run the program again." "12=" "13=Press any key to end program." "14="
  send_keys Right
  finish_case 1
  [[ $(hex_of "$CASE_DIR/marker") == "20 34 20 20" ]] || fail "the marker was changed"
}

# Both kinds of read-only medium: a bind mount and a file system mounted read-only.
read_only_media() {
  need_read_only_mounts
  MEDIA=(bind fs)
}

# Start-up that must create or remove a file on a write-protected medium gives the
# write-protect advice: the marker absent (it is created to be read), an empty marker (it is
# removed), a data file absent (it is created).
read_only_medium_startup() {
  read_only_media
  local medium situation
  for medium in "${MEDIA[@]}"; do
    for situation in no_marker empty_marker no_readings; do
      new_case "read_only_${medium}_$situation"
      make_data "$CASE_DIR"
      case $situation in
        empty_marker) : >"$CASE_DIR/marker" ;;
        no_readings) printf ' 4  ' >"$CASE_DIR/marker" && rm "$CASE_DIR/readings" ;;
      esac
      PANE_MOUNT_RO=$medium start_program $DATE
      wait_for_screen "9=" "10=DO NOT WRITE-PROTECT YOUR TOLVENAR DISK.  Please remove" \
        "11=the tab and run the program again." "12=" "13=Press any key to end program."
      send_keys x
      finish_case 1
      echo "$medium, $situation: write-protect advice"
    done
  done
}

# A data file the user may not read gives access denied on a read-only medium too, as on a
# writable one: no write was tried, so it is not the write-protect advice.
unreadable_data_on_read_only_medium() {
  read_only_media
  local medium
  other_user
  for medium in "${MEDIA[@]}"; do
    new_case "unreadable_data_$medium"
    make_data "$CASE_DIR"
    printf ' 4  ' >"$CASE_DIR/marker"
    chmod 000 "$CASE_DIR/splift.pas"
    ((${#OTHER_USER[@]} == 0)) || chown -R 65534:65534 "$CASE_DIR"
    PANE_WRAP="${OTHER_USER[*]}" PANE_MOUNT_RO=$medium start_program $DATE
    wait_for_screen "1=Please notify the author of the following error:" "2= 75  at line  0" \
      "5=Press any key to end program."
    send_keys x
    finish_case 1
    echo "$medium: error 75"
  done
}

# Arguments are checked first; without a terminal the program says so and touches no file.
command_line() {
  new_case command_line
  local out status
  out=$("$TOLVENAR_BIN" --help 2>"$CASE_OUT/help.err")
  status=$?
  ((status == 0)) || fail "--help exited $status"
  [[ $out == Usage:* && ! -s $CASE_OUT/help.err ]] || fail "--help printed: $out"

  "$TOLVENAR_BIN" --bogus >"$CASE_OUT/bogus.out" 2>"$CASE_OUT/bogus.err"
  status=$?
  ((status == 2)) || fail "--bogus exited $status"
  [[ -s $CASE_OUT/bogus.err && ! -s $CASE_OUT/bogus.out ]] || fail "--bogus gave no message"

  # Output to the terminal, input from /dev/null.
  PANE_ARGS="</dev/null" start_program $DATE
  status=$(wait_for_exit)
  [[ $status != 0 ]] || fail "ran with input from /dev/null"
  local lines
  lines=$(wc -l <"$CASE_OUT/stderr.txt")
  ((lines == 1)) || fail "expected a one-line error, got: $(cat "$CASE_OUT/stderr.txt")"
  grep -q '^tolvenar: ' "$CASE_OUT/stderr.txt" || fail "error: $(cat "$CASE_OUT/stderr.txt")"
  [[ -z $(ls -A "$CASE_DIR") ]] || fail "files were created: $(ls -A "$CASE_DIR")"
}

run_case missing_data_report
run_case escape_bytes_in_data
run_case signals_restore_terminal
run_case rejected_date
run_case read_only_marker
run_case linked_marker
run_case read_only_file_system
run_case read_only_medium_startup
run_case unreadable_data_on_read_only_medium
run_case command_line
e2e_finish
