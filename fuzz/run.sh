#!/usr/bin/env bash
# Runs every fuzz harness (or those named) for SECONDS each, FUZZ_JOBS at a time, on a working
# corpus in the build directory seeded from fuzz/seeds/ and from the data set under data/.
# Usage: run.sh BUILD_DIR SECONDS [HARNESS...]
# A harness that finds a fault leaves its input in BUILD_DIR/fuzz-artifacts/ and fails the run.
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
harnesses=("$@")
# By default every harness that has a source here; one that fuzz/CMakeLists.txt does not build
# then fails the run instead of being left out.
if [ ${#harnesses[@]} -eq 0 ]; then
  for source in "$source_dir"/fuzz/*_fuzzer.cpp; do
    name=${source##*/}
    harnesses+=("${name%_fuzzer.cpp}")
  done
fi
jobs=${FUZZ_JOBS:-4}

corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
logs=$build/fuzz-logs
mkdir -p "$artifacts" "$logs"
sep=$'\n====\n'

# Seeds made from the sample data: whole files where a harness takes files, pieces where it
# takes records.
demo=$build/demo
seed() {  # seed HARNESS NAME PART...
  local harness=$1 name=$2 out
  shift 2
  mkdir -p "$corpus/$harness"
  out=$corpus/$harness/data-$name
  : >"$out"
  local first=1
  for part in "$@"; do
    [ $first -eq 1 ] || printf '%s' "$sep" >>"$out"
    first=0
    if [ -f "$part" ]; then cat "$part" >>"$out"; else printf '%s' "$part" >>"$out"; fi
  done
}
slice() {  # slice FILE RECORD LENGTH OUT
  dd if="$1" of="$4" bs="$3" skip=$(($2 - 1)) count=1 status=none
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for harness in "${harnesses[@]}"; do
  mkdir -p "$corpus/$harness"
  [ -d "$source_dir/fuzz/seeds/$harness" ] && cp -n "$source_dir/fuzz/seeds/$harness"/* "$corpus/$harness/" 2>/dev/null
done
if [ -f "$demo/splift.pas" ] && [ -f "$demo/readings" ]; then
  slice "$demo/splift.pas" 60 200 "$work/day60"
  slice "$demo/readings" 60 20 "$work/reading60"
  printf ' 59 ' >"$work/marker"
  for harness in "${harnesses[@]}"; do
    case $harness in
      build)
        seed build sources "$source_dir/data/days.tsv" "$source_dir/data/readings.tsv"
        seed build side-by-side "$source_dir/data/days.tsv" "$source_dir/data/side-by-side/readings.tsv" ;;
      records)
        seed records files "$demo/splift.pas" "$demo/readings" "$work/marker"
        seed records side-by-side "$demo/splift.pas" "$demo/side-by-side/readings" ;;
      day_screen)
        seed day_screen day60 "$work/day60" "$work/reading60" $'\x00\x3b\x00\x3b\x02\x1c\x01\x01\x08' ;;
      reference)
        seed reference whole-plan "$(sed -n 100p "$source_dir/data/readings.tsv" | cut -f2)"
        seed reference side-by-side "$(sed -n 100p "$source_dir/data/side-by-side/readings.tsv" | cut -f2)" ;;
      program)
        seed program today "02-29-1996" "$demo/splift.pas" "$demo/readings" "$work/marker" \
          $'\x00\x4d\x00\x4d\x00\x52\x00\x4b\x00\x49\x1b' ;;
      folder)
        # Arguments are separated by code 0, which a shell word cannot hold: each goes in a file.
        for command in status show mark today; do
          case $command in
            mark) printf 'mark\0@\0%s' 60 ;;
            *) printf '%s\0@' "$command" ;;
          esac >"$work/$command-args"
          seed folder "$command" "$work/$command-args" "$demo/splift.pas" "$demo/readings" \
            "$work/marker" "03-10-2026"
        done ;;
    esac
  done
fi

run_one() {
  local harness=$1
  "$build/fuzz_$harness" "$corpus/$harness" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/$harness-" \
    >"$logs/$harness.log" 2>&1
}

status=0
pids=()
names=()
for harness in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  run_one "$harness" &
  pids+=($!)
  names+=("$harness")
done
printf '%-12s %12s %8s %8s  %s\n' harness executions cov ft result
for i in "${!pids[@]}"; do
  harness=${names[$i]}
  if wait "${pids[$i]}"; then result=clean; else result="FAILED (see $logs/$harness.log)"; status=1; fi
  log=$logs/$harness.log
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  printf '%-12s %12s %8s %8s  %s\n' "$harness" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
  if [ "$result" != clean ]; then
    grep -E 'fuzz oracle failed|ERROR:|SUMMARY:|runtime error' "$log" | head -5 | sed 's/^/    /'
  fi
done
exit $status
