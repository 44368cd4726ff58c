#!/usr/bin/env bash
# Installs the Debian packages a build needs, or says which command to run.
# Usage: ensure-deps.sh run|test|bench
set -euo pipefail
purpose=${1:-run}

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_file() { [ -e "$1" ]; }

have_cmd cmake || need+=(cmake)
have_cmd g++ || need+=(g++)
have_cmd make || need+=(make)
have_cmd ninja || need+=(ninja-build)
have_file /usr/include/ncursesw/curses.h || have_file /usr/include/curses.h || need+=(libncurses-dev)
if [ "$purpose" = test ]; then
  have_file /usr/include/gtest/gtest.h || need+=(libgtest-dev)
  have_cmd tmux || need+=(tmux)
  have_cmd faketime || need+=(faketime)
  have_cmd unshare || need+=(util-linux)
fi
if [ "$purpose" = bench ]; then
  have_file /usr/include/benchmark/benchmark.h || need+=(libbenchmark-dev)
fi

[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && have_cmd apt-get; then
  echo "Installing missing packages: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
else
  echo "Missing packages: ${need[*]}" >&2
  echo "Install them with:  sudo apt-get install ${need[*]}" >&2
  exit 1
fi
