# shellcheck shell=bash
# Helpers for the terminal tests: the real program in a detached 80x25 tmux pane, its date
# pinned with libfaketime, the screen read back as text and colours.  Sourced by *_test.sh.
#
# A script calls e2e_setup, defines cases as functions and runs each with run_case.  A case:
#
#   new_case NAME                     fresh empty directory CASE_DIR, cwd of the program
#   make_data "$CASE_DIR"             small generated splift.pas and readings
#   start_program 2026-12-21          tolvenar on that date; stderr and exit status kept
#   wait_for_screen '5:16:Monday' '22=' '24:1-2@15/2'
#   send_keys Right                   (tmux key names; send_keys -H 1b 5b 44 for raw bytes)
#   finish_case 0                     exit status, empty stderr, sane terminal afterwards
#
# Screen expectations, rows and columns from 1:
#   R=TEXT          row R is exactly TEXT (trailing blanks ignored); "R=" is a blank row
#   R~TEXT          row R contains TEXT somewhere
#   R:C:TEXT        row R holds TEXT from column C
#   R:C1-C2@FG/BG   every cell of columns C1..C2 of row R is PC colour FG on BG
#
# Colours are PC numbers: tmux reports curses colours, which differ from PC numbers by a
# swap of bits 0 and 2.  A blank shows no foreground, so on a blank only the background counts.  Bold on colours 0..7 counts as the bright half, as on 8-colour
# terminals; a terminal's default colours count as 7 on 0, the normal monochrome video.

set -u
set -o pipefail
export LC_ALL=C.UTF-8

E2E_TIMEOUT_MS=${E2E_TIMEOUT_MS:-8000}
E2E_FAILED_CASES=()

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
  # The private mount namespace of PANE_MOUNT_RO. Root makes one as it is. An ordinary user
  # makes one inside a user namespace of its own, where it counts as root over its own files;
  # the program then runs one user namespace further in, as the user again, so that the
  # permissions of its files bind it as they would anywhere else.
  if (($(id -u) == 0)); then
    E2E_MOUNT_NS=(unshare -m)
    E2E_AS_USER=()
  else
    E2E_MOUNT_NS=(unshare -r -m)
    E2E_AS_USER=(unshare -U "--map-user=$(id -u)" "--map-group=$(id -g)")
  fi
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

# The clock of every run is libfaketime, preloaded with FAKETIME="@DATE TIME" (the clock starts
# there and runs on) into the program alone, by a shell that loads nothing itself and then
# becomes the program. Not the faketime command: it keeps a semaphore and shared memory in
# /dev/shm under its own pid, refuses to start where a faketime killed earlier left them
# ("sem_open: File exists"), and only their owner can remove them, so another user's leftovers
# stopped an ordinary user's runs. Nor a preloaded process in front of a change of user: the
# objects it makes are out of the reach of the program that then runs as the other user.
#   sh -c "$E2E_CLOCK_SCRIPT" clock PIDFILE PRELOAD "DATE TIME" COMMAND...
# (PIDFILE, when not empty, receives the pid, which is COMMAND's.) The faketime command is asked
# once which library it preloads; a leftover stops it only for its own pid, so a failure is
# tried again.
# shellcheck disable=SC2016 # expanded by the sh that runs it
readonly E2E_CLOCK_SCRIPT='pidfile=$1 preload=$2 when=$3; shift 3; [ -z "$pidfile" ] || echo $$ >"$pidfile";'\
' LD_PRELOAD=$preload FAKETIME="@$when"; export LD_PRELOAD FAKETIME; exec "$@"'

e2e_clock_library() {
  E2E_FAKETIME_LIBRARY=""
  for _ in 1 2 3 4 5; do
    # shellcheck disable=SC2016 # expanded by the shell faketime starts
    E2E_FAKETIME_LIBRARY=$(faketime 2000-01-01 sh -c 'printf %s "$LD_PRELOAD"' 2>/dev/null) &&
      [[ -n $E2E_FAKETIME_LIBRARY ]] && break
  done
  [[ $(e2e_faketime "2000-01-02 03:04:05" env TZ=UTC date '+%F %T' 2>&1) == "2000-01-02 03:04:05" ]] ||
    e2e_die "libfaketime does not set the clock (preloading '$E2E_FAKETIME_LIBRARY')"
}

# e2e_clock "DATE TIME": sets CLOCK to the command words that run a command with its clock
# starting at DATE TIME; put a command that changes the user in front of them, not after.
e2e_clock() {
  CLOCK=(sh -c "$E2E_CLOCK_SCRIPT" clock "" "$E2E_FAKETIME_LIBRARY" "$1")
}

# e2e_faketime "DATE TIME" COMMAND...: COMMAND with its clock starting at DATE TIME.
e2e_faketime() {
  local CLOCK
  e2e_clock "$1"
  shift
  "${CLOCK[@]}" "$@"
}

# For the scripts that run the data tool as well: a missing one fails, as the program does.
e2e_need_data_tool() {
  [[ -n ${TOLVENAR_DATA_BIN:-} && -x $TOLVENAR_DATA_BIN ]] ||
    e2e_die "TOLVENAR_DATA_BIN is not an executable: ${TOLVENAR_DATA_BIN:-unset}"
}

# tool ARGS...: the data tool with its clock at 10:00 on the script's DATE.
tool() {
  # ASan must otherwise come first among preloaded libraries, and libfaketime preloads its own.
  # shellcheck disable=SC2153 # DATE is the calling script's
  ASAN_OPTIONS=verify_asan_link_order=0 TZ=UTC e2e_faketime "$DATE 10:00:00" "$TOLVENAR_DATA_BIN" "$@"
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

# For a case that needs a user whom the permissions of files bind: sets OTHER_USER to the
# command words that run a program as user 65534 when root runs the tests (root is not bound),
# and to nothing for an ordinary user. A build in a private folder (a clone under root's home)
# is out of that user's reach, so the case then runs copies of the program and the data tool.
# Skips the case where that cannot be. start_program puts these words in front of the clock
# (E2E_CLOCK_SCRIPT), so that user's program has the case's date too.
other_user() {
  try_other_user || skip_case "$OTHER_USER_MISSING, which this case needs as root"
}

# The same, returning 1 where it cannot be, with the reason in OTHER_USER_MISSING.
try_other_user() {
  local variable copy
  OTHER_USER=() OTHER_USER_MISSING=""
  (($(id -u) == 0)) || return 0
  OTHER_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  if ! "${OTHER_USER[@]}" true 2>/dev/null; then
    OTHER_USER_MISSING="cannot run as user 65534 with setpriv"
  fi
  for variable in TOLVENAR_BIN TOLVENAR_DATA_BIN; do
    [[ -z $OTHER_USER_MISSING && -n ${!variable:-} ]] || continue
    "${OTHER_USER[@]}" test -x "${!variable}" && continue
    copy=$E2E_TMP/bin/$(basename "${!variable}")
    if [[ ! -x $copy ]] &&
      ! { mkdir -p "$E2E_TMP/bin" && cp "${!variable}" "$copy" && chmod 755 "$E2E_TMP/bin" "$copy"; }; then
      fail "could not copy ${!variable} to $copy"
    fi
    "${OTHER_USER[@]}" test -x "$copy" ||
      OTHER_USER_MISSING="user 65534 can reach neither ${!variable} nor a copy in $E2E_TMP"
    printf -v "$variable" '%s' "$copy"
  done
  [[ -z $OTHER_USER_MISSING ]] && return 0
  OTHER_USER=()
  return 1
}

# Skips the case unless both kinds of read-only medium of PANE_MOUNT_RO can be made here: a
# directory bound read-only over itself, and a small file system mounted read-only.
need_read_only_mounts() {
  # shellcheck disable=SC2016  # expanded by the inner shell
  "${E2E_MOUNT_NS[@]}" sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" &&
    mount -t tmpfs -o size=1m tolvenar-e2e "$1" && mount -o remount,ro tolvenar-e2e "$1"' \
    sh "$E2E_TMP" 2>/dev/null ||
    skip_case "read-only mounts in a private mount namespace (${E2E_MOUNT_NS[*]}) are not permitted here"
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

# ---- Reading the screen -------------------------------------------------------------------

now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((t / 1000))
}

# Polls COMMAND every ~20 ms until it succeeds; fails after E2E_TIMEOUT_MS. COMMAND must read
# what it checks itself (pane_field_is, hex_is): an argument written as "$(...)" is read once,
# before the wait, and then never changes however long the wait goes on.
wait_until() {
  local what=$1
  shift
  local deadline=$(($(now_ms) + E2E_TIMEOUT_MS))
  until "$@"; do
    if (($(now_ms) > deadline)); then
      fail "timed out waiting for $what"
    fi
    sleep 0.02
  done
}

# Reads the pane into SCREEN_TEXT[1..25] (80 characters each) and SCREEN_FG/SCREEN_BG,
# indexed (row - 1) * 80 + column - 1, by following the SGR state through the capture.
capture_screen() {
  local raw
  raw=$(tmux_case capture-pane -p -e -N -t "=$CASE:") || fail "capture-pane failed"
  SCREEN_TEXT=()
  SCREEN_FG=()
  SCREEN_BG=()
  local fg=d bg=d bold=0 reverse=0 cell_fg=7 cell_bg=0 row=0 line rest text col params i c
  local esc=$'\e'
  local -a codes
  while IFS= read -r line || [[ -n $line ]]; do
    ((row++))
    ((row > 25)) && break
    rest=$line text="" col=0
    while [[ -n $rest ]]; do
      if [[ $rest =~ ^$esc\[([0-9\;:]*)m ]]; then
        params=${BASH_REMATCH[1]}
        rest=${rest:${#BASH_REMATCH[0]}}
        IFS=';:' read -r -a codes <<<"${params:-0}"
        ((${#codes[@]} == 0)) && codes=(0)
        i=0
        while ((i < ${#codes[@]})); do
          c=$((10#${codes[i]:-0}))
          case $c in
            0) fg=d bg=d bold=0 reverse=0 ;;
            1) bold=1 ;;
            22) bold=0 ;;
            7) reverse=1 ;;
            27) reverse=0 ;;
            3[0-7]) fg=$((c - 30)) ;;
            9[0-7]) fg=$((c - 90 + 8)) ;;
            39) fg=d ;;
            4[0-7]) bg=$((c - 40)) ;;
            10[0-7]) bg=$((c - 100 + 8)) ;;
            49) bg=d ;;
            38 | 48)
              if [[ ${codes[i + 1]:-} == 5 ]]; then
                if ((c == 38)); then fg=$((10#${codes[i + 2]:-0})); else bg=$((10#${codes[i + 2]:-0})); fi
                ((i += 2))
              elif [[ ${codes[i + 1]:-} == 2 ]]; then
                if ((c == 38)); then fg=rgb; else bg=rgb; fi
                ((i += 4))
              fi
              ;;
          esac
          ((i++))
        done
        pc_colour "$fg" 7 "$bold"
        cell_fg=$PC_COLOUR
        pc_colour "$bg" 0 0
        cell_bg=$PC_COLOUR
        if ((reverse)); then
          c=$cell_fg cell_fg=$cell_bg cell_bg=$c
        fi
      elif [[ $rest == "$esc"* ]]; then
        # Any other escape sequence carries no cell; drop it through its final byte.
        if [[ $rest =~ ^$esc\[[0-9\;:?]*[@-~] || $rest =~ ^$esc. ]]; then
          rest=${rest:${#BASH_REMATCH[0]}}
        else
          rest=${rest:1}
        fi
      elif [[ $rest == $'\x0e'* || $rest == $'\x0f'* ]]; then
        rest=${rest:1} # SO/SI around line-drawing letters
      else
        SCREEN_FG[(row - 1) * 80 + col]=$cell_fg
        SCREEN_BG[(row - 1) * 80 + col]=$cell_bg
        text+=${rest:0:1}
        rest=${rest:1}
        ((col++))
      fi
    done
    # Cells tmux leaves out at the end of a row are blank in the terminal's own colours.
    while ((col < 80)); do
      SCREEN_FG[(row - 1) * 80 + col]=7
      SCREEN_BG[(row - 1) * 80 + col]=0
      ((col++))
    done
    pad_80 "$text"
    SCREEN_TEXT[row]=$PADDED
  done <<<"$raw"
  blank_rows_after "$row"
}

# Rows below the last one tmux gave are blank.
blank_rows_after() {
  local row=$1
  pad_80 ""
  while ((row < 25)); do
    ((row++))
    SCREEN_TEXT[row]=$PADDED
  done
}

# Pads to 80 characters (printf would count bytes, and the glyphs take several).
# Sets PADDED.
pad_80() {
  local t=$1
  while ((${#t} < 80)); do
    t+="          "
  done
  PADDED=${t:0:80}
}

# Reads only the text of the pane into SCREEN_TEXT: much quicker, when nothing asks about colours.
capture_text() {
  local raw row=0 line
  raw=$(tmux_case capture-pane -p -N -t "=$CASE:") || fail "capture-pane failed"
  SCREEN_TEXT=()
  while IFS= read -r line || [[ -n $line ]]; do
    ((row++))
    ((row > 25)) && break
    line=${line//[$'\x0e\x0f']/}
    pad_80 "$line"
    SCREEN_TEXT[row]=$PADDED
  done <<<"$raw"
  blank_rows_after "$row"
}

# Sets PC_COLOUR to a curses colour as a PC number (bits 0 and 2 swapped); DEFAULT stands
# for the terminal's own colour, BOLD makes 0..7 bright.
pc_colour() {
  local c=$1 default=$2 bold=$3
  if [[ $c == d ]]; then
    PC_COLOUR=$default
  elif [[ $c == rgb ]] || ((c > 15)); then
    PC_COLOUR=x$c
  else
    PC_COLOUR=$(((c & 10) | ((c & 1) << 2) | ((c & 4) >> 2)))
    ((bold && PC_COLOUR < 8)) && ((PC_COLOUR += 8))
  fi
  return 0
}

row_text() {
  local t=${SCREEN_TEXT[$1]}
  echo "${t%"${t##*[! ]}"}"
}

# Colour runs of a row from the last capture: "1-12 7/0, 13-68 12/1, ...".
row_colours() {
  local r=$1 c start=1 prev="" cur out=""
  for ((c = 1; c <= 81; c++)); do
    if ((c <= 80)); then
      cur="${SCREEN_FG[(r - 1) * 80 + c - 1]:-?}/${SCREEN_BG[(r - 1) * 80 + c - 1]:-?}"
    else
      cur=end
    fi
    if [[ $cur != "$prev" ]]; then
      [[ -n $prev ]] && out+="$start-$((c - 1)) $prev, "
      start=$c prev=$cur
    fi
  done
  echo "${out%, }"
}

# Prints the live pane as rows with a right-edge "|" and, for rows with colour, their runs.
# Also the way to write a new case: call it where the expected screen should be.
snapshot() {
  capture_screen
  local r
  echo "     ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8"
  for ((r = 1; r <= 25; r++)); do
    printf '%3d  %s|\n' "$r" "${SCREEN_TEXT[r]}"
  done
  for ((r = 1; r <= 25; r++)); do
    local runs
    runs=$(row_colours "$r")
    [[ $runs == "1-80 7/0" ]] || printf 'colours %2d: %s\n' "$r" "$runs"
  done
}

# Checks one expectation against the last capture; prints what differs.
want_mismatch() {
  local want=$1 r c text
  if [[ $want =~ ^([0-9]+)=(.*)$ ]]; then
    r=${BASH_REMATCH[1]} text=${BASH_REMATCH[2]}
    local have
    have=$(row_text "$r")
    [[ $have == "$text" ]] && return 0
    printf 'row %d\n  want |%s|\n  have |%s|\n' "$r" "$text" "$have"
    return 1
  elif [[ $want =~ ^([0-9]+)~(.*)$ ]]; then
    r=${BASH_REMATCH[1]} text=${BASH_REMATCH[2]}
    [[ ${SCREEN_TEXT[r]} == *"$text"* ]] && return 0
    printf 'row %d\n  want some |%s|\n  have      |%s|\n' "$r" "$text" "$(row_text "$r")"
    return 1
  elif [[ $want =~ ^([0-9]+):([0-9]+)-([0-9]+)@([0-9]+)/([0-9]+)$ ]]; then
    r=${BASH_REMATCH[1]}
    local c1=${BASH_REMATCH[2]} c2=${BASH_REMATCH[3]} f=${BASH_REMATCH[4]} b=${BASH_REMATCH[5]}
    for ((c = c1; c <= c2; c++)); do
      if [[ (${SCREEN_FG[(r - 1) * 80 + c - 1]:-} != "$f" && ${SCREEN_TEXT[r]:c-1:1} != " ") ||
        ${SCREEN_BG[(r - 1) * 80 + c - 1]:-} != "$b" ]]; then
        printf 'row %d columns %d-%d: want %s on %s, column %d is %s on %s\n  runs: %s\n' \
          "$r" "$c1" "$c2" "$f" "$b" "$c" "${SCREEN_FG[(r - 1) * 80 + c - 1]:-?}" \
          "${SCREEN_BG[(r - 1) * 80 + c - 1]:-?}" "$(row_colours "$r")"
        return 1
      fi
    done
    return 0
  elif [[ $want =~ ^([0-9]+):([0-9]+):(.*)$ ]]; then
    r=${BASH_REMATCH[1]} c=${BASH_REMATCH[2]} text=${BASH_REMATCH[3]}
    local have=${SCREEN_TEXT[r]:c-1:${#text}}
    [[ $have == "$text" ]] && return 0
    printf 'row %d column %d\n  want |%s|\n  have |%s|\n  row  |%s|\n' "$r" "$c" "$text" "$have" \
      "$(row_text "$r")"
    return 1
  fi
  fail "bad screen expectation: $want"
}

is_colour_want() {
  [[ $1 =~ ^[0-9]+:[0-9]+-[0-9]+@[0-9]+/[0-9]+$ ]]
}

screen_matches() {
  local want colours=0
  for want in "$@"; do
    is_colour_want "$want" && colours=1
  done
  if ((colours)); then
    capture_screen
  else
    capture_text
  fi
  for want in "$@"; do
    want_mismatch "$want" >/dev/null || return 1
  done
}

# Waits until every expectation holds at once; on timeout prints the live pane and what differs.
wait_for_screen() {
  local deadline=$(($(now_ms) + E2E_TIMEOUT_MS)) want
  until screen_matches "$@"; do
    if (($(now_ms) > deadline)); then
      echo "FAIL [$CASE]: the screen did not match within ${E2E_TIMEOUT_MS} ms; live pane:" >&2
      snapshot >&2
      echo "differences:" >&2
      for want in "$@"; do
        want_mismatch "$want" >&2
      done
      exit 1
    fi
    sleep 0.02
  done
}

# wait_for_row ROW TEXT [COLUMN]: the whole row, or TEXT from COLUMN.
wait_for_row() {
  if (($# == 3)); then
    wait_for_screen "$1:$3:$2"
  else
    wait_for_screen "$1=$2"
  fi
}

# Waits until the pane shows the same thing on several captures in a row, for keys whose
# exact outcome is not known in advance.
wait_for_stable_screen() {
  local previous="" current same=0 deadline=$(($(now_ms) + E2E_TIMEOUT_MS))
  while ((same < 10)); do
    current=$(tmux_case capture-pane -p -e -N -t "=$CASE:")
    if [[ $current == "$previous" ]]; then
      ((same++))
    else
      same=0
    fi
    previous=$current
    (($(now_ms) > deadline)) && fail "the screen never settled"
    sleep 0.02
  done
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
