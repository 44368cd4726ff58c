#!/usr/bin/env bash
# Makes the upstream source tarball OUT_DIR/tolvenar-VERSION.tar.gz (`make dist`) and prints its
# path: the files git tracks, as they are in the tree; where git cannot say (a tree unpacked from
# such a tarball, or a checkout that belongs to another user, which git refuses to read), every
# file but the build folders. The Debian packaging (debian/) is not part of it: the source
# package brings its own, as Debian asks of a package that is not Debian's alone. So the man
# pages in the tarball carry the release date in their .TH line, taken here from debian/changelog.
#
# The same sources give the same bytes, whoever owns them: names sorted, owner root, no write
# bit for group or others, and as every time the release date of the top entry of
# debian/changelog (SOURCE_DATE_EPOCH where it is given, as dpkg-buildpackage gives it).
#
# Usage: dist.sh OUT_DIR
#        dist.sh --debian DEST   copy the packaging, debian/, as the tree has it into DEST/debian
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd -P)

fail() {
  echo "dist: $*" >&2
  exit 1
}

# The tree's files below the folder $1 (. for all), NUL-separated, names relative to the tree.
files() {
  local top
  if top=$(git -C "$tree" rev-parse --show-toplevel 2>/dev/null) && [ "$top" = "$tree" ]; then
    git -C "$tree" ls-files -z -- "$1" | while IFS= read -r -d '' file; do
      if [ -e "$tree/$file" ] || [ -L "$tree/$file" ]; then printf '%s\0' "$file"; fi
    done
  else
    # Neither git's nor quilt's records (.pc, of an unpacked source package), nor what builds
    # leave.
    (cd "$tree" && find "$1" \( -path ./.git -o -path ./.pc -o -path ./build -o -path './build-*' \
      -o -path './obj-*' -o -name __pycache__ \) -prune -o \( -type f -o -type l \) -print0) |
      sed -z 's,^\./,,'
  fi
}

# copy DEST: the files that files() names, with their folders, into DEST.
copy() {
  (cd "$tree" && xargs -0 -r cp -P --parents -t "$1" --)
}

if [ "${1:-}" = --debian ]; then
  dest=${2:?usage: dist.sh --debian DEST}
  [ -f "$tree/debian/control" ] || fail "no debian/ in $tree"
  files debian | copy "$dest"
  exit 0
fi
out=${1:?usage: dist.sh OUT_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd -P)

version=$(sed -n 's/^project(tolvenar VERSION \([0-9.]*\).*/\1/p' "$tree/CMakeLists.txt")
[ -n "$version" ] || fail "no version in the project() line of CMakeLists.txt"
changelog=$tree/debian/changelog
[ -f "$changelog" ] || fail "no debian/changelog to take the release date from"
debian_version=$(sed -n '1s/^tolvenar (\([^)]*\)).*/\1/p' "$changelog")
[ "${debian_version%-*}" = "$version" ] ||
  fail "debian/changelog's top entry is version '$debian_version', not $version-N as in CMakeLists.txt"
epoch=${SOURCE_DATE_EPOCH:-}
if [ -z "$epoch" ]; then
  trailer=$(grep -m 1 '^ -- .*>  ' "$changelog") || fail "debian/changelog has no trailer line"
  epoch=$(LC_ALL=C date -u -d "${trailer#*>  }" +%s) || fail "debian/changelog: no date in '$trailer'"
fi
release_date=$(date -u -d "@$epoch" +%Y-%m-%d)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top=$stage/tolvenar-$version
mkdir "$top"
files . | grep -zv '^debian/' | copy "$top"
for page in "$top"/man/*.1; do
  sed -i "1s/^\(\.TH [^ ]* 1 \)\"[^\"]*\"/\1\"$release_date\"/" "$page"
  head -n 1 "$page" | grep -qF "\"$release_date\"" || fail "${page#"$top"/}: no .TH line to date"
done

tarball=$out/tolvenar-$version.tar.gz
tar --create --format=gnu --sort=name -C "$stage" --mtime="@$epoch" \
  --owner=0 --group=0 --numeric-owner --mode=a+rX,u+w,go-w "tolvenar-$version" |
  gzip -9n >"$tarball"
echo "$tarball"
