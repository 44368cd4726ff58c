#!/usr/bin/env bash
# Keeps the layering true: each part includes and links only the parts the table below allows
# (and CONTRIBUTING.md shows that table as it is), only the curses files of the terminal backend
# include curses, only platform/ touches POSIX files and the clock, and besides it only the
# terminal backend touches the terminal and signals. A part's tests
# may also include the test support of src/testing/, but only the shell's tests may run the
# whole program (testing/fixtures.h, which counts as the shell); test support itself, like tests,
# may touch files and the clock.
set -u
cd "${TOLVENAR_SOURCE:-$(dirname "$0")/../..}" || exit 1
status=0

# The parts a part may include besides itself: the one statement of the layering. The program's
# entry (src/main.cpp) is the one part of the program that uses the terminal; the benchmarks
# (bench/) and the fuzzers (fuzz/) may use every part; tools/ is the data tool, but for the bible
# helper (tools/tolvenar_sword), which links the SWORD library and nothing of ours. CONTRIBUTING.md
# shows this table as `layering_test.sh --table` prints it, and the CMake links of the parts are
# held to it as the includes are.
parts=(main shell screen data calendar terminal platform tools sword bench fuzz)
declare -A allowed=(
  [main]="shell screen calendar data platform terminal"
  [shell]="screen calendar data platform"
  [screen]="calendar data platform"
  [calendar]="platform"
  [data]="calendar platform"
  [tools]="data screen platform"
  [sword]=""
  [terminal]="platform"
  [platform]=""
  [bench]="shell screen calendar data platform terminal tools sword testing"
  [fuzz]="shell screen calendar data platform terminal tools sword testing"
)

# The table as CONTRIBUTING.md shows it.
print_table() {
  local part may
  echo "| part | may include |"
  echo "|---|---|"
  for part in "${parts[@]}"; do
    may=${allowed[$part]:-nothing}
    case $part in
      main) part="\`src/main.cpp\`" ;;
      sword) part="sword (\`tools/tolvenar_sword\`)" ;;
    esac
    echo "| $part | ${may// /, } |"
  done
}
if [ "${1:-}" = --table ]; then
  print_table
  exit 0
fi

# CONTRIBUTING.md's copy, between its two marker lines, is the table itself.
copy=$(sed -n '/^<!-- layering table: /,/^<!-- end of the layering table -->$/p' CONTRIBUTING.md | sed '1d;$d')
if [ "$copy" != "$(print_table)" ]; then
  echo "CONTRIBUTING.md's layering table is not the check's; put in what"
  echo "'bash tests/checks/layering_test.sh --table' prints (- CONTRIBUTING.md, + the check):"
  diff <(printf '%s\n' "$copy") <(print_table)
  status=1
fi

# The part of each library and program the build makes, for the links between them.
declare -A target_part=(
  [tolvenar]=main [tolvenar-shell]=shell [tolvenar-screen]=screen [tolvenar-data-files]=data
  [tolvenar-calendar]=calendar [tolvenar-terminal]=terminal [tolvenar-platform]=platform
  [tolvenar-data-tool]=tools [tolvenar-data]=tools [tolvenar-testing]=testing
  [tolvenar-sword]=sword [tolvenar-sword-text]=sword [tolvenar_bench]=bench [tolvenar_fuzz_support]=fuzz [fuzz_terminal]=fuzz
)
# Every target_link_libraries(TARGET ...) of the build, one a line with its file.
link_calls() {
  local file
  while IFS= read -r file; do
    tr '\n' ' ' <"$file" | grep -oE 'target_link_libraries\([^)]*\)' | sed "s|^|$file: |"
  done < <(find . -path ./build -prune -o -name CMakeLists.txt -print | sed 's|^\./||' | sort)
}
links=""
while IFS= read -r call; do
  file=${call%%: *}
  read -r -a words <<<"${call#*target_link_libraries(}"
  from=${target_part[${words[0]}]:-}
  if [ -z "$from" ] || [ -z "${allowed[$from]+set}" ]; then continue; fi
  for word in "${words[@]:1}"; do
    to=${target_part[${word%)}]:-}
    if [ -n "$to" ] && [ "$to" != "$from" ] && [[ " ${allowed[$from]} " != *" $to "* ]]; then
      links+="$file: ${words[0]} ($from) links ${word%)} ($to)"$'\n'
    fi
  done
done < <(link_calls)
if [ -n "$links" ]; then
  echo "links between parts that the layering does not allow:"; printf '%s' "$links"; status=1
fi

# The part of a source file, or nothing for test support.
part_of_file() {
  case $1 in
    src/testing/*) ;;
    src/main.cpp) echo main ;;
    src/*/*) local rest=${1#src/}; echo "${rest%%/*}" ;;
    tools/tolvenar_sword/*) echo sword ;;
    tools/*) echo tools ;;
    bench/*) echo bench ;;
    fuzz/*) echo fuzz ;;
  esac
}

# The part an include names ("calendar/calendar.h" is calendar), or nothing for other headers.
part_of_include() {
  case $1 in
    testing/fixtures.h) echo shell ;;
    shell/* | screen/* | calendar/* | data/* | platform/* | terminal/* | testing/*) echo "${1%%/*}" ;;
    tolvenar_data/*) echo tools ;;
    tolvenar_sword/*) echo sword ;;
  esac
}

edges=""
while IFS= read -r file; do
  from=$(part_of_file "$file")
  [ -n "$from" ] || continue
  while IFS=: read -r line header; do
    to=$(part_of_include "$header")
    if [ -z "$to" ] || [ "$to" = "$from" ]; then continue; fi
    may=${allowed[$from]}
    [[ $file == *_test.cpp || $file == *_test.h ]] && may+=" testing"
    if [[ " $may " != *" $to "* ]]; then
      edges+="$file:$line: $from includes $to (\"$header\")"$'\n'
    fi
  done < <(grep -nE '^#include *"' "$file" | sed -E 's/^([0-9]+):#include *"([^"]+)".*/\1:\2/')
done < <(find src tools bench fuzz -name '*.cpp' -o -name '*.h' | sort)
if [ -n "$edges" ]; then
  echo "includes between parts that the layering does not allow:"; printf '%s' "$edges"; status=1
fi

# No circle between modules (a header and its source, as "platform/console"), in any part: a
# module that uses another must not be used by it, directly or through others.
module_edges=$(find src tools \( -name '*.cpp' -o -name '*.h' \) ! -name '*_test.cpp' ! -name '*_test.h' ! -path 'src/testing/*' |
  while IFS= read -r file; do
    module=${file#src/}; module=${module#tools/}; module=${module%.*}
    grep -E '^#include *"[^"]+\.h"' "$file" | sed -E 's/^#include *"([^"]+)\.h".*/\1/' |
      while IFS= read -r used; do
        [ "$used" = "$module" ] || echo "$module $used"
      done
  done)
if ! circle=$(printf '%s\n' "$module_edges" | tsort 2>&1 >/dev/null) || [ -n "$circle" ]; then
  echo "modules that include each other:"; echo "$circle"; status=1
fi

curses=$(grep -rlE '#include *[<"](n?curses|term)\.h[>"]' src tools | grep -vE '^src/terminal/curses_[a-z_]+\.cpp$')
if [ -n "$curses" ]; then
  echo "curses included outside the terminal backend:"; echo "$curses"; status=1
fi

system=$(grep -rnE '#include *<(unistd|fcntl|dirent|termios|signal|poll|sys/[a-z_]+|time)\.h>|#include *<(csignal|ctime|filesystem|fstream)>|std::chrono::system_clock|\b(localtime|gmtime)(_r)?\(' src \
  | grep -vE '^src/(platform|terminal)/|_test\.cpp:|^src/testing/')
if [ -n "$system" ]; then
  echo "files, terminal, signals or clock touched outside platform/ and terminal/:"; echo "$system"; status=1
fi

# The data tool leaves files and the clock to platform/ too, but for the programs it runs
# (programs.cpp: bible and the pager, their pipes, signals and waits) and its environment
# (environment.cpp: whether output is a terminal, and its width); std::filesystem gives it paths.
tool_system=$(grep -rnE '#include *<(unistd|fcntl|dirent|termios|signal|poll|sys/[a-z_]+|time)\.h>|#include *<(csignal|ctime|fstream)>|std::chrono::system_clock|\b(localtime|gmtime)(_r)?\(' tools/tolvenar_data \
  | grep -vE '^tools/tolvenar_data/(programs|environment)\.cpp:|_test\.(cpp|h):')
if [ -n "$tool_system" ]; then
  echo "files, signals or clock touched in the data tool outside programs.cpp and environment.cpp:"
  echo "$tool_system"; status=1
fi

# The terminal backend has the terminal, its signals and waits, but files and the clock stay
# with platform/.
terminal_system=$(grep -rnE '#include *<(fcntl|dirent|sys/stat|sys/mman)\.h>|#include *<(filesystem|fstream)>|std::chrono::system_clock|\b(localtime|gmtime)(_r)?\(' src/terminal \
  | grep -v '_test\.cpp:')
if [ -n "$terminal_system" ]; then
  echo "files or clock touched in terminal/:"; echo "$terminal_system"; status=1
fi

# The SWORD library is the helper's alone: no other source includes it and no other target links
# it, so that tolvenar and tolvenar-data never load it.
sword=$( {
  grep -rnE '#include *[<"](swmgr|swmodule|swkey|swbuf|swlocale|versekey|versificationmgr|markupfiltmgr|localemgr|listkey)\.h[>"]' src tools bench fuzz
  grep -rn --exclude-dir=build --exclude-dir=.git 'PkgConfig::SWORD\|SWORD_LIBRARIES\|lsword' --include=CMakeLists.txt --include='*.cmake' . 2>/dev/null
} | grep -vE '^(\./)?tools/tolvenar_sword/' | grep -v '^\./build')
if [ -n "$sword" ]; then
  echo "the SWORD library used outside tools/tolvenar_sword:"; echo "$sword"; status=1
fi

[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
