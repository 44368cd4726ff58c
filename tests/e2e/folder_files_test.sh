#!/usr/bin/env bash
# An unlucky reading folder on the real terminal: FIFOs, sockets, devices, folders and links
# under the program's file names, a marker with a second name, and a file system with no room
# for another file.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup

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

run_case not_regular_files
run_case linked_empty_marker_stays
run_case hard_linked_marker
run_case no_room_for_a_file
e2e_finish
