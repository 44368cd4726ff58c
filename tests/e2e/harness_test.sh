#!/usr/bin/env bash
# The harness's own reading of a pane (capture_screen), which every case trusts: known
# capture-pane -e texts in, rows and PC colours out, and the expectations that must hold and fail
# on them. Needs no tmux.
source "$(dirname "$0")/harness.sh" || exit 1

CASE=harness_test
failures=0

# capture_screen as the cases call it, with tmux standing in: the pane "holds" CAPTURE.
tmux_case() {
  [[ $* == "capture-pane -p -e -N -t =$CASE:" ]] || fail "tmux asked for: $*"
  printf '%s' "$CAPTURE"
}
pane() {
  CAPTURE=$1
  capture_screen
}

# expect WHAT WANT...: every expectation holds on the screen read last.
expect() {
  local what=$1 want differences
  shift
  for want in "$@"; do
    if ! differences=$(want_mismatch "$want"); then
      echo "FAIL $what: $want"$'\n'"$differences"
      ((failures++))
    fi
  done
}

# refute WHAT WANT...: every expectation fails on the screen read last, as a wrong one must.
refute() {
  local what=$1 want
  shift
  for want in "$@"; do
    if want_mismatch "$want" >/dev/null; then
      echo "FAIL $what: $want holds, and should not"
      ((failures++))
    fi
  done
}

# Plain text: rows padded to 80 columns in the terminal's own colours, 7 on 0; rows the capture
# leaves out are blank, and a line beyond the 25th is not read.
lines=("Row one" "" "  Row three with a glyph ═ and an arrow ↓")
for ((n = 4; n <= 26; n++)); do
  lines+=("row $n")
done
lines[20]=""
unset 'lines[21]' 'lines[22]' 'lines[23]' 'lines[24]' 'lines[25]'
pane "$(printf '%s\n' "${lines[@]}")"
expect "plain text" "1=Row one" "2=" "3:3:Row three" "3:26:═ and an arrow ↓" "4=row 4" \
  "20=row 20" "21=" "22=" "25=" "1:1-80@7/0" "25:1-80@7/0"
refute "plain text" "1=Row on" "1=Row one two" "3:4:Row three" "1:1-1@15/1" "1:80-80@7/1"
[[ ${#SCREEN_TEXT[25]} == 80 ]] || { echo "FAIL plain text: row 25 is not 80 cells"; ((failures++)); }
pane "$(for ((n = 1; n <= 26; n++)); do echo "row $n"; done)"
expect "26 lines" "25=row 25"

# Curses colours become PC numbers (bits 0 and 2 swapped): blue 4 is PC 1, red 1 is PC 4; bold
# makes 0..7 bright; 90..97 and 100..107 are the bright half; 256-colour codes below 16 are
# the same 16, above them an x; several codes in one sequence count in their order.
pane "$(printf '\e[34m\e[41mab\e[1mcd\e[0mef\e[93m\e[104mgh\e[0m%s' \
  $'\e[38;5;12m\e[48;5;3mij\e[38;5;200mkl\e[0;1;33;44mmn\e[22mop\e[39;49mqr')"
expect "colours" "1=abcdefghijklmnopqr" "1:1-2@1/4" "1:3-4@9/4" "1:5-6@7/0" "1:7-8@14/9" \
  "1:9-10@9/6" "1:13-14@14/1" "1:15-16@6/1" "1:17-18@7/0" "1:19-80@7/0"
refute "colours" "1:1-2@4/1" "1:3-4@1/4" "1:7-8@11/12" "1:13-14@6/1"
# A colour beyond the 16 has no expectation; it reads as x and its number.
[[ ${SCREEN_FG[10]}/${SCREEN_FG[11]}/${SCREEN_BG[10]} == x200/x200/6 ]] ||
  { echo "FAIL colours: columns 11-12 are ${SCREEN_FG[10]}/${SCREEN_BG[10]}"; ((failures++)); }

# Reverse video swaps the two after bold is taken into account; 27 ends it; a true colour's
# five codes are taken whole, so the code after them still counts.
pane $'\e[1;31;42;7mab\e[27mcd\e[0m\e[38;2;1;31;2;44mef\e[0m'
expect "reverse" "1:1-2@2/12" "1:3-4@12/2" "1:7-80@7/0"
[[ ${SCREEN_FG[4]} == xrgb ]] || { echo "FAIL reverse: column 5 is ${SCREEN_FG[4]}"; ((failures++)); }

# Sequences that carry no cell (a mode, an erase, the SO/SI that tmux puts around line-drawing
# letters) are dropped: the row's text and colours stay in place.
pane $'a\e[?25lb\x0ec\x0f\e[2Kd\e[31me'
expect "other sequences" "1=abcde" "1:1-4@7/0" "1:5-5@4/0"

# On a blank only the background counts; text expectations compare glyphs, not bytes.
pane $'\e[31;44m  x\e[0m   ═'
expect "blanks" "1:1-2@15/1" "1:1-2@4/1" "1:7:═" "1~x   ═"
refute "blanks" "1:1-3@15/1" "1:1-2@4/2" "1:6:═"

if ((failures > 0)); then
  echo "$failures expectation(s) failed"
  exit 1
fi
echo "all cases passed"
