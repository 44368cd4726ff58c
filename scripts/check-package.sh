#!/usr/bin/env bash
# Builds the Debian package and checks it: the files it holds, the libraries it declares, and
# that the programs unpacked from it run and find nothing wrong with the sample data it carries.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "package check: $*" >&2
  exit 1
}

make package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/package/CMakeCache.txt)
[ -n "$version" ] || fail "no project version in build/package/CMakeCache.txt"
deb=build/package/tolvenar_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "$deb was not made"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in usr/bin/tolvenar usr/bin/tolvenar-data usr/share/man/man1/tolvenar.1 \
  usr/share/man/man1/tolvenar-data.1 usr/share/tolvenar/splift.pas usr/share/tolvenar/readings \
  usr/share/tolvenar/side-by-side/readings; do
  grep -qx "./$file" <<<"$listing" || fail "$deb does not hold /$file"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libncursesw* ]] || fail "library dependencies not declared: '$depends'"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
[ "$("$unpacked/usr/bin/tolvenar" --version)" = "tolvenar $version" ] || fail "tolvenar --version"
[ "$("$unpacked/usr/bin/tolvenar-data" --version)" = "tolvenar-data $version" ] ||
  fail "tolvenar-data --version"
# Installed, init takes the sample data from where the package puts it: on this machine it is
# either there already, or init names the place where it looked.
said=$("$unpacked/usr/bin/tolvenar-data" init "$unpacked/reading" 2>&1) || true
if [[ $said == *"the sample data is not there: /usr/share/tolvenar/splift.pas"* ]]; then
  :
elif [ -f /usr/share/tolvenar/splift.pas ] && cmp -s /usr/share/tolvenar/splift.pas "$unpacked/reading/splift.pas"; then
  :
else
  fail "init does not take the sample data from /usr/share/tolvenar: $said"
fi
"$unpacked/usr/bin/tolvenar-data" check "$unpacked/usr/share/tolvenar" >/dev/null ||
  fail "the packaged sample data does not pass tolvenar-data check"
echo "package check: $deb holds both programs, their man pages and the sample data; both run"
