# The checks of the package tests, sourced by them: each check is counted and named, and the
# run ends with the counts, failing if any check failed.
pasados=0
fallados=0

comprobar() {
    local que=$1
    shift
    if "$@"; then
        pasados=$((pasados + 1))
        echo "ok: $que"
    else
        fallados=$((fallados + 1))
        echo "FAILED: $que"
    fi
}

# Waits for a command to succeed; a card that never shows must fail the run, not hang it.
esperar() {
    local i
    for ((i = 0; i < 300; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

iguales() { # what, expected, got
    [ "$2" = "$3" ] && return 0
    diff <(echo "$2") <(echo "$3") | sed "s/^/  $1: /"
    return 1
}

resumen() {
    echo "$pasados passed, $fallados failed"
    [ "$fallados" -eq 0 ]
}
