#!/usr/bin/env bash
# Keeps the layering true: only the curses backend includes curses, and only platform/ touches
# POSIX files, the terminal and the clock. Tests and test support may use what they like.
set -u
cd "${TOLVENAR_SOURCE:-$(dirname "$0")/../..}" || exit 1
status=0

curses=$(grep -rlE '#include *[<"](n?curses|term)\.h[>"]' src tools | grep -v '^src/platform/curses_backend\.cpp$')
if [ -n "$curses" ]; then
  echo "curses included outside the terminal backend:"; echo "$curses"; status=1
fi

system=$(grep -rnE '#include *<(unistd|fcntl|dirent|termios|sys/[a-z_]+|time)\.h>|#include *<(ctime|filesystem|fstream)>|std::chrono::system_clock|\b(localtime|gmtime)(_r)?\(' src \
  | grep -vE '^src/platform/|_test\.cpp:|^src/testing/')
if [ -n "$system" ]; then
  echo "files, terminal or clock touched outside platform/:"; echo "$system"; status=1
fi

[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
