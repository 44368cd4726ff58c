#!/usr/bin/env bash
# Every C++ source is formatted as the committed .clang-format says (run `make format` to fix).
set -u
cd "${TOLVENAR_SOURCE:-$(dirname "$0")/../..}" || exit 1
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (scripts/ensure-deps.sh test installs it)"
  echo "0 passed, 1 failed"; exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
  mapfile -t files < <(find src tools bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null)
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "0 passed, 1 failed"; exit 1
fi
echo "1 passed, 0 failed"
