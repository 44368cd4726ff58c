#!/usr/bin/env bash
# An unlucky reading folder on the real terminal: FIFOs, sockets, devices, folders and links
# under the program's file names, a marker with a second name, a file system with no room for
# another file; and what the data tool predicts of such folders, held against the program.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup
e2e_need_data_tool

DATE=2026-12-21
LEGEND="←→  previous/next              Ins  mark reading                      ESC  exit"

# Every entry of the case folder with its kind, size and link target, to show nothing changed.
listing() {
  (cd "$CASE_DIR" && find . -mindepth 1 -printf '%P %y %s %l\n' | sort)
}

# make_kind KIND PATH: puts something that is not a regular file at PATH.
make_kind() {
  local kind=$1 path=$2
  case $kind in
    fifo) mkfifo "$path" ;;
    fifo_link) mkfifo "$CASE_OUT/fifo" && ln -s "$CASE_OUT/fifo" "$path" ;;
    socket) python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$path" ;;
    device)
      if (($(id -u) == 0)); then
        mknod "$path" c 1 5 # the zero device
      else
        ln -s /dev/zero "$path"
      fi
      ;;
    folder) mkdir "$path" ;;
  esac
}

# The error report with code 75 at once, never a wait: under each of the three names a FIFO
# (named directly or through a link), a socket, a device and a folder. Nothing under the name
# is removed or replaced.
not_regular_files() {
  local name kind before
  for name in splift.pas readings marker; do
    for kind in fifo_link fifo socket device folder; do
      new_case "${kind}_as_${name//./_}"
      make_data "$CASE_DIR"
      printf ' 4  ' >"$CASE_DIR/marker"
      rm -f "$CASE_DIR/$name"
      make_kind "$kind" "$CASE_DIR/$name"
      before=$(listing)
      start_program $DATE
      wait_for_screen "1=Please notify the author of the following error:" "2= 75  at line  0" \
        "5=Press any key to end program."
      send_keys Escape
      finish_case 1
      [[ $(listing) == "$before" ]] || fail "the folder changed: $(listing)"
      echo "$kind as $name: error 75"
    done
  done
}

# A marker that is a symbolic link to an empty file is read (plan day 1) and stays, as does the
# file it leads to; start-up removes only a plain empty file.
linked_empty_marker_stays() {
  new_case linked_empty_marker_stays
  make_data "$CASE_DIR"
  : >"$CASE_OUT/empty"
  ln -s "$CASE_OUT/empty" "$CASE_DIR/marker"
  start_program $DATE
  wait_for_screen "7:36:DAY #355 " "17:27:BIBLE READING:  Reading 1 " "24=$LEGEND"
  send_keys Escape
  finish_case 0
  [[ -L $CASE_DIR/marker && -f $CASE_OUT/empty ]] || fail "the link or its file was removed"
}

# A marker that is a second name of another file: read, but Ins is refused with 75 and the
# other file keeps every byte.
hard_linked_marker() {
  new_case hard_linked_marker
  make_data "$CASE_DIR"
  printf 'IMPORTANT DATA' >"$CASE_DIR/victim.txt"
  ln "$CASE_DIR/victim.txt" "$CASE_DIR/marker"
  start_program $DATE
  wait_for_screen "7:36:DAY #355 " "24=$LEGEND"
  send_keys IC
  wait_for_screen "1=Please notify the author of the following error:" "2= 75  at line  0" \
    "5=Press any key to end program."
  send_keys Escape
  finish_case 1
  [[ $(cat "$CASE_DIR/victim.txt") == "IMPORTANT DATA" ]] ||
    fail "the other name now holds: $(cat "$CASE_DIR/victim.txt")"
}

# A mark made by the tool while start-up is about to remove the empty marker it made to read is
# kept: the program removes that file only while no write of the tool is at work in the folder,
# and the tool's write waits for the removal. The program is held just before the removal, past
# its check that the file is still its own and empty, while the tool marks.
mark_while_start_up_removes_the_marker() {
  new_case mark_while_start_up_removes_the_marker
  make_data "$CASE_DIR"
  mkfifo "$CASE_OUT/fifo" || fail "no FIFO"
  PANE_PRELOAD=$TOLVENAR_HOLD_OPEN_LIB start_program $DATE \
    TOLVENAR_HOLD_UNLINK=marker TOLVENAR_HOLD_FIFO="$CASE_OUT/fifo"
  local pid hold mark deadline
  pid=$(program_pid) || exit 1
  wait_until "start-up to be held removing the marker" in_system_call "$pid" 257
  exec {hold}>"$CASE_OUT/fifo"
  # The mark must not keep the FIFO open: the program goes on only once no writer is left.
  tool mark "$CASE_DIR" 50 >"$CASE_OUT/mark.txt" 2>&1 {hold}>&- &
  mark=$!
  # Time enough for the mark to be done when nothing holds it back, well within its wait.
  deadline=$(($(now_ms) + 1000))
  while kill -0 "$mark" 2>/dev/null && (($(now_ms) < deadline)); do
    sleep 0.02
  done
  exec {hold}>&-
  wait "$mark" || fail "the mark failed: $(cat "$CASE_OUT/mark.txt")"
  wait_for_screen "7:36:DAY #355 " "17:27:BIBLE READING:  Reading 1 " "24=$LEGEND"
  send_keys Escape
  finish_case 0
  [[ -f $CASE_DIR/marker && $(cat "$CASE_DIR/marker") == " 50 " ]] ||
    fail "the mark is gone: $(ls -A "$CASE_DIR")"
}

# A file system with no room for another file: the file that start-up has to create is refused
# as access denied (75), not as an unexpected failure, and nothing is left behind.
no_room_for_a_file() {
  # shellcheck disable=SC2016  # expanded by the inner shell
  "${E2E_MOUNT_NS[@]}" sh -c 'mount -t tmpfs -o size=1m,nr_inodes=2 tolvenar-e2e "$1"' sh "$E2E_TMP" \
    2>/dev/null ||
    skip_case "a small file system in a private mount namespace (${E2E_MOUNT_NS[*]}) is not permitted here"
  local missing
  for missing in marker readings; do
    new_case "no_room_for_$missing"
    make_data "$CASE_DIR"
    [[ $missing == readings ]] && printf ' 4  ' >"$CASE_DIR/marker"
    rm -f "$CASE_DIR/$missing"
    PANE_FULL_FS=1 start_program $DATE
    wait_for_screen "1=Please notify the author of the following error:" "2= 75  at line  0" \
      "5=Press any key to end program."
    send_keys Escape
    finish_case 1
    echo "no room for $missing: error 75"
  done
}


# What a status or check text predicts of the start: "error N", "write-protect advice",
# "missing data" or "plan day N" (the reading shown first).
predicted_start() {
  local text=$1
  if [[ $text =~ "tolvenar stops at start-up with error "([0-9]+) ]]; then
    echo "error ${BASH_REMATCH[1]}"
  elif [[ $text == *"write-protect advice at start-up"* ]]; then
    echo "write-protect advice"
  elif [[ $text == *"report missing data"* || $text == *"reports missing data"* ]]; then
    echo "missing data"
  elif [[ $text =~ "next reading: plan day "([0-9]+)" " || $text =~ "starts at plan day "([0-9]+) ]]; then
    echo "plan day ${BASH_REMATCH[1]}"
  else
    echo "no prediction"
  fi
}

# What the program shows first, in the same terms; sets STARTED.
started_as() {
  capture_text
  if [[ $(row_text 1) == "Please notify the author of the following error:" &&
    $(row_text 2) =~ ^" "([0-9]+)"  at line  0"$ ]]; then
    STARTED="error ${BASH_REMATCH[1]}"
  elif [[ $(row_text 10) == "DO NOT WRITE-PROTECT YOUR TOLVENAR DISK.  Please remove" ]]; then
    STARTED="write-protect advice"
  elif [[ $(row_text 1) == "Sorry, I can't seem to find one of the files which" ]]; then
    STARTED="missing data"
  elif [[ $(row_text 17) =~ "BIBLE READING:  Reading "([0-9]+)" " && $(row_text 24) == "$LEGEND" ]]; then
    STARTED="plan day ${BASH_REMATCH[1]}"
  else
    return 1
  fi
}

# The folders of the table: each function changes the files make_data made.
folder_plain() { :; }
folder_marker_other_spelling() { printf '  9 ' >MARKER; }
folder_marker_two_spellings() { printf ' 7  ' >Marker && printf ' 3  ' >MARKER; }
folder_data_other_spellings() { mv splift.pas SPLIFT.PAS && mv readings Readings && printf ' 4  ' >marker; }
folder_empty_marker() { : >marker; }
folder_linked_empty_marker() { : >"$CASE_OUT/empty" && ln -s "$CASE_OUT/empty" marker; }
folder_linked_marker() { printf ' 4  ' >"$CASE_OUT/kept" && ln -s "$CASE_OUT/kept" Marker; }
folder_hard_linked_marker() { printf ' 4  ' >kept && ln kept marker; }
folder_dangling_marker() { ln -s nowhere marker; }
folder_fifo_linked_marker() { mkfifo "$CASE_OUT/fifo" && ln -s "$CASE_OUT/fifo" marker; }
folder_folder_marker() { mkdir marker; }
folder_dangling_day_file() { rm splift.pas && ln -s nowhere splift.pas; }
folder_fifo_readings() { rm readings && mkfifo readings; }
folder_missing_readings() { rm readings; }
folder_short_plan() { head -c 60 readings >short && mv short readings && printf ' 3  ' >marker; }
# For another user: a read-only data file, one of another owner, a folder it may not write, and
# an empty marker it may not remove (start-up removes it).
folder_read_only_day_file() { chown -R 65534:65534 . && chmod 444 splift.pas; }
folder_others_day_file() { chown 65534:65534 . readings; }
folder_unwritable_folder() { chown 65534:65534 splift.pas readings; }
folder_empty_marker_in_unwritable_folder() { chown 65534:65534 splift.pas readings && : >marker && chown 65534:65534 marker; }
folder_others_empty_marker_in_sticky_folder() { chown 65534:65534 splift.pas readings && chmod 1777 . && : >marker && chmod 666 marker; }
# A folder the user may search but not list: the program cannot find a file in another letter
# case there, and creates the file under its own name (or may not).
folder_unlistable_folder() { chown 65534:65534 . readings && mv splift.pas SPLIFT.PAS && chmod 311 .; }
folder_unlistable_unwritable_folder() { chown 65534:65534 readings && mv splift.pas SPLIFT.PAS && chmod 711 .; }

# The tool's status and check, and a real start of the program in each folder of the rows
# given ("folder|what the start shows|a text status says"), predict and show the same: the
# error, the missing data or the plan day; an empty marker the tool says start-up removes is
# gone afterwards, one it says start-up leaves is still there; a marker the tool says tolvenar
# refuses to mark gets error 75 on Ins, and keeps its bytes. RUN_AS: the command words that run
# both as another user (OTHER_USER).
predictions_hold() {
  local row folder want says
  for row in "$@"; do
    IFS='|' read -r folder want says <<<"$row"
    new_case "predicts_$folder"
    make_data "$CASE_DIR"
    (cd "$CASE_DIR" && "folder_$folder") || fail "could not make the folder"
    local status check before
    if ((${#RUN_AS[@]} > 0)); then
      status=$("${RUN_AS[@]}" "$TOLVENAR_DATA_BIN" status "$CASE_DIR" 2>&1)
      check=$("${RUN_AS[@]}" "$TOLVENAR_DATA_BIN" check "$CASE_DIR" 2>&1)
    else
      status=$(tool status "$CASE_DIR" 2>&1)
      check=$(tool check "$CASE_DIR" 2>&1)
    fi
    [[ $(predicted_start "$status") == "$want" ]] ||
      fail "status predicts $(predicted_start "$status"), not $want: $status"
    [[ $(predicted_start "$check") == "$want" ]] ||
      fail "check predicts $(predicted_start "$check"), not $want: $check"
    [[ $status == *"${says//DIR/$CASE_DIR}"* ]] || fail "status does not say '$says': $status"
    before=$(listing)
    PANE_WRAP="${RUN_AS[*]}" start_program $DATE
    STARTED=""
    wait_until "a first screen" started_as
    [[ $STARTED == "$want" ]] || fail "the program shows $STARTED; the tool predicted $want"
    if [[ $status == *"refuses to mark a reading"* ]]; then
      send_keys IC
      wait_for_screen "1=Please notify the author of the following error:" "2= 75  at line  0"
    fi
    send_keys Escape
    if [[ $STARTED == "missing data" ]]; then
      take_no_data_hint
    fi
    local ending=1
    [[ $STARTED == "plan day"* && $status != *"refuses to mark"* ]] && ending=0
    finish_case $ending
    if [[ $status == *"marker is empty: tolvenar removes it at start-up"* ]]; then
      [[ ! -e $CASE_DIR/marker ]] || fail "the empty marker is still there"
    elif [[ $status == *"leaves it at start-up"* ]]; then
      [[ -L $CASE_DIR/marker ]] || fail "the marker start-up was to leave is gone"
    elif [[ $STARTED != "missing data" ]]; then
      [[ $(listing) == "$before" ]] || fail "the folder changed: $(listing)"
    fi
    echo "$folder: the tool predicts and the program shows $want"
  done
}

tool_predicts_the_program() {
  RUN_AS=()
  predictions_hold "plain|plan day 1|" \
    "marker_other_spelling|plan day 10|tolvenar reads DIR/MARKER" \
    "marker_two_spellings|plan day 4|passes over DIR/Marker" \
    "data_other_spellings|plan day 5|tolvenar reads DIR/Readings" \
    "empty_marker|plan day 1|marker is empty: tolvenar removes it" \
    "linked_empty_marker|plan day 1|leaves it at start-up" \
    "linked_marker|plan day 5|marker is a symbolic link: tolvenar reads it, but refuses to mark" \
    "hard_linked_marker|plan day 5|marker has another name as well" \
    "dangling_marker|error 75|is a symbolic link that leads to no file" \
    "fifo_linked_marker|error 75|is a symbolic link to a FIFO, not a regular file" \
    "folder_marker|error 75|is a folder, not a regular file" \
    "dangling_day_file|error 75|is a symbolic link that leads to no file" \
    "fifo_readings|error 75|is a FIFO, not a regular file" \
    "missing_readings|missing data|" \
    "short_plan|missing data|"
}

# Files the user may not open for writing, and a folder the user may not write, as a user whom
# the permissions bind: error 75 at start-up, as status and check say, with what to do.
tool_predicts_the_program_for_another_user() {
  (($(id -u) == 0)) || skip_case "needs root, to give the files of a folder another owner"
  other_user
  RUN_AS=("${OTHER_USER[@]}")
  predictions_hold "read_only_day_file|error 75|make it readable and writable: chmod u+rw" \
    "others_day_file|error 75|it belongs to root: have it made yours" \
    "unwritable_folder|error 75|you may not create files in" \
    "empty_marker_in_unwritable_folder|error 75|you may not remove it from" \
    "others_empty_marker_in_sticky_folder|error 75|you may not remove it from" \
    "unlistable_folder|missing data|which splift.pas does not hold" \
    "unlistable_unwritable_folder|error 75|you may not create files in"
}

# A reading folder of another user that the user may not enter, or whose parent the user may not
# search: each command says so in one line, with the folder's owner and mode, and changes
# nothing; today, for a login profile, ends well as it does for a folder not set up.
closed_folder_is_named_once() {
  (($(id -u) == 0)) || skip_case "needs root, to give a folder another owner"
  other_user
  new_case closed_folder_is_named_once
  local dir=$CASE_DIR/reading closed command said status want want_status args
  mkdir "$dir" || fail "could not make the folder"
  make_data "$dir"
  for closed in "$dir" "$CASE_DIR"; do
    chmod 755 "$CASE_DIR" "$dir" || fail "could not open the folders"
    chmod 700 "$closed" || fail "could not close $closed"
    if [[ $closed == "$dir" ]]; then
      want="tolvenar-data: you may not enter $dir: it belongs to root, mode 0700; use a reading folder of your own, or ask root to let you in"
    else
      want="tolvenar-data: you may not search $CASE_DIR: it belongs to root, mode 0700, so $dir cannot be reached; use a reading folder of your own, or ask root to let you in"
    fi
    for command in check status today show read mark; do
      args=("$command" "$dir")
      [[ $command == mark ]] && args+=(3)
      said=$("${OTHER_USER[@]}" "$TOLVENAR_DATA_BIN" "${args[@]}" 2>&1)
      status=$?
      [[ $said == "$want" ]] || fail "$command says, as another user: $said"
      [[ $command == today ]] && want_status=0 || want_status=1
      ((status == want_status)) || fail "$command ends with $status, not $want_status"
    done
    echo "closed $closed: each command says so in one line"
  done
  chmod 755 "$CASE_DIR" "$dir"
  [[ ! -e $dir/marker ]] || fail "a marker was written"
}

run_case not_regular_files
run_case linked_empty_marker_stays
run_case hard_linked_marker
run_case mark_while_start_up_removes_the_marker
run_case no_room_for_a_file
run_case tool_predicts_the_program
run_case tool_predicts_the_program_for_another_user
run_case closed_folder_is_named_once
e2e_finish
