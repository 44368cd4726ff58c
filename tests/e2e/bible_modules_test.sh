#!/usr/bin/env bash
# read on the SWORD Bible modules installed here, in a reading folder made by init: the World
# English Bible and the Spanish Reina-Valera, plainly and through cat and less on a terminal; a
# day of two books; the Psalms of a day of the side-by-side plan; and a module removed, or its
# data lost, while TOLVENAR_BIBLE still names it.
source "$(dirname "$0")/harness.sh" || exit 1
e2e_setup
e2e_need_data_tool

DATE=2026-03-10
SWORD_MODULES=/usr/share/sword

# Skips the case without the helper or without the modules named.
need_modules() {
  need_sword_helper
  local module
  for module in "$@"; do
    [[ -e $SWORD_MODULES/mods.d/$module.conf || -e $SWORD_MODULES/mods.d/${module,,}.conf ]] ||
      skip_case "the SWORD module $module is not installed"
  done
}

# The lines of a read's output that are headings: neither empty, nor a verse, nor the first.
headings_of() {
  grep -v -e '^$' -e '^  [0-9]' -e '^plan day ' <<<"$1" | grep -E '^[^ ].* [0-9]+$' || true
}

# The World English Bible, plainly, and through cat and less on a terminal: the notes between
# its words leave blanks, its quotes stay typographic in a UTF-8 locale.
web_plain_and_paged() {
  new_case web_plain_and_paged
  need_modules engWEB2015eb
  tool init "$CASE_DIR" >/dev/null || fail "init failed"
  local plain line
  plain=$(LC_ALL=C.UTF-8 tool read "$CASE_DIR" --bible ENGWEB2015EB --day 1) || fail "read failed"
  mapfile -t line <<<"$plain"
  [[ ${line[0]} == "plan day 1 of 366: Gen 1-3 (engWEB2015eb)" ]] || fail "first line: ${line[0]}"
  [[ -z ${line[1]} && ${line[2]} == "Genesis 1" && -z ${line[3]} ]] || fail "heading: ${line[*]:1:3}"
  [[ ${line[4]} == "  1 In the beginning, God created the heavens and the earth." ]] ||
    fail "verse 1: ${line[4]}"
  [[ $(headings_of "$plain" | tr '\n' '|') == "Genesis 1|Genesis 2|Genesis 3|" ]] ||
    fail "headings: $(headings_of "$plain")"
  grep -q "The man knew Eve his wife. She conceived, and gave birth to Cain" <<<"$(tool read "$CASE_DIR" --bible engWEB2015eb --day 2 | tr '\n' ' ' | tr -s ' ')" ||
    fail "Genesis 4:1 runs words together"
  # The plan day that reads Ezekiel 2.
  local ezekiel
  ezekiel=$(awk -F'\t' '$2 ~ /^Ezek 1(-|$)/ { print $1; exit }' "$TOLVENAR_SOURCE/data/readings.tsv")
  grep -q "‘This is what the Lord Yahweh says" <<<"$(LC_ALL=C.UTF-8 tool read "$CASE_DIR" --bible engWEB2015eb --day "$ezekiel")" ||
    fail "Ezekiel 2:4 is not as the reader expects"
  # No markup, no Strong's numbers, nothing of the notes.
  local all
  all=$(tool read "$CASE_DIR" --bible engWEB2015eb --day "$ezekiel")
  grep -qE '<|>|strong:|[HG][0-9]{4}|annotateRef' <<<"$all" && fail "markup in the text"
  # Outside a UTF-8 locale, ASCII quotes.
  grep -q "'This is what the Lord Yahweh says" <<<"$(LC_ALL=C tool read "$CASE_DIR" --bible engWEB2015eb --day "$ezekiel")" ||
    fail "no ASCII quotes outside a UTF-8 locale"

  # The same text through cat on a terminal, and with TOLVENAR_BIBLE in place of --bible.
  tool_in_pane PAGER=cat TOLVENAR_BIBLE=engweb2015eb -- read --day 1
  pane_ended
  [[ $(cat "$CASE_OUT/pane-status") == 0 ]] || fail "read in the pane: $(cat "$CASE_OUT/pane-stderr")"
  [[ $(pane_history) == "$plain" ]] || fail "through cat: $(pane_history | head -5)"

  # Through less (LESS=FX): the first screen, then q ends it, and the text stays.
  tool_in_pane -- read --day 1 --bible engWEB2015eb
  wait_for_row 1 "plan day 1 of 366: Gen 1-3 (engWEB2015eb)"
  wait_for_row 3 "Genesis 1"
  wait_for_row 5 "  1 In the beginning, God created the heavens and the earth."
  send_keys q
  pane_ended
  [[ $(cat "$CASE_OUT/pane-status") == 0 ]] || fail "read through less: $(cat "$CASE_OUT/pane-stderr")"
}

# The Spanish Reina-Valera: the library's Spanish book names, its accents in a UTF-8 locale and
# without them elsewhere.
spanish() {
  new_case spanish
  need_modules spaRV1909eb
  tool init "$CASE_DIR" >/dev/null || fail "init failed"
  local text line
  text=$(LC_ALL=C.UTF-8 TOLVENAR_BIBLE=spaRV1909eb tool read "$CASE_DIR" --day 1) || fail "read failed"
  mapfile -t line <<<"$text"
  [[ ${line[0]} == "plan day 1 of 366: Gen 1-3 (spaRV1909eb)" && ${line[2]} == "Génesis 1" ]] ||
    fail "first lines: ${line[*]:0:3}"
  [[ ${line[4]} == "  1 EN el principio crió Dios los cielos y la tierra." ]] || fail "verse 1: ${line[4]}"
  text=$(LC_ALL=C TOLVENAR_BIBLE=spaRV1909eb tool read "$CASE_DIR" --day 1) || fail "read failed"
  mapfile -t line <<<"$text"
  [[ ${line[2]} == "Genesis 1" && ${line[4]} == "  1 EN el principio crio Dios los cielos y la tierra." ]] ||
    fail "outside a UTF-8 locale: ${line[*]:2:3}"
  LC_ALL=C grep -q $'[\x80-\xff]' <<<"$text" && fail "a byte beyond ASCII outside a UTF-8 locale"
  tool_in_pane TOLVENAR_BIBLE=spaRV1909eb PAGER=cat -- read --day 1
  pane_ended
  [[ $(pane_history) == "$(LC_ALL=C.UTF-8 TOLVENAR_BIBLE=spaRV1909eb tool read "$CASE_DIR" --day 1)" ]] ||
    fail "through cat: $(pane_history | head -5)"
}

# A day of two books (Obadiah and Jonah), and a day of the side-by-side plan with a Psalm: each
# part under its own headings, in the order of the reference, each verse once.
two_books_and_a_psalm() {
  new_case two_books_and_a_psalm
  need_modules engWEB2015eb
  tool init "$CASE_DIR/whole" >/dev/null || fail "init failed"
  tool init "$CASE_DIR/pairs" --plan side-by-side >/dev/null || fail "init failed"
  local text
  text=$(tool read "$CASE_DIR/whole" --bible engWEB2015eb --day 275) || fail "read failed"
  [[ $(head -1 <<<"$text") == "plan day 275 of 366: Obad; Jonah 1-4 (engWEB2015eb)" ]] ||
    fail "first line: $(head -1 <<<"$text")"
  [[ $(headings_of "$text" | tr '\n' '|') == "Obadiah 1|Jonah 1|Jonah 2|Jonah 3|Jonah 4|" ]] ||
    fail "headings: $(headings_of "$text" | tr '\n' '|')"
  # Obadiah's 21 verses, then Jonah's chapters from verse 1, each once.
  [[ $(grep -c '^  [0-9]' <<<"$text") == $((21 + 17 + 10 + 10 + 11)) ]] ||
    fail "$(grep -c '^  [0-9]' <<<"$text") verses"
  text=$(tool read "$CASE_DIR/pairs" --bible engWEB2015eb --day 54) || fail "read failed"
  [[ $(head -1 <<<"$text") == "plan day 54 of 366: Lev 14; Ps 23 (engWEB2015eb)" ]] ||
    fail "first line: $(head -1 <<<"$text")"
  [[ $(headings_of "$text" | tr '\n' '|') == "Leviticus 14|Psalms 23|" ]] ||
    fail "headings: $(headings_of "$text" | tr '\n' '|')"
  grep -q "^  1 A Psalm by David. Yahweh is my shepherd; I shall lack nothing.$" <<<"$text" ||
    fail "Psalm 23:1: $(grep -A1 '^Psalms 23' <<<"$text")"
  [[ $(sed -n '/^Psalms 23$/,$p' <<<"$text" | grep -c '^  [0-9]') == 6 ]] || fail "Psalm 23 is not 6 verses"
}

# A module in a folder of its own (SWORD_PATH), named in TOLVENAR_BIBLE: removed, read and
# bibles say so and list what is there; with its data gone, it is damaged.
module_removed() {
  new_case module_removed
  need_modules engWEB2015eb
  tool init "$CASE_DIR/reading" >/dev/null || fail "init failed"
  local sword=$CASE_DIR/sword
  mkdir -p "$sword/mods.d" "$sword/modules/texts/ztext" "$CASE_DIR/home"
  cp "$SWORD_MODULES"/mods.d/[eE][nN][gG][wW][eE][bB]2015[eE][bB].conf "$sword/mods.d/web.conf"
  cp -r "$SWORD_MODULES/modules/texts/ztext/engWEB2015eb" "$sword/modules/texts/ztext/"
  export SWORD_PATH=$sword HOME=$CASE_DIR/home TOLVENAR_BIBLE=engWEB2015eb
  tool read "$CASE_DIR/reading" --day 1 >"$CASE_OUT/out" 2>"$CASE_OUT/err" ||
    fail "read failed: $(cat "$CASE_OUT/err")"
  tool bibles | grep -qE '^\* engWEB2015eb +en  World English Bible with Deuterocanon \(NRSVA verses\)$' ||
    fail "bibles: $(tool bibles)"

  mv "$sword/mods.d/web.conf" "$CASE_DIR/"
  tool read "$CASE_DIR/reading" --day 1 >"$CASE_OUT/out" 2>"$CASE_OUT/err"
  [[ $? == 1 && ! -s $CASE_OUT/out ]] || fail "read of a removed module did not fail"
  local installed="none is installed: install the package bible-kjv or sword-text-kjv"
  command -v bible >/dev/null && installed="installed: bible-kjv"
  [[ $(cat "$CASE_OUT/err") == "tolvenar-data: no Bible named 'engWEB2015eb' is installed (TOLVENAR_BIBLE names it)
tolvenar-data: $installed" ]] || fail "read said: $(cat "$CASE_OUT/err")"
  tool bibles >"$CASE_OUT/out" 2>"$CASE_OUT/err" && fail "bibles did not fail"
  grep -qx "tolvenar-data: TOLVENAR_BIBLE names 'engWEB2015eb', which is not installed" "$CASE_OUT/err" ||
    fail "bibles said: $(cat "$CASE_OUT/err")"

  mv "$CASE_DIR/web.conf" "$sword/mods.d/"
  rm -r "$sword/modules/texts/ztext/engWEB2015eb"
  tool read "$CASE_DIR/reading" --day 1 >"$CASE_OUT/out" 2>"$CASE_OUT/err" && fail "a damaged module read"
  [[ $(cat "$CASE_OUT/err") == "tolvenar-data: engWEB2015eb is damaged: its data folder is missing" ]] ||
    fail "read said: $(cat "$CASE_OUT/err")"
  unset SWORD_PATH TOLVENAR_BIBLE
}

run_case web_plain_and_paged
run_case spanish
run_case two_books_and_a_psalm
run_case module_removed
e2e_finish
