#!/usr/bin/env bash
# Installs the Debian packages a build needs, or says which command to run. Every tool a test
# needs is listed here, so a missing one stops the run instead of leaving a test out.
# Usage: ensure-deps.sh run|test|bench|package|fuzz
set -euo pipefail
purpose=${1:-run}

have_cmd() { local path; path=$(type -P "$1") && [ -x "$path" ]; }
have_file() { [ -e "$1" ]; }

# What is missing: "package" for each check that fails. Run again after installing.
missing() {
  local need=()
  have_cmd cmake || need+=(cmake)
  have_cmd g++ || need+=(g++)
  have_cmd make || need+=(make)
  have_cmd ninja || need+=(ninja-build)
  have_file /usr/include/ncursesw/curses.h || have_file /usr/include/curses.h || need+=(libncurses-dev)
  if [ "$purpose" = test ]; then
    have_file /usr/include/gtest/gtest.h || need+=(libgtest-dev)
    # The release build with warnings as errors also builds the benchmark.
    have_file /usr/include/benchmark/benchmark.h || need+=(libbenchmark-dev)
    have_cmd python3 || need+=(python3)
    have_cmd clang-format || need+=(clang-format)
    have_cmd tmux || need+=(tmux)
    have_cmd faketime || need+=(faketime)
    { have_cmd unshare && have_cmd setpriv; } || need+=(util-linux)
    have_cmd script || need+=(bsdutils)
  fi
  if [ "$purpose" = package ]; then
    have_cmd dpkg-shlibdeps || need+=(dpkg-dev)
  fi
  if [ "$purpose" = bench ]; then
    have_file /usr/include/benchmark/benchmark.h || need+=(libbenchmark-dev)
  fi
  # The fuzz build compiles the tests too, with clang and libFuzzer.
  if [ "$purpose" = fuzz ]; then
    have_file /usr/include/gtest/gtest.h || need+=(libgtest-dev)
    have_cmd clang++ || need+=(clang)
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
      need+=(libclang-rt-14-dev)
  fi
  echo "${need[*]}"
}

# What helps but is never a reason to stop: the tests that use it say why they are skipped.
optional() {
  local extra=()
  if [ "$purpose" = test ]; then
    have_cmd bible || extra+=(bible-kjv) # the King James text, for tolvenar-data read
  fi
  echo "${extra[*]}"
}

need=$(missing)
want=$(optional)
[ -z "$need" ] && [ -z "$want" ] && exit 0

if [ "$(id -u)" -eq 0 ] && have_cmd apt-get; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || [ -z "$need" ]
  if [ -n "$need" ]; then
    echo "Installing missing packages: $need"
    # shellcheck disable=SC2086  # one word per package
    apt-get install -y -qq --no-install-recommends $need
    still=$(missing)
    if [ -n "$still" ]; then
      echo "Still missing after installing: $still" >&2
      exit 1
    fi
  fi
  if [ -n "$want" ]; then
    echo "Installing optional packages: $want"
    # shellcheck disable=SC2086  # one word per package
    apt-get install -y -qq --no-install-recommends $want ||
      echo "Optional packages not installed: $want (the tests that use them are skipped)" >&2
  fi
else
  if [ -n "$want" ]; then
    echo "Optional packages not installed: $want (the tests that use them are skipped;" \
      "sudo apt-get install $want)" >&2
  fi
  if [ -n "$need" ]; then
    echo "Missing packages: $need" >&2
    echo "Install them with:  sudo apt-get install $need" >&2
    exit 1
  fi
fi
