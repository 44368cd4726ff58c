#!/usr/bin/env bash
# Builds the Debian package three times and checks it:
#   1. `make package` in this tree;
#   2. `make package` in a clone that belongs to another user than the builder (root building a
#      user's checkout, which git refuses to read);
#   3. the source package of build 1 unpacked (a tarball without .git) and built there by
#      dpkg-buildpackage as the archive builds it: by an ordinary user, without a network;
# all three the same bytes, source package and binary packages alike. Then lintian on the
# .changes (source and binary: no error, no warning), what the package holds and declares, its
# programs run, the tests of debian/tests against it (autopkgtest, as root), and `make install`
# then `make uninstall` leaving no file behind.
# The other user and the network namespace need root; as another user the script says what it
# leaves out. The tree must have no uncommitted changes, for the clone to be the same sources.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$(pwd -P)
jobs=${JOBS:-$(nproc)}

fail() {
  echo "package check: $*" >&2
  exit 1
}
say() { echo "package check: $*"; }

[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  fail "the tree has uncommitted changes: commit them, so that the clone holds the same sources"
# The build dependencies of debian/control, lintian and autopkgtest: installed where they can be
# (as root), else named; dpkg-parsechangelog below needs them too.
bash scripts/ensure-deps.sh package ||
  fail "the build dependencies of debian/control are not all installed"

upstream=$(sed -n 's/^project(tolvenar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
version=$(dpkg-parsechangelog -SVersion)
[ "${version%-*}" = "$upstream" ] ||
  fail "debian/changelog's version $version is not $upstream-N of CMakeLists.txt's project()"
arch=$(dpkg --print-architecture)
changes_name=tolvenar_${version}_$arch.changes
deb_name=tolvenar_${version}_$arch.deb
release_date=$(date -u -d "@$(dpkg-parsechangelog -STimestamp)" +%Y-%m-%d)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
other=() # runs a command as the other user
if [ "$(id -u)" -eq 0 ]; then
  other=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin
    HOME=/nonexistent LANG=C.UTF-8)
fi

start=$(date +%s)
make package JOBS="$jobs" >"$work/first.log" 2>&1 || fail "make package failed: $(tail -n 30 "$work/first.log")"
say "make package (dpkg-buildpackage -us -uc) took $(($(date +%s) - start)) s"
first=build/package

# Builds 2 and 3 at once.
git clone -q --no-hardlinks "$tree" "$work/clone"
if ((${#other[@]})); then
  chown -R 65534:65534 "$work/clone"
  git -C "$work/clone" status >/dev/null 2>&1 && fail "git reads a clone that another user owns"
fi
(make -C "$work/clone" package JOBS="$jobs" >"$work/clone.log" 2>&1) &
clone_build=$!

mkdir "$work/unpacked"
dpkg-source -x "$first/tolvenar_$version.dsc" "$work/unpacked/tolvenar-$upstream" >/dev/null
offline=()
if ((${#other[@]})); then
  chown -R 65534:65534 "$work/unpacked"
  offline=(unshare --net)
fi
(cd "$work/unpacked/tolvenar-$upstream" &&
  "${offline[@]}" "${other[@]}" dpkg-buildpackage -us -uc -j"$jobs" >"$work/unpacked.log" 2>&1) &
unpacked_build=$!

wait "$clone_build" || fail "the build of the clone failed: $(tail -n 30 "$work/clone.log")"
wait "$unpacked_build" ||
  fail "the build of the unpacked source package failed: $(tail -n 30 "$work/unpacked.log")"
if ((${#other[@]})); then
  say "a clone owned by user 65534 built by $(id -un), and the unpacked source package built by"
  say "user 65534 without a network: both built"
else
  say "not root: the clone belongs to the builder, and the unpacked source package is built"
  say "by the same user, with the network there"
fi

# The same bytes, three times over: the source package and the binary packages.
sums() {
  (cd "$1" && sha256sum "tolvenar_$upstream.orig.tar.gz" "tolvenar_$version.debian.tar.xz" \
    "tolvenar_$version.dsc" "$deb_name" "tolvenar-dbgsym_${version}_$arch.deb")
}
sums "$first" >"$work/first.sums"
sums "$work/clone/build/package" >"$work/clone.sums"
sums "$work/unpacked" >"$work/unpacked.sums"
for build in clone unpacked; do
  if ! cmp -s "$work/first.sums" "$work/$build.sums"; then
    echo "package check: the $build build gave other bytes:" >&2
    diff "$work/first.sums" "$work/$build.sums" >&2 || true
    orig=$work/$build/build/package/tolvenar_$upstream.orig.tar.gz
    [ -f "$orig" ] || orig=$work/$build/tolvenar_$upstream.orig.tar.gz
    diff <(tar -tvzf "$first/tolvenar_$upstream.orig.tar.gz") <(tar -tvzf "$orig") >&2 || true
    deb=$work/$build/build/package/$deb_name
    [ -f "$deb" ] || deb=$work/$build/$deb_name
    mkdir "$work/one" "$work/two"
    dpkg-deb -R "$first/$deb_name" "$work/one"
    dpkg-deb -R "$deb" "$work/two"
    diff -r "$work/one" "$work/two" >&2 || true
    exit 1
  fi
done
say "three builds, the same bytes:"
sed 's/^/  /' "$work/first.sums"
# The unpacked source package, a tree without .git, makes the same upstream tarball again.
mkdir "$work/dist"
cmp -s "$first/tolvenar_$upstream.orig.tar.gz" \
  "$(bash "$work/unpacked/tolvenar-$upstream/scripts/dist.sh" "$work/dist")" ||
  fail "make dist in the unpacked source package gives another tarball than in the tree"
say "make dist in the unpacked source package gives the same upstream tarball"

# Debian's checker on the source and the binary packages, at its default level and with its
# notes (-I). The one warning held back is overridden in debian/tolvenar.lintian-overrides,
# with its reason.
lintian -I --fail-on error,warning --tag-display-limit 0 "$first/$changes_name" ||
  fail "lintian: errors or warnings in $changes_name"
say "lintian reports no error and no warning on $changes_name"

deb=$first/$deb_name
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
wanted=(usr/bin/tolvenar usr/bin/tolvenar-data usr/share/man/man1/tolvenar.1.gz
  usr/share/man/man1/tolvenar-data.1.gz usr/share/tolvenar/splift.pas usr/share/tolvenar/readings
  usr/share/tolvenar/side-by-side/readings usr/share/tolvenar/sources/days.tsv
  usr/share/doc/tolvenar/copyright usr/share/doc/tolvenar/changelog.Debian.gz
  usr/share/bash-completion/completions/tolvenar-data usr/libexec/tolvenar/tolvenar-sword)
for file in "${wanted[@]}"; do
  grep -qx "./$file" <<<"$listing" || fail "$deb does not hold /$file"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libncursesw6 libstdc++6; do
  [[ $depends == *"$library "* ]] || fail "$library is not among the dependencies: '$depends'"
done
suggests=$(dpkg-deb -f "$deb" Suggests)
[ "$suggests" = "bible-kjv, sword-text-kjv, sword-text-sparv, sword-text-web" ] ||
  fail "the package suggests '$suggests'"

dpkg-deb -x "$deb" "$work/root"
cmp -s debian/copyright "$work/root/usr/share/doc/tolvenar/copyright" ||
  fail "the package's copyright file is not debian/copyright"
for page in tolvenar tolvenar-data; do
  title=$(zcat "$work/root/usr/share/man/man1/$page.1.gz" | head -n 1)
  [[ $title == ".TH "*" 1 \"$release_date\" \"tolvenar $upstream\" "* ]] ||
    fail "$page.1 does not carry the changelog's date $release_date: $title"
done
say "the man pages carry the date of debian/changelog, $release_date"

bin=$work/root/usr/bin
licence="Copyright (c) 2026 the TOLVENAR developers
MIT licence, for the code and the data files alike."
[ "$("$bin/tolvenar" --version)" = "tolvenar $upstream
$licence" ] || fail "tolvenar --version: $("$bin/tolvenar" --version)"
[ "$("$bin/tolvenar-data" --version)" = "tolvenar-data $upstream
$licence" ] || fail "tolvenar-data --version: $("$bin/tolvenar-data" --version)"
# No folder of any build in the programs.
helper=$work/root/usr/libexec/tolvenar/tolvenar-sword
for program in "$bin/tolvenar" "$bin/tolvenar-data" "$helper"; do
  if grep -qaF -e "$tree" -e "$work" "$program"; then
    fail "$program names a build folder"
  fi
done
# read --bible runs the helper where the package puts it: installed there already, or bibles
# names the place where it looked.
said=$("$bin/tolvenar-data" bibles 2>&1) || true
if [[ ! -x /usr/libexec/tolvenar/tolvenar-sword &&
  $said != *"/usr/libexec/tolvenar/tolvenar-sword is not installed"* ]]; then
  fail "tolvenar-data does not look for its helper in /usr/libexec/tolvenar: $said"
fi
"$bin/tolvenar-data" check "$work/root/usr/share/tolvenar" >/dev/null ||
  fail "the packaged sample data does not pass tolvenar-data check"
say "$deb_name holds both programs, their man pages, the completion, the copyright file,"
say "the changelog and the sample data; both programs run"

# The tests of debian/tests against the built package, installed on this machine and removed
# afterwards: only as root, and only where no tolvenar is installed that it would replace.
# Another check running at the same time waits here, rather than find this one's package.
if [ "$(id -u)" -eq 0 ]; then
  exec 9>/run/lock/tolvenar-package-check.lock
  flock 9
fi
if [ "$(id -u)" -ne 0 ]; then
  say "not root: autopkgtest left out"
elif dpkg-query -W -f '${Status}' tolvenar 2>/dev/null | grep -q installed; then
  say "a tolvenar package is installed here: autopkgtest, which would replace it, left out"
else
  # Its summary: one line a test, with PASS, FAIL or SKIP.
  summary() { awk '/@@@@ summary/ { on = 1; next } on && $2 ~ /^(PASS|FAIL|SKIP|FLAKY)/' "$1"; }
  autopkgtest "$first/$changes_name" -- null >"$work/autopkgtest.log" 2>&1 || {
    dpkg --purge tolvenar >/dev/null 2>&1 || true
    cat "$work/autopkgtest.log" >&2
    fail "autopkgtest: $(summary "$work/autopkgtest.log")"
  }
  dpkg --purge tolvenar >/dev/null
  for path in /usr/bin/tolvenar /usr/bin/tolvenar-data /usr/share/tolvenar /usr/share/doc/tolvenar \
    /usr/share/bash-completion/completions/tolvenar-data /usr/libexec/tolvenar; do
    [ ! -e "$path" ] || fail "$path is left after the package was purged"
  done
  say "autopkgtest against the package (then purged, leaving nothing behind):"
  summary "$work/autopkgtest.log" | sed 's/^/  /'
fi
exec 9>&-

# make install into a prefix of its own, then make uninstall: no file left.
make install PREFIX="$work/prefix" JOBS="$jobs" >"$work/install.log" 2>&1 ||
  fail "make install failed: $(tail -n 20 "$work/install.log")"
[ -x "$work/prefix/bin/tolvenar" ] || fail "make install put no tolvenar into $work/prefix/bin"
make uninstall >>"$work/install.log" 2>&1 || fail "make uninstall failed: $(tail -n 5 "$work/install.log")"
left=$(find "$work/prefix" ! -type d -o -name tolvenar)
[ -z "$left" ] || fail "make uninstall left behind: $left"
say "make install, then make uninstall, leaves no file behind"
