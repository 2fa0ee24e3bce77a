#!/usr/bin/python3
"""Reads the running card over AT-SPI as a screen reader does, and uses it through that tree.

    lector.py HOME PETICIONES LISTO

HOME is the card's home folder (its credentials file is taken away and put back to make a
failure come and go); PETICIONES the local server's log, one line per query received; LISTO a
file made once the client listens for events, before which the card must not start: Qt's
bridge asks which events are listened for when it starts, and sends only those. What
the tree shows is printed; any difference from what the card should say ends the run with 1.
Besides what the tree shows after each step, the events that tell a screen reader of each
change are checked, since a reader that keeps what it has read relies on them.
"""

import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# Each bar's description: the time left, the local day and time of the reset, and the figure
# against the share of the window that has passed. The session's pace moves a point every
# three minutes. Then when it runs out at the rate so far.
CUANDO = r"(hoy|mañana|el (lunes|martes|miércoles|jueves|viernes|sábado|domingo) \d{1,2}) a las \d\d:\d\d"
# When it runs out at that rate, to the nearest ten minutes.
AGOTA = CUANDO.replace(" a las ", " hacia las ").replace(r"\d\d:\d\d", r"\d\d:\d0")
BARRAS = [("Sesión de 5 horas", 43,
           rf"se reinicia en 3 horas y 24 minutos, {CUANDO}; 1[01] puntos por encima del ritmo"
           rf"; a este ritmo se agota {AGOTA}"),
          ("Semanal, todos los modelos", 78,
           rf"se reinicia en 2 días y 21 horas, {CUANDO}; 19 puntos por encima del ritmo"
           rf"; a este ritmo se agota {AGOTA}"),
          ("Semanal, Sonnet", 12,
           rf"se reinicia en 2 días y 21 horas, {CUANDO}; 47 puntos por debajo del ritmo"
           "; a este ritmo llega al reinicio"),
          ("Semanal, Opus", 91,
           rf"se reinicia en 41 minutos, {CUANDO}; 8 puntos por debajo del ritmo"
           "; a este ritmo llega al reinicio")]
BOTONES = ["Mantener encima", "Renovar token", "Actualizar ahora", "Cerrar"]
SIN_TOKEN = "Sin token. Inicia sesion en Claude Code."

fallos = []
eventos = []


def comprobar(cierto, que):
    if not cierto:
        fallos.append(que)
        print("  FALLO:", que)


def girar(segundos):
    """Runs the event loop, through which AT-SPI events arrive, for that long."""
    fin = time.monotonic() + segundos
    contexto = GLib.MainContext.default()
    while time.monotonic() < fin:
        while contexto.iteration(False):
            pass
        time.sleep(0.02)


def esperar(cond, segundos=10):
    fin = time.monotonic() + segundos
    while time.monotonic() < fin:
        if cond():
            return True
        girar(0.1)
    return cond()


# Roles by their numbers: their names change between releases of AT-SPI ("push button" became
# "button").
BOTON, BARRA, ETIQUETA = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_LABEL


def al_evento(e):
    try:
        rol, nombre = e.source.getRole(), e.source.name
    except Exception:  # the object may be gone already
        rol, nombre = None, None
    eventos.append((e.type, e.detail1, rol, nombre))


def llego(tipo, detalle, rol, nombre):
    """Whether an event of that type came from an object of that role and name."""
    return (tipo, detalle, rol, nombre) in eventos


def ventana():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "tessaro":
            for hijo in app:
                if hijo is not None and hijo.name == "Tessaro - ORV":
                    return hijo
    return None


def hijos(a):
    return [h for h in a if h is not None]


def estados(a):
    return {pyatspi.stateToString(s) for s in a.getState().getStates()}


def acciones(a):
    try:
        ac = a.queryAction()
    except NotImplementedError:
        return []
    return [ac.getName(i) for i in range(ac.nActions)]


def pulsar(a):
    ac = a.queryAction()
    for i in range(ac.nActions):
        if ac.getName(i) == "Press":
            return ac.doAction(i)
    return False


def valor(a):
    try:
        v = a.queryValue()
    except NotImplementedError:
        return None
    return (v.currentValue, v.minimumValue, v.maximumValue)


def describir(a):
    linea = f"  {a.getRoleName():13} {a.name!r}"
    if a.description:
        linea += f" - {a.description!r}"
    if valor(a) is not None:
        linea += " valor=%g (%g..%g)" % valor(a)
    if acciones(a):
        linea += " acciones=" + ",".join(acciones(a))
    marcas = sorted(estados(a) & {"focusable", "focused", "checkable", "checked"})
    if marcas:
        linea += " [" + ", ".join(marcas) + "]"
    print(linea)


def por_rol(v, rol):
    return [h for h in hijos(v) if h.getRole() == rol]


def boton(v, nombre):
    return next(h for h in hijos(v) if h.name == nombre)


def cerrar(v):
    try:
        pulsar(boton(v, "Cerrar"))
    except Exception:  # the card may end before its answer leaves
        pass


def peticiones(registro):
    try:
        with open(registro) as f:
            return sum(1 for _ in f)
    except FileNotFoundError:
        return 0


def teclas(*args):
    subprocess.run(["xdotool", *args], check=True, stdout=subprocess.DEVNULL)


def main():
    casa, registro, listo = sys.argv[1:4]
    pyatspi.Registry.registerEventListener(al_evento, "object:state-changed",
                                           "object:property-change", "object:children-changed",
                                           "object:value-changed", "focus:")
    open(listo, "w").close()
    v = None
    if not esperar(lambda: (v := ventana()) is not None and len(por_rol(v, BARRA)) == 4,
                   20):
        print("the card's window with four bars never showed over AT-SPI")
        return 1
    v = ventana()
    print("The card over AT-SPI:")
    print(f"  {v.getRoleName():13} {v.name!r}")
    for h in hijos(v):
        describir(h)

    comprobar(v.getRole() == pyatspi.ROLE_FRAME, "the window is a frame")
    botones = por_rol(v, BOTON) + por_rol(v, pyatspi.ROLE_TOGGLE_BUTTON)
    comprobar([b.name for b in hijos(v) if b in botones] == BOTONES, "four buttons in drawn order")
    for b in botones:
        comprobar(acciones(b) == ["Press"], f"{b.name}: one action, Press")
        comprobar("focusable" in estados(b), f"{b.name}: focusable")
    pin = boton(v, "Mantener encima")
    comprobar("checked" in estados(pin), "the pin is checked")
    barras = por_rol(v, BARRA)
    vistas = [(b.name, round(valor(b)[0]), b.description) for b in barras]
    comprobar(len(vistas) == len(BARRAS) and
              all(n == m and v == w and re.fullmatch(d, e) for (n, v, e), (m, w, d)
                  in zip(vistas, BARRAS)), f"bars {vistas}")
    comprobar(all(valor(b)[1:] == (0, 100) for b in barras), "bars from 0 to 100")
    comprobar(all({"focusable", "read only"} <= estados(b) for b in barras),
              "bars focusable and read-only")
    resumen = ", ".join(f"{n} {p} por ciento" for n, p, _ in BARRAS) + "; En vivo"
    comprobar(v.description == resumen, f"the window sums the card up: {v.description!r}")
    textos = [h.name for h in por_rol(v, ETIQUETA)]
    comprobar("En vivo" in textos, "the status says En vivo")
    comprobar(any(re.fullmatch(r"Actualizado a las \d\d:\d\d:\d\d", t) for t in textos),
              "the time of the last update")
    comprobar(any(re.fullmatch(r"Próxima consulta en \d+ segundos?", t) for t in textos),
              "the seconds to the next query")

    # Idle seconds: the countdown runs, and nothing is announced.
    eventos.clear()
    girar(3)
    comprobar(eventos == [], f"no events while the card only counts down: {eventos}")

    print("Pressing refresh through its action:")
    antes = peticiones(registro)
    comprobar(pulsar(boton(v, "Actualizar ahora")), "the press action answers true")
    comprobar(esperar(lambda: peticiones(registro) == antes + 1), "the press makes a query")
    print(f"  queries at the server: {antes} -> {peticiones(registro)}")

    print("Pressing the pin through its action:")
    for marcado in (0, 1):
        eventos.clear()
        pulsar(pin)
        comprobar(esperar(lambda: llego("object:state-changed:checked", marcado, BOTON, "Mantener encima")),
                  f"the pin tells that it is checked: {marcado}")
        comprobar(("checked" in estados(pin)) == marcado, f"the pin reads checked: {marcado}")
        print("  pin:", sorted(estados(pin) & {"checked"}))

    print("A failure comes and goes:")
    credenciales = os.path.join(casa, ".claude", ".credentials.json")
    os.rename(credenciales, credenciales + ".aparte")
    eventos.clear()
    pulsar(boton(v, "Actualizar ahora"))
    avisado = lambda texto: llego("object:state-changed:showing", 1,
                                  pyatspi.ROLE_NOTIFICATION, texto)
    comprobar(esperar(lambda: avisado(SIN_TOKEN)), "the failure is announced")
    comprobar(esperar(lambda: llego("object:property-change:accessible-name", 0,
                                    ETIQUETA, SIN_TOKEN)), "the status tells its new text")
    comprobar(SIN_TOKEN in [h.name for h in por_rol(v, ETIQUETA)], "the status reads the failure")
    os.rename(credenciales + ".aparte", credenciales)
    pulsar(boton(v, "Actualizar ahora"))
    comprobar(esperar(lambda: avisado("En vivo")), "its end is announced")
    for e in eventos:
        if e[0] == "object:state-changed:showing":
            print("  announced:", e[3])

    print("The keyboard: the first bar at once, an arrow to the next, Tab to refresh, Enter:")
    ventanas = subprocess.run(["xdotool", "search", "--name", "^Tessaro - ORV$"],
                              capture_output=True, text=True).stdout.split()
    eventos.clear()
    teclas("windowfocus", "--sync", ventanas[0])
    comprobar(esperar(lambda: llego("object:state-changed:focused", 1, BARRA, BARRAS[0][0])),
              "the first bar tells that it has the focus")
    comprobar("focused" in estados(barras[0]), "the first bar has the focus")
    teclas("key", "Down")
    comprobar(esperar(lambda: "focused" in estados(barras[1])), "Down: the second bar")
    refrescar = boton(v, "Actualizar ahora")
    teclas("key", "Tab", "Tab", "Tab", "Tab", "Tab")
    comprobar(esperar(lambda: "focused" in estados(refrescar)), "refresh has the focus")
    print("  focused:", [h.name for h in hijos(v) if "focused" in estados(h)])
    antes = peticiones(registro)
    teclas("key", "Return")
    comprobar(esperar(lambda: peticiones(registro) == antes + 1), "Enter makes a query")
    print(f"  queries at the server: {antes} -> {peticiones(registro)}")

    print("Closing through the close button's action.")
    cerrar(v)
    return resultado()


def resultado():
    """The run's exit status, said."""
    if fallos:
        print(f"{len(fallos)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
