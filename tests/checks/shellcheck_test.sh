#!/usr/bin/env bash
# Every shell script of the tree passes shellcheck (with the committed .shellcheckrc): the files
# named *.sh, those that start with a shell's #! line, and those that name their shell in a
# "shell=" directive near the top (the bash completion).
set -u
cd "${TOLVENAR_SOURCE:-$(dirname "$0")/../..}" || exit 1
if ! command -v shellcheck >/dev/null; then
  echo "shellcheck is not installed (scripts/ensure-deps.sh test installs it)"
  echo "0 passed, 1 failed"
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t candidates < <(git ls-files --cached --others --exclude-standard)
else
  mapfile -t candidates < <(find . -path ./build -prune -o -type f -print | sed 's|^\./||')
fi
scripts=()
for file in "${candidates[@]}"; do
  [[ -f $file ]] || continue
  if [[ $file == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*\b(ba|da)?sh\b' ||
    head -n 5 "$file" | grep -qE '^# shellcheck shell='; then
    scripts+=("$file")
  fi
done
if ((${#scripts[@]} == 0)); then
  echo "no shell scripts found"
  echo "0 passed, 1 failed"
  exit 1
fi
if ! shellcheck "${scripts[@]}"; then
  echo "0 passed, 1 failed"
  exit 1
fi
echo "shellcheck: ${#scripts[@]} scripts clean"
echo "1 passed, 0 failed"
