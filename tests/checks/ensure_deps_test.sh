#!/usr/bin/env bash
# What scripts/ensure-deps.sh tells a user who is not root and lacks packages: the command to
# run as root (a fresh Debian has no sudo), and sudo only where sudo is installed. It runs with
# a PATH that holds none of the build tools, as an ordinary user (as user 65534 under root).
set -u
cd "${TOLVENAR_SOURCE:-$(dirname "$0")/../..}" || exit 1
status=0
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
# Within reach of user 65534 even when the tree is in a private folder.
chmod 755 "$tmp"
cp scripts/ensure-deps.sh "$tmp/"
mkdir "$tmp/plain" "$tmp/with-sudo"
for dir in plain with-sudo; do
  ln -s "$(type -P id)" "$tmp/$dir/id"
done
printf '#!/bin/sh\nexit 1\n' >"$tmp/with-sudo/sudo"
chmod 755 "$tmp/with-sudo/sudo"

as_user=()
if (($(id -u) == 0)); then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  if ! "${as_user[@]}" true 2>/dev/null; then
    echo "cannot run as user 65534 with setpriv"
    echo "0 passed, 1 failed"
    exit 1
  fi
fi

# check NAME PATH_DIR WANT: the script's exit status and its whole message for `run`.
check() {
  local name=$1 dir=$2 want=$3 said code
  said=$("${as_user[@]}" env -i PATH="$tmp/$dir" "$(type -P bash)" "$tmp/ensure-deps.sh" run 2>&1)
  code=$?
  if ((code != 1)) || [[ $said != "$want" ]]; then
    printf '%s: exit status %d, said:\n%s\nwanted:\n%s\n' "$name" "$code" "$said" "$want"
    status=1
  fi
}

packages="cmake g++ make ninja-build"
check "without sudo" plain "Missing packages: $packages
Install them as root, then run this command again:
  su -c 'apt-get install $packages'"
check "with sudo" with-sudo "Missing packages: $packages
Install them as root, then run this command again:
  su -c 'apt-get install $packages'
or, with sudo:
  sudo apt-get install $packages"

[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
