# Sourced by the screen-reader tests: the accessibility bus, and the local HTTPS server
# answering the README's four-bar document for a card whose home is $casa.
# Needs: aqui (this folder), certificados; casa and a pids array that the caller's cleanup ends,
# or casa_de_prueba to make both.

# A home for the card in $casa, and the processes put in pids, ended on exit.
casa_de_prueba() {
    casa=$(mktemp -d)
    pids=()
    trap terminar_lectura EXIT
}
terminar_lectura() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$casa"
}

# Asking for the bus by name would start a second launcher: wait for its owner instead.
bus_accesible() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    pids+=($!)
    local _
    for _ in $(seq 100); do tiene_dueno && return 0; sleep 0.1; done
    echo "the accessibility bus did not start" >&2
    return 1
}
tiene_dueno() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
}

# The tester's own credentials folder would be read instead of $casa's.
unset CLAUDE_CONFIG_DIR

# Sets puerto; the server logs each query to $casa/peticiones.
servidor_de_uso() {
    mkdir -p "$casa/.claude"
    printf '{"claudeAiOauth": {"accessToken": "prueba"}}' >"$casa/.claude/.credentials.json"
    # Resets a little over a whole number of minutes ahead, so that the countdowns read in
    # words stay put while the test runs.
    dentro() { date -u -d "@$(($(date +%s) + $1 + 50))" +%Y-%m-%dT%H:%M:%SZ; }
    cat >"$casa/uso.json" <<FIN
{"five_hour": {"utilization": 42.7, "resets_at": "$(dentro $((3 * 3600 + 24 * 60)))"},
 "seven_day": {"utilization": 78.3, "resets_at": "$(dentro $((69 * 3600)))"},
 "seven_day_sonnet": {"utilization": 12, "resets_at": "$(dentro $((69 * 3600)))"},
 "seven_day_opus": {"utilization": 91.4, "resets_at": "$(dentro $((41 * 60)))"}}
FIN
    python3 -I -S "$aqui/../support/servidor_https.py" --cert "$certificados/servidor.pem" \
        --key "$certificados/servidor.key" --body-file "$casa/uso.json" \
        --log "$casa/peticiones" >"$casa/puerto" &
    pids+=($!)
    local _
    for _ in $(seq 100); do [ -s "$casa/puerto" ] && break; sleep 0.1; done
    puerto=$(head -1 "$casa/puerto")
}
