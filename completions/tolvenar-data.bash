# shellcheck shell=bash
# Bash completion for tolvenar-data: its commands, each command's options, the values of
# --plan, the installed Bibles after --bible (as `tolvenar-data bibles --names` gives them), and
# folders for the folder operands. Installed where bash-completion loads it on the
# first Tab after the command's name; it needs nothing of bash-completion, so it also works
# sourced on its own.

_tolvenar_data() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]:-}
  local before=${COMP_WORDS[COMP_CWORD - 2]:-} command="" i
  COMPREPLY=()
  # The command is the first word after the program's name that is not an option.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} != -* ]]; then
      command=${COMP_WORDS[i]}
      break
    fi
  done
  if [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "init status mark show today read bibles build dump check
      --help --version" -- "$cur")
    return
  fi

  # An option's value: "--plan VALUE", or "--plan=VALUE", where bash splits off the "=".
  local option=""
  if [[ $cur == = ]]; then
    option=$prev cur=""
  elif [[ $prev == = ]]; then
    option=$before
  elif [[ $prev == --* ]]; then
    option=$prev
  fi
  case $command:$option in
    init:--plan)
      mapfile -t COMPREPLY < <(compgen -W "whole side-by-side" -- "$cur")
      return
      ;;
    read:--bible)
      # The program this completion belongs to, as the command line names it.
      local names
      names=$("${COMP_WORDS[0]}" bibles --names 2>/dev/null)
      mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
      return
      ;;
    show:--date | read:--day)
      return # a date or a plan day: nothing to offer
      ;;
  esac

  if [[ $cur == -* ]]; then
    local options="--help"
    case $command in
      init) options+=" --plan --force" ;;
      dump) options+=" --force" ;;
      show) options+=" --date --colour" ;;
      today) options+=" --text" ;;
      read) options+=" --day --bible --list" ;;
      bibles) options+=" --names" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  [[ $command == bibles ]] && return # it takes no operand
  # Every other operand is a folder (mark's plan day has nothing to offer but its folder).
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

complete -F _tolvenar_data tolvenar-data
