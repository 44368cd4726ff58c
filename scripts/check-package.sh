#!/usr/bin/env bash
# Builds the Debian package and checks it: the files it holds, the fields and libraries it
# declares, that lintian finds no error and no warning in it, that a second build of the same
# sources in another folder, later, gives the same bytes, and that the programs unpacked from it
# run and find nothing wrong with the sample data it carries.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "package check: $*" >&2
  exit 1
}

# Both builds take their times from the last commit (the second one has no git history).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    fail "no SOURCE_DATE_EPOCH given and no git history to take it from"
fi
export SOURCE_DATE_EPOCH

make package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/package/CMakeCache.txt)
[ -n "$version" ] || fail "no project version in build/package/CMakeCache.txt"
deb_name=tolvenar_${version}_$(dpkg --print-architecture).deb
deb=build/package/$deb_name
[ -f "$deb" ] || fail "$deb was not made"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in usr/bin/tolvenar usr/bin/tolvenar-data usr/share/man/man1/tolvenar.1.gz \
  usr/share/man/man1/tolvenar-data.1.gz usr/share/tolvenar/splift.pas usr/share/tolvenar/readings \
  usr/share/tolvenar/side-by-side/readings usr/share/doc/tolvenar/copyright \
  usr/share/doc/tolvenar/changelog.gz usr/share/bash-completion/completions/tolvenar-data \
  usr/libexec/tolvenar/tolvenar-sword; do
  grep -qx "./$file" <<<"$listing" || fail "$deb does not hold /$file"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libncursesw* && $depends == *libsword* ]] ||
  fail "library dependencies not declared: '$depends'"
[ "$(dpkg-deb -f "$deb" Suggests)" = "bible-kjv, sword-text-web, sword-text-kjv, sword-text-sparv" ] ||
  fail "the package does not suggest bible-kjv and the SWORD Bible modules"

# Debian's own checker at its default level: an error or a warning fails the check.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian: errors or warnings in $deb"
echo "package check: lintian reports no error and no warning"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT

# The same sources again, in another folder and so at a later time: the same bytes.
mkdir "$unpacked/second-build"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  if [ -e "$file" ]; then cp --parents -- "$file" "$unpacked/second-build"; fi
done
make -C "$unpacked/second-build" package >"$unpacked/second-build.log" 2>&1 ||
  fail "the second build failed: $(tail -n 20 "$unpacked/second-build.log")"
second=$unpacked/second-build/build/package/$deb_name
if ! cmp -s "$deb" "$second"; then
  echo "package check: two builds of the same sources differ:" >&2
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$second") >&2 || true
  mkdir "$unpacked/one" "$unpacked/two"
  dpkg-deb -R "$deb" "$unpacked/one"
  dpkg-deb -R "$second" "$unpacked/two"
  diff -r "$unpacked/one" "$unpacked/two" >&2 || true
  exit 1
fi
echo "package check: a second build in another folder gave the same bytes"

dpkg-deb -x "$deb" "$unpacked/root"
bin=$unpacked/root/usr/bin
licence="Copyright (c) 2026 the TOLVENAR developers
MIT licence, for the code and the data files alike."
[ "$("$bin/tolvenar" --version)" = "tolvenar $version
$licence" ] || fail "tolvenar --version: $("$bin/tolvenar" --version)"
[ "$("$bin/tolvenar-data" --version)" = "tolvenar-data $version
$licence" ] || fail "tolvenar-data --version: $("$bin/tolvenar-data" --version)"
# No folder of either build in the programs.
for program in "$bin/tolvenar" "$bin/tolvenar-data" "$unpacked/root/usr/libexec/tolvenar/tolvenar-sword"; do
  if grep -qaF -e "$PWD" -e "$unpacked" "$program"; then
    fail "$program names a build folder"
  fi
done
# Installed, init takes the sample data from where the package puts it: on this machine it is
# either there already, or init names the place where it looked.
said=$("$bin/tolvenar-data" init "$unpacked/reading" 2>&1) || true
if [[ $said == *"the sample data is not there: /usr/share/tolvenar/splift.pas"* ]]; then
  :
elif [ -f /usr/share/tolvenar/splift.pas ] && cmp -s /usr/share/tolvenar/splift.pas "$unpacked/reading/splift.pas"; then
  :
else
  fail "init does not take the sample data from /usr/share/tolvenar: $said"
fi
# read --bible runs the helper where the package puts it: installed there already, or bibles
# names the place where it looked.
said=$("$bin/tolvenar-data" bibles 2>&1) || true
if [[ ! -x /usr/libexec/tolvenar/tolvenar-sword &&
  $said != *"/usr/libexec/tolvenar/tolvenar-sword is not installed"* ]]; then
  fail "tolvenar-data does not look for its helper in /usr/libexec/tolvenar: $said"
fi
"$bin/tolvenar-data" check "$unpacked/root/usr/share/tolvenar" >/dev/null ||
  fail "the packaged sample data does not pass tolvenar-data check"
echo "package check: $deb holds both programs, their man pages, the completion, the copyright"
echo "package check: file, the changelog and the sample data; both programs run"
