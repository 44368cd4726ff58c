# shellcheck shell=bash
# The world a case runs in, sourced by harness.sh: the clock (libfaketime), another user whom
# the permissions of files bind, and private mount namespaces for read-only and full media.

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

# Skips the case where this build has no Bible helper (built without the SWORD library); sets
# SWORD_HELPER to the helper beside the data tool.
need_sword_helper() {
  SWORD_HELPER=$(dirname "$TOLVENAR_DATA_BIN")/tolvenar-sword
  [[ -x $SWORD_HELPER ]] || skip_case "built without the SWORD library (no tolvenar-sword)"
}

# tool ARGS...: the data tool with its clock at 10:00 on the script's DATE.
tool() {
  # ASan must otherwise come first among preloaded libraries, and libfaketime preloads its own.
  # shellcheck disable=SC2153 # DATE is the calling script's
  ASAN_OPTIONS=verify_asan_link_order=0 TZ=UTC e2e_faketime "$DATE 10:00:00" "$TOLVENAR_DATA_BIN" "$@"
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

# Sets E2E_MOUNT_NS, the command words of the private mount namespace of PANE_MOUNT_RO and
# PANE_FULL_FS, and E2E_AS_USER, those that put the program back under the user's permissions
# there. Root makes one as it is. An ordinary user makes one inside a user namespace of its own,
# where it counts as root over its own files; the program then runs one user namespace further
# in, as the user again, so that the permissions of its files bind it as they would anywhere
# else.
# shellcheck disable=SC2034 # both are start_program's
e2e_namespaces() {
  if (($(id -u) == 0)); then
    E2E_MOUNT_NS=(unshare -m)
    E2E_AS_USER=()
  else
    E2E_MOUNT_NS=(unshare -r -m)
    E2E_AS_USER=(unshare -U "--map-user=$(id -u)" "--map-group=$(id -g)")
  fi
}
