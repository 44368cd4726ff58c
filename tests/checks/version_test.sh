#!/usr/bin/env bash
# The version the build gives the program (project() in CMakeLists.txt) is the one the man pages
# name, and the upstream part of the package's version, the top entry of debian/changelog.
set -u
cd "${TOLVENAR_SOURCE:-$(dirname "$0")/../..}" || exit 1
version=${TOLVENAR_VERSION:?the build passes the project version}
status=0
for page in man/tolvenar.1 man/tolvenar-data.1; do
  if ! head -n 1 "$page" | grep -qF "\"tolvenar $version\""; then
    echo "$page: the .TH line does not name tolvenar $version:"; head -n 1 "$page"; status=1
  fi
done
debian_version=$(sed -n '1s/^tolvenar (\([^)]*\)) .*/\1/p' debian/changelog 2>/dev/null)
if [ ! -f debian/changelog ] && [ ! -e .git ]; then
  echo "no debian/: an upstream tarball, which the packaging does not come with"
elif [ "${debian_version%-*}" != "$version" ] || [ "$debian_version" = "$version" ]; then
  echo "debian/changelog: the top entry is version '$debian_version', not $version-N:"
  head -n 1 debian/changelog
  status=1
else
  echo "debian/changelog: the top entry is version $debian_version, of tolvenar $version"
fi
[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
