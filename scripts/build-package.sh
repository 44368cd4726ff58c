#!/usr/bin/env bash
# Builds the Debian package as the archive does (`make package`): the tarball of `make dist` is
# the upstream tarball of a 3.0 (quilt) source package; unpacked in OUT_DIR, with the tree's
# debian/ added, it is built there by dpkg-buildpackage from that debian/, the package's one
# definition. OUT_DIR then holds the .dsc, the .orig.tar.gz and .debian.tar.xz, the .buildinfo,
# the .changes and the binary packages. OUT_DIR is made anew each time.
# Usage: build-package.sh OUT_DIR [JOBS]
set -euo pipefail
out=${1:?usage: build-package.sh OUT_DIR [JOBS]}
jobs=${2:-$(nproc)}
scripts=$(cd "$(dirname "$0")" && pwd -P)

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd -P)
tarball=$(bash "$scripts/dist.sh" "$out")
name=$(basename "$tarball" .tar.gz) # tolvenar-VERSION
orig=$out/${name/-/_}.orig.tar.gz   # tolvenar_VERSION.orig.tar.gz
mv "$tarball" "$orig"
tar -xzf "$orig" -C "$out"
bash "$scripts/dist.sh" --debian "$out/$name"
cd "$out/$name"
dpkg-buildpackage -us -uc -j"$jobs"
