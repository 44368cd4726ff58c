# shellcheck shell=bash
# Reading the screen and the expectations, sourced by harness.sh: the pane read back as text and
# PC colours, the expectations checked against it, and the waits for them.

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
# indexed (row - 1) * 80 + column - 1.
capture_screen() {
  local raw
  raw=$(tmux_case capture-pane -p -e -N -t "=$CASE:") || fail "capture-pane failed"
  screen_from_capture "$raw"
}

# screen_from_capture TEXT: the same from the text of capture-pane -e, by following the SGR
# state through it.
screen_from_capture() {
  local raw=$1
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

# Rows below the last one tmux gave are blank, in the terminal's own colours.
blank_rows_after() {
  local row=$1 col
  pad_80 ""
  while ((row < 25)); do
    ((row++))
    SCREEN_TEXT[row]=$PADDED
    for ((col = 0; col < 80; col++)); do
      SCREEN_FG[(row - 1) * 80 + col]=7
      SCREEN_BG[(row - 1) * 80 + col]=0
    done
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

