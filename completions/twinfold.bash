# bash completion for twinfold, the command line of Velmor Twinfold.

_twinfold() {
    local cur prev command
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    command=${COMP_WORDS[1]}

    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W "sync tasks add remove pause resume edit run daemon log versions prune restore help --help -h --version" -- "$cur"))
        return
    fi

    case $prev in
        --source | --dest | --to)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --data | --lang | --exclude-from)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --time | --date | --note | --limit-mb | --since | --runs | --keep-days | --keep-runs | --as-of | --max-delete | --exclude)
            return ;;
        --days)
            [[ $command == prune ]] && return
            COMPREPLY=($(compgen -W "Mon Tue Wed Thu Fri Sat Sun Mon-Fri daily weekdays weekends" -- "$cur"))
            return ;;
    esac

    local options="--help -h --version"
    case $command in
        sync)
            options+=" --yes -y --dry-run -n --no-delete --no-owner --verify --trash --files-only --hidden --no-hidden
                      --random --random-folders --limit-mb --threads --quiet -q --lang
                      --allow-empty-source --versions --keep-days --keep-runs --max-delete --force-delete
                      --exclude --exclude-from --list --json" ;;
        tasks) options+=" --sizes --data" ;;
        add) options+=" --time --days --date --note --paused --data" ;;
        remove | pause | resume) options+=" --data" ;;
        edit) options+=" --time --days --date --note --source --dest --exclude --data" ;;
        run) options+=" --all --yes -y --allow-empty-source --no-owner --verify --versions --max-delete
                       --force-delete --approve-deletions --data" ;;
        daemon) options+=" --data" ;;
        log) options+=" --failures --since" ;;
        versions) options="--help -h" ;;
        prune) options+=" --days --runs --dry-run -n" ;;
        restore) options+=" --as-of --to --replace" ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == sync || $command == add || $command == versions || $command == prune ]] ||
         [[ $command == restore && $COMP_CWORD -le 3 ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
    elif [[ $command == restore ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _twinfold twinfold
