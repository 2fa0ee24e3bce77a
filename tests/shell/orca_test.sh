#!/usr/bin/env bash
# The card heard through a real screen reader: Orca, on an X server of the test's own with a
# window manager to give the card the focus, its debug log standing for its speech (no speech
# server is started). The card runs against the local HTTPS server answering the README's
# four-bar document. Activated, then walked with Tab, it must be heard bar by bar (name,
# percentage, time left) and control by control; a second start of the card, made while
# another window has the focus, must bring the running card forward, heard, and end at once
# with status 0 and nothing printed.
# Orca runs once per user: with another Orca running (the developer's own screen reader), ours
# would refuse to start, and replacing that one would silence it. The test then says so and
# ends with status 77, skipped, leaving that Orca alone.
# Usage: dbus-run-session -- bash orca_test.sh TESSARO TESSARO_PRUEBA CERTIFICADOS
set -euo pipefail

programa=$1
prueba=$2
certificados=$3
aqui=$(cd "$(dirname "$0")" && pwd)
SALTADA=77
# Orca looks for another process of this user named orca, as pgrep does.
otra_orca() { pgrep -u "$(id -u)" -x orca | grep -vx "${orca:-0}" | head -1 || true; }
saltar_si_hay_otra() {
    local otra
    otra=$(otra_orca)
    [ -n "$otra" ] || return 0
    echo "skipped: another Orca runs in this session (process $otra), and it is left alone"
    estado=0
    exit $SALTADA
}
saltar_si_hay_otra
casa=$(mktemp -d)
pids=()
orca=''
terminar() {
    # Orca acts on a signal only when an event wakes it: it is ended outright.
    [ -z "$orca" ] || kill -KILL "$orca" 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "${estado:-1}" -ne 0 ] && [ -s "$casa/orca.log" ]; then
        echo "--- what Orca said, or the end of its log:" >&2
        grep -a "SPEECH OUTPUT" "$casa/orca.log" >&2 || tail -n 40 "$casa/orca.log" "$casa/orca.err" >&2
    fi
    rm -rf "$casa"
}
trap terminar EXIT
export HOME=$casa XDG_CONFIG_HOME=$casa/.config XDG_DATA_HOME=$casa/.local/share
export XDG_CACHE_HOME=$casa/.cache XDG_RUNTIME_DIR=$casa/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A display of the test's own: the window manager must meet no other test's windows.
Xvfb -displayfd 3 -screen 0 1280x800x24 3>"$casa/pantalla" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$casa/pantalla" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$casa/pantalla")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
activa_a_peticion() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; }
for _ in $(seq 100); do activa_a_peticion && break; sleep 0.1; done
activa_a_peticion || { echo "the window manager did not start" >&2; exit 1; }

. "$aqui/lector_comun.sh"
bus_accesible
servidor_de_uso

# Orca writes its log through a buffer that a killed Orca never empties: its customizations
# make the log go out line by line. Its words are Spanish, as the card's; with no speech server
# to spawn, what it would say is only logged.
: >"$casa/orca.log"
mkdir -p "$XDG_DATA_HOME/orca"
printf 'import orca.debug\norca.debug.debugFile.reconfigure(line_buffering=True)\n' \
    >"$XDG_DATA_HOME/orca/orca-customizations.py"
LANG=C.UTF-8 LANGUAGE=es SPEECHD_CMD=/bin/false \
    orca -d braille -d braille-monitor --debug-file="$casa/orca.log" </dev/null >"$casa/orca.err" 2>&1 &
orca=$!

# Lines that Orca said from line $1 of its log on.
dicho() { tail -n +"$1" "$casa/orca.log" | grep -a 'SPEECH OUTPUT' || true; }
lineas() { wc -l <"$casa/orca.log"; }
# Waits for a line said from line $1 on that matches $2.
oir() {
    local _
    for _ in $(seq 300); do dicho "$1" | grep -Eq "$2" && return 0; sleep 0.1; done
    echo "Orca did not say /$2/" >&2
    return 1
}
# Whether Orca said, from line $1 of its log on, what each later argument matches, in that order;
# one line may hold several (Orca 48 says a bar's name and description in one).
en_orden() {
    dicho "$1" | python3 -I -c '
import re, sys
dichos, desde = sys.stdin.read(), 0
for patron in sys.argv[1:]:
    hallado = re.compile(patron).search(dichos, desde)
    if hallado is None:
        sys.exit("Orca did not say /%s/ where it should have" % patron)
    desde = hallado.end()
' "${@:2}"
}
# A bar as Orca says it: its name and figure, then its description.
PC=' ?por ?ciento'
BARRAS=("Sesión de 5 horas 43$PC" 'se reinicia en 3 horas y 24 minutos'
        "Semanal, todos los modelos 78$PC" 'se reinicia en 2 días y 21 horas'
        "Semanal, Sonnet 12$PC" 'se reinicia en 2 días y 21 horas'
        "Semanal, Opus 91$PC" 'se reinicia en 41 minutos')

# One that started meanwhile makes ours refuse, and end at once.
for _ in $(seq 300); do
    dicho 1 | grep -q . && break
    kill -0 "$orca" 2>/dev/null || { saltar_si_hay_otra; break; }
    sleep 0.1
done
oir 1 .

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$prueba" "https://localhost:$puerto/api/oauth/usage" "$certificados/ca.pem" &
pids+=($!)
ventana=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tessaro' | head -1)
# The bars are on the card once Orca has heard of them; its log names an object as
# "progress bar | name" (Orca 43) or "[progress bar: 'name']" (Orca 48).
barras() { grep -Eaq "progress bar( \| |: ')Semanal, Opus" "$casa/orca.log"; }
for _ in $(seq 300); do barras && break; sleep 0.1; done
barras || { echo "the card showed no bars" >&2; exit 1; }

# Activated, the card is summed up and its first bar is heard; Tab walks the rest, each stop
# heard before the next key. From Orca 48 on, a window that takes the focus is told by its name
# and role alone (Orca takes it for the object that the focus leaves, whose description it
# skips): there the summary is asked of AT-SPI only, by lector.py.
resumen=("Sesión de 5 horas 43$PC, Semanal, todos los modelos 78$PC.*En vivo")
[ "$(orca --version | grep -Eo '[0-9]+' | head -1)" -lt 48 ] || resumen=()
desde=$(lineas)
xdotool windowactivate --sync "$ventana"
oir "$desde" 'se reinicia en 3 horas'
for parada in "${BARRAS[2]}" "${BARRAS[4]}" "${BARRAS[6]}" "'Mantener encima" "'Renovar token" \
    "'Actualizar ahora" "'Cerrar"; do
    antes=$(lineas)
    xdotool key Tab
    oir "$antes" "$parada"
done
en_orden "$desde" 'Tessaro' "${resumen[@]}" "${BARRAS[@]}" "'Mantener encima" "'Renovar token" \
    "'Actualizar ahora" "'Cerrar"

# Another window takes the focus; the card started again, as a desktop's shortcut does.
xmessage 'otra ventana' 2>/dev/null &
pids+=($!)
otra=$(timeout 20 xdotool search --sync --onlyvisible --class xmessage | head -1)
xdotool windowactivate --sync "$otra"
desde=$(lineas)
salida=$(timeout 10 "$programa" 2>&1) || { echo "a second start ended with status $?" >&2; exit 1; }
[ -z "$salida" ] || { printf 'a second start printed:\n%s\n' "$salida" >&2; exit 1; }
oir "$desde" 'se reinicia en 3 horas'
en_orden "$desde" "Sesión de 5 horas 43$PC" 'se reinicia en 3 horas y 24 minutos'
[ "$(xdotool getactivewindow)" = "$ventana" ] || { echo "the card is not the active window" >&2; exit 1; }
estado=0
