#!/usr/bin/env bash
# Removes what `make install` installed (`make uninstall`), as its manifest lists it: every
# file, then each folder of the project's own (share/tolvenar and its folders, the documentation
# folder) that is left empty. Folders shared with other programs (bin, man1, the completions)
# stay.
# Usage: uninstall.sh INSTALL_BUILD_DIR   (the build folder of `make install`)
set -euo pipefail
build=${1:?usage: uninstall.sh INSTALL_BUILD_DIR}
manifest=$build/install_manifest.txt
[ -f "$manifest" ] || {
  echo "uninstall: $manifest is missing: nothing was installed from this tree" >&2
  exit 1
}
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[[ $prefix == /* ]] || {
  echo "uninstall: no install prefix in $build/CMakeCache.txt" >&2
  exit 1
}
prefix=${prefix%/}

removed=0
folders=()
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  [[ $file == /* ]] || {
    echo "uninstall: not an absolute path in $manifest: $file" >&2
    exit 1
  }
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    removed=$((removed + 1))
  fi
  # The folders between the prefix and the file that have a folder named tolvenar above them
  # or are one.
  folder=${file%/*}
  while [[ $folder == "$prefix"/* ]]; do
    [[ ${folder#"$prefix"}/ == */tolvenar/* ]] && folders+=("$folder")
    folder=${folder%/*}
  done
done <"$manifest"

# Deepest first, so that a folder's emptied subfolders are gone before it.
if ((${#folders[@]})); then
  printf '%s\n' "${folders[@]}" | sort -ru | while IFS= read -r folder; do
    [ -d "$folder" ] && rmdir --ignore-fail-on-non-empty -- "$folder"
  done
fi
echo "uninstall: removed $removed files listed in $manifest"
