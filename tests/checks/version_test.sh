#!/usr/bin/env bash
# The man pages carry the version the build gives the program (project() in CMakeLists.txt).
set -u
cd "${TOLVENAR_SOURCE:-$(dirname "$0")/../..}" || exit 1
version=${TOLVENAR_VERSION:?the build passes the project version}
status=0
for page in man/tolvenar.1 man/tolvenar-data.1; do
  if ! head -n 1 "$page" | grep -qF "\"tolvenar $version\""; then
    echo "$page: the .TH line does not name tolvenar $version:"; head -n 1 "$page"; status=1
  fi
done
[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
