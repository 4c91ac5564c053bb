# Bash completion for lumidex-cli: its commands, each command's options, folders where a folder
# is asked for, and the category names of --only (read from "lumidex-cli --help", so that they
# are always the program's own).

_lumidex_cli_categories()
{
    "$1" --help 2>/dev/null | sed -n '/^categories for --only:$/,$ { /^  /s/^  //p }'
}

_lumidex_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W 'list manifest devices scan recover --version --help' -- "$cur"))
        return
    fi

    case $prev in
    --root)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        return
        ;;
    --password)
        return
        ;;
    --only)
        # Names hold blanks: each is offered whole, its blanks escaped.
        local typed=${cur//\\ / } name
        local IFS=$'\n'
        for name in $(_lumidex_cli_categories "${COMP_WORDS[0]}"); do
            [[ $name == "$typed"* ]] && COMPREPLY+=("${name// /\\ }")
        done
        return
        ;;
    esac

    local options
    case ${COMP_WORDS[1]} in
    list) options='--root --json' ;;
    manifest) options='--json' ;;
    devices) options='--json' ;;
    scan) options='--device --password --password-stdin --json' ;;
    recover) options='--device --password --password-stdin --only --deleted-only --heic-to-jpeg --json' ;;
    *) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ ${COMP_WORDS[1]} == manifest || ${COMP_WORDS[1]} == scan || ${COMP_WORDS[1]} == recover ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
    fi
}

complete -F _lumidex_cli lumidex-cli
