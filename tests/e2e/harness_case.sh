# shellcheck shell=bash
# The life of a case, sourced by harness.sh: the script's set-up and end, each case's folder and
# fixture data, the program started in a tmux pane and ended, and what a failing case shows.

e2e_die() {
  echo "FAIL: $*" >&2
  exit 1
}


e2e_setup() {
  # CI installs both; a missing one must show up as a failure, not a quiet skip.
  command -v tmux >/dev/null || e2e_die "tmux is not installed"
  command -v faketime >/dev/null || e2e_die "faketime is not installed"
  [[ -n ${TOLVENAR_BIN:-} && -x $TOLVENAR_BIN ]] || e2e_die "TOLVENAR_BIN is not an executable: ${TOLVENAR_BIN:-unset}"
  e2e_clock_library
  E2E_NAME=$(basename "$0" .sh)
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tolvenar-$E2E_NAME.$$.XXXXXX") || e2e_die "no temp dir"
  # The server's socket lives in the temp dir, so it goes away with it.
  E2E_SOCKET=$E2E_TMP/tmux.sock
  chmod 755 "$E2E_TMP"  # cases run as another user need to reach their directory
  trap e2e_cleanup EXIT
  e2e_namespaces
}

e2e_cleanup() {
  end_runs
  tmux -S "$E2E_SOCKET" kill-server >/dev/null 2>&1
  rm -rf "$E2E_TMP"
}

# Runs one case function in a subshell, so a failing case ends only itself. A failing case
# shows what its runs showed and wrote, so that a rare failure explains itself. CASE names the
# case until its new_case, so that a skip or a failure before it says whose it is.
run_case() {
  local name=$1
  echo "--- $name"
  CASE=$name
  if ("$@"); then
    echo "ok   $name"
    end_runs
  else
    echo "FAIL $name"
    E2E_FAILED_CASES+=("$name")
    show_runs pane >&2
    e2e_runs end_run
    show_runs files >&2
    end_runs
  fi
  tmux -S "$E2E_SOCKET" kill-session -t "=$name" >/dev/null 2>&1
  return 0
}

# Each start_program adds a line "CASE_OUT<tab>CASE<tab>PROGRAM" to this list until end_runs.
e2e_runs() {
  local out session program
  [[ -s $E2E_TMP/runs ]] || return 0
  while IFS=$'\t' read -r out session program; do
    "$@" "$out" "$session" "$program"
  done <"$E2E_TMP/runs"
}

# Whether PID is still a live process running PROGRAM (not a zombie, not a reused pid).
runs_program() {
  local pid=$1 program=$2
  [[ $pid =~ ^[0-9]+$ ]] && [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$program" ]]
}

# Waits up to MS milliseconds for PID to stop running PROGRAM; fails if it still does.
wait_gone() {
  local pid=$1 program=$2 deadline=$(($(now_ms) + $3))
  while runs_program "$pid" "$program"; do
    (($(now_ms) > deadline)) && return 1
    sleep 0.02
  done
}

# Ends a run still going: SIGTERM and a moment to end (the program gives the terminal back),
# SIGKILL only after that.
end_run() {
  local out=$1 session=$2 program=$3 pid
  pid=$(cat "$out/pid" 2>/dev/null)
  program=$(readlink -f "$program")
  if runs_program "$pid" "$program"; then
    kill -TERM "$pid" 2>/dev/null
    if ! wait_gone "$pid" "$program" 2000; then
      echo "[$session: the program did not end on SIGTERM; killed]" >&2
      kill -KILL "$pid" 2>/dev/null
      wait_gone "$pid" "$program" 1000
    fi
  fi
  tmux_case kill-session -t "=$session" >/dev/null 2>&1
}

end_runs() {
  e2e_runs end_run
  rm -f "$E2E_TMP/runs"
}

# What a run left: its pane (with what scrolled off), or its stderr, status and run script.
show_run() {
  local what=$1 out=$2 session=$3
  if [[ $what == pane ]]; then
    echo "=== $session: pane"
    tmux_case capture-pane -p -S -100 -t "=$session:" 2>&1 | sed 's/[[:space:]]*$//' | cat -s
  else
    echo "=== $session: exit status $(cat "$out/status.txt" 2>/dev/null || echo none)"
    [[ -s $out/stderr.txt ]] && { echo "--- stderr:"; head -60 "$out/stderr.txt"; }
    [[ -s $out/run.sh ]] && { echo "--- run.sh:"; cat "$out/run.sh"; }
  fi
}

show_runs() {
  e2e_runs show_run "$1"
}

e2e_finish() {
  if ((${#E2E_FAILED_CASES[@]} > 0)); then
    echo "${#E2E_FAILED_CASES[@]} case(s) failed: ${E2E_FAILED_CASES[*]}"
    exit 1
  fi
  echo "all cases passed"
}

fail() {
  echo "FAIL [$CASE]: $*" >&2
  exit 1
}

skip_case() {
  echo "SKIP [$CASE]: $*"
  exit 0
}


# ---- Cases and fixtures -------------------------------------------------------------------

# Sets CASE, CASE_DIR (the program's working directory) and CASE_OUT (what the pane records:
# stderr, the program's pid, stty settings after the exit), outside CASE_DIR so that the
# program's own files there can be checked exactly.
new_case() {
  CASE=$1
  CASE_DIR=$E2E_TMP/$CASE
  CASE_OUT=$E2E_TMP/$CASE.out
  rm -rf "$CASE_DIR" "$CASE_OUT"
  mkdir -p "$CASE_DIR" "$CASE_OUT"
  chmod 777 "$CASE_OUT"
}

# A fixture data set whose texts name their day, so each screen shows which records it read.
# Day N: heading "Heading of day N", text lines "First line of day N" / "Second line of day N"
# / "Third line of day N" / "End N" (each of the first three padded to exactly 50 characters,
# so the splitting is known); plan day N: "Reading N".
make_data() {
  local dir=$1 days=${2:-366} plans=${3:-366} n
  for ((n = 1; n <= days; n++)); do
    printf '%-49s %-49s %-49s %-10s%-40s' "First line of day $n" "Second line of day $n" \
      "Third line of day $n" "End $n" "Heading of day $n"
  done >"$dir/splift.pas"
  for ((n = 1; n <= plans; n++)); do
    printf '%-20s' "Reading $n"
  done >"$dir/readings"
}

# Replaces record N of a record file with the given bytes (already padded to its length).
put_record() {
  local file=$1 n=$2 length=$3 bytes=$4
  printf '%s' "$bytes" | dd of="$file" bs="$length" seek=$((n - 1)) conv=notrunc status=none
}

# The bytes of a file as hex pairs, for exact comparisons of small files.
hex_of() {
  od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

# Whether FILE holds exactly the bytes HEX (as hex_of prints them) now: for wait_until.
hex_is() {
  [[ $(hex_of "$1" 2>/dev/null) == "$2" ]]
}

# ---- Starting the program -----------------------------------------------------------------

# start_program DATE [NAME=VALUE ...]
#   Starts tolvenar in CASE_DIR with the clock at DATE 10:00:00 UTC.  Settings:
#   PANE_BEFORE   shell text run in the pane first (e.g. a line of earlier output)
#   PANE_WRAP     command words put in front of the program (e.g. to change the user)
#   PANE_ARGS     shell words after the program (arguments, redirections)
#   PANE_TERM     TERM for the program (default tmux-256color)
#   PANE_MOUNT_RO set: run in a private mount namespace with CASE_DIR bound read-only; "fs":
#                 with a copy of CASE_DIR on a small file system of its own, mounted read-only
#   PANE_FULL_FS  set: run in a private mount namespace with a copy of CASE_DIR on a small file
#                 system of its own that has room for no further file
#   PANE_SIZE     the window as COLUMNSxROWS (default 80x25)
#   PANE_PRELOAD  one more library preloaded into the program
# The program runs as the pane script's own child (libfaketime is preloaded into it), so the
# status the pane records is the program's own, an end by a signal included.
start_program() {
  local date=$1
  shift
  local vars=("$@") script=$CASE_OUT/run.sh quoted_vars="" v PANE_SIZE=${PANE_SIZE:-80x25}
  end_runs
  rm -f "$CASE_OUT"/{status.txt,stty.txt,stderr.txt,pid}
  tmux_case kill-session -t "=$CASE" >/dev/null 2>&1
  printf '%s\t%s\t%s\n' "$CASE_OUT" "$CASE" "$TOLVENAR_BIN" >>"$E2E_TMP/runs"
  for v in "${vars[@]}"; do
    quoted_vars+=" $(printf '%q' "$v")"
  done
  # ASan must otherwise come first among preloaded libraries, and libfaketime is preloaded too.
  local asan="ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=0"
  local program
  program=""
  [[ -n ${PANE_MOUNT_RO:-}${PANE_FULL_FS:-} ]] && program+="${E2E_AS_USER[*]} "
  program+="env LANG=C.UTF-8 TZ=UTC TERM=${PANE_TERM:-tmux-256color} $asan$quoted_vars"
  # The shell that writes the pid then becomes the program, so the pid is the program's own.
  program+=" ${PANE_WRAP:-} sh -c $(printf '%q' "$E2E_CLOCK_SCRIPT") clock"
  program+=" $(printf '%q' "$CASE_OUT/pid")"
  program+=" $(printf '%q' "${PANE_PRELOAD:+$PANE_PRELOAD:}$E2E_FAKETIME_LIBRARY")"
  program+=" $(printf '%q' "$date 10:00:00") $(printf '%q' "$TOLVENAR_BIN") ${PANE_ARGS:-}"
  {
    if [[ ${PANE_MOUNT_RO:-} == fs ]]; then
      # A file system refuses writes before it checks permissions, a bind mount after. The
      # remount names its source, or mount would repeat the uid= it reads back, which a user
      # namespace cannot map.
      local d c
      d=$(printf '%q' "$CASE_DIR") c=$(printf '%q' "$CASE_OUT/medium")
      echo "rm -rf $c && cp -a $d $c && mount -t tmpfs -o size=4m,mode=0755 tolvenar-e2e $d &&" \
        "cp -a $c/. $d/ && mount -o remount,ro tolvenar-e2e $d || exit 98"
    elif [[ -n ${PANE_FULL_FS:-} ]]; then
      # Every inode taken: the folder's own and one for each entry copied onto it.
      local d c
      d=$(printf '%q' "$CASE_DIR") c=$(printf '%q' "$CASE_OUT/medium")
      echo "rm -rf $c && cp -a $d $c && n=\$((\$(ls -A $c | wc -l) + 1)) &&" \
        "mount -t tmpfs -o size=4m,mode=0755,nr_inodes=\$n tolvenar-e2e $d && cp -a $c/. $d/ || exit 98"
    elif [[ -n ${PANE_MOUNT_RO:-} ]]; then
      # Bound over itself, read-only; the cd below then enters the read-only view.
      local d
      d=$(printf '%q' "$CASE_DIR")
      echo "mount --bind $d $d && mount -o remount,bind,ro $d $d || exit 98"
    fi
    echo "cd $(printf '%q' "$CASE_DIR") || exit 99"
    echo "${PANE_BEFORE:-}"
    echo "$program 2>$(printf '%q' "$CASE_OUT/stderr.txt")"
    # The terminal settings the program left behind, read in the same terminal.
    echo "status=\$?"
    echo "stty -a >$(printf '%q' "$CASE_OUT/stty.txt") 2>&1"
    echo "echo \$status >$(printf '%q' "$CASE_OUT/status.txt")"
    printf '%s\n' "printf '\\n[tolvenar exited %s]\\n' \$status"
    echo "exit \$status"
  } >"$script"
  local command
  command="sh $(printf '%q' "$script")"
  if [[ -n ${PANE_MOUNT_RO:-} || -n ${PANE_FULL_FS:-} ]]; then
    command="${E2E_MOUNT_NS[*]} $command"
  fi
  tmux -f /dev/null -S "$E2E_SOCKET" start-server \; \
    set -g default-terminal tmux-256color \; set -g default-shell /bin/sh \; \
    set -g status off \; set -s escape-time 0 \; set -g remain-on-exit on \; \
    set -s set-clipboard on \; \
    new-session -d -s "$CASE" -x "${PANE_SIZE%x*}" -y "${PANE_SIZE#*x}" -c "$CASE_DIR" "$command" ||
    fail "tmux could not start the pane"
}

# tool_in_pane [NAME=VALUE...] -- ARGS...: the data tool in the case's pane, standard output a
# terminal of 80x25, in CASE_DIR, its clock at 10:00 on the script's DATE, without the reader's
# pager or Bible settings; its exit status goes to CASE_OUT/pane-status when it ends, which
# pane_ended waits for.
tool_in_pane() {
  local vars=() script=$CASE_OUT/pane.sh
  while [[ $1 != -- ]]; do
    vars+=("$1")
    shift
  done
  shift
  rm -f "$CASE_OUT/pane-status"
  {
    echo "cd $(printf '%q' "$CASE_DIR") || exit 99"
    printf 'env -u LESS -u PAGER -u TOLVENAR_BIBLE LC_ALL=C.UTF-8 TZ=UTC ASAN_OPTIONS=verify_asan_link_order=0'
    local CLOCK
    # shellcheck disable=SC2153 # DATE is the calling script's, as for tool
    e2e_clock "$DATE 10:00:00"
    printf ' %q' "${vars[@]}" "${CLOCK[@]}" "$TOLVENAR_DATA_BIN" "$@"
    printf ' 2>%q\n' "$CASE_OUT/pane-stderr"
    echo "echo \$? >$(printf '%q' "$CASE_OUT/pane-status")"
  } >"$script"
  tmux_case kill-session -t "=$CASE" >/dev/null 2>&1
  tmux -f /dev/null -S "$E2E_SOCKET" start-server \; \
    set -g default-terminal tmux-256color \; set -g default-shell /bin/sh \; \
    set -g status off \; set -s escape-time 0 \; set -g remain-on-exit on \; \
    set -g history-limit 5000 \; \
    new-session -d -s "$CASE" -x 80 -y 25 "sh $(printf '%q' "$script")" ||
    fail "tmux could not start the pane"
}

pane_ended() {
  wait_until "the tool to end in the pane" test -s "$CASE_OUT/pane-status"
  wait_until "the pane to be dead" pane_field_is pane_dead 1
}

# pane_history [CAPTURE-PANE FLAGS]: everything the pane showed, its history included, without
# trailing blanks and without the line tmux adds when the pane's command has ended.
pane_history() {
  tmux_case capture-pane -p -J "$@" -S - -E - -t "=$CASE:" | sed 's/[[:space:]]*$//' |
    sed '/^Pane is dead (/d' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

tmux_case() {
  tmux -S "$E2E_SOCKET" "$@"
}

pane_field() {
  tmux_case display -p -t "=$CASE:" "#{$1}"
}

# Whether the pane's FIELD (a tmux format name) is VALUE now: for wait_until.
pane_field_is() {
  [[ $(pane_field "$1") == "$2" ]]
}

send_keys() {
  tmux_case send-keys -t "=$CASE:" "$@" || fail "send-keys $* failed"
}

program_pid() {
  wait_until "the program's pid" test -s "$CASE_OUT/pid"
  cat "$CASE_OUT/pid"
}

# in_system_call PID NR: the process sits in system call NR now (/proc/PID/syscall; 257 openat,
# 271 ppoll): for wait_until.
in_system_call() {
  local nr rest
  read -r nr rest <"/proc/$1/syscall" 2>/dev/null && [[ $nr == "$2" ]]
}

# ---- Ending -------------------------------------------------------------------------------

# tmux can leave the pane's shell unreaped (pane_dead set, no pane_dead_status), so the pane
# script records the status itself and then prints a line; once that line shows, tmux has
# also taken in everything the program wrote before it.
program_has_ended() {
  [[ -s $CASE_OUT/status.txt ]] &&
    tmux_case capture-pane -p -t "=$CASE:" | grep -q '^\[tolvenar exited [0-9]*\]$'
}

# Prints the program's exit status.
wait_for_exit() {
  wait_until "the program to end" program_has_ended
  cat "$CASE_OUT/status.txt"
}

# After the missing-data report the program says on stderr where the sample data is and how to
# set up a reading folder: checks that line and takes it away, for finish_case to check the rest.
take_no_data_hint() {
  wait_for_exit >/dev/null
  local hint
  hint=$(cat "$CASE_OUT/stderr.txt")
  [[ $hint =~ ^"tolvenar: no data here; the sample data is in "/.+/share/tolvenar"; set up a reading folder with: tolvenar-data init DIR"$ ]] ||
    fail "stderr after the report: $hint"
  : >"$CASE_OUT/stderr.txt"
}

# Every case ends here: the exit status, nothing on stderr (a sanitizer report included), and
# the terminal given back as it was: canonical input with echo, off the alternate screen.
finish_case() {
  local want=$1 status
  status=$(wait_for_exit)
  local errors
  errors=$(cat "$CASE_OUT/stderr.txt" 2>/dev/null)
  if [[ -n $errors ]]; then
    if grep -q 'Sanitizer\|runtime error' <<<"$errors"; then
      echo "sanitizer report:" >&2
    fi
    printf '%s\n' "$errors" | head -40 >&2
    fail "stderr is not empty"
  fi
  [[ $status == "$want" ]] || fail "exit status $status, expected $want"
  [[ -s $CASE_OUT/stty.txt ]] || fail "no stty output after the program ended"
  local settings
  settings=$(tr ' ;' '\n' <"$CASE_OUT/stty.txt")
  grep -qx icanon <<<"$settings" || fail "icanon is off after exit: $(cat "$CASE_OUT/stty.txt")"
  grep -qx echo <<<"$settings" || fail "echo is off after exit: $(cat "$CASE_OUT/stty.txt")"
  [[ $(pane_field alternate_on) == 0 ]] || fail "the alternate screen is still on after exit"
}
