# bash completion for papyron-util: its commands, each command's options and their values,
# files and directories. The names are read from the program's own help, so they are always
# those of the installed version.

_papyron_util_commands() {
    papyron-util help 2>/dev/null | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
}

# The options of a command (or of the tool with none), from its help.
_papyron_util_options() {
    papyron-util ${1:+"$1"} --help 2>/dev/null | grep -oE '^ +-[^ ]+' | tr ',' '\n' | tr -d ' '
}

# The values an option takes when its help lists them: "--format TEXT:{text,mbox,json}".
_papyron_util_values() {
    papyron-util ${1:+"$1"} --help 2>/dev/null |
        sed -n "s/^ *\(-[a-z],\)\{0,1\}$2 [A-Z]*:{\([^}]*\)}.*/\2/p" | tr ',' ' '
}

_papyron_util() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -d | --directory) ((i++)) ;;
            -*) ;;
            *) command=${COMP_WORDS[i]} && break ;;
        esac
    done
    [[ $command == help ]] && { mapfile -t COMPREPLY < <(compgen -W "$(_papyron_util_commands)" -- "$cur"); return; }
    case $prev in
        -d | --directory | --backup)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        -o | --output | --wait | --to | --from | --subject | --since | --until | --range | \
            --older-than | --before | --keep-last | --max-messages)
            [[ $prev == -o || $prev == --output ]] && mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        --*)
            local values
            values=$(_papyron_util_values "$command" "$prev")
            if [[ -n $values ]]; then
                mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
                return
            fi ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_papyron_util_options "$command")" -- "$cur")
    elif [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_papyron_util_commands)" -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")  # FILE, FILE.json, BACKUP
    fi
}

complete -o filenames -F _papyron_util papyron-util
