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
# swap of bits 0 and 2.  A blank shows no foreground, so on a blank only the background counts.
# Bold on colours 0..7 counts as the bright half, as on 8-colour terminals; a terminal's default
# colours count as 7 on 0, the normal monochrome video.

set -u
set -o pipefail
export LC_ALL=C.UTF-8

E2E_TIMEOUT_MS=${E2E_TIMEOUT_MS:-8000}
E2E_FAILED_CASES=()

# The harness in three parts, each sourced from beside this file: the life of a case, the world
# it runs in, and reading the screen against the expectations.
E2E_HARNESS_DIR=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=harness_case.sh
source "$E2E_HARNESS_DIR/harness_case.sh" || exit 1
# shellcheck source=harness_env.sh
source "$E2E_HARNESS_DIR/harness_env.sh" || exit 1
# shellcheck source=harness_screen.sh
source "$E2E_HARNESS_DIR/harness_screen.sh" || exit 1
