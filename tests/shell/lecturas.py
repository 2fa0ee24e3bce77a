#!/usr/bin/python3
"""Usage documents as the service has been seen to send them, read over AT-SPI.

    lecturas.py documentos RESPUESTAS   writes the server's answers, one per query
    lecturas.py leer PETICIONES LISTO    reads the card after each, pressing refresh between

PETICIONES is the server's log, one line per query; LISTO a file made once the client
listens, before which the card must not start. Any difference ends the run with 1.
"""

import datetime
import json
import os
import sys

import pyatspi

# Run isolated, the reader's own folder is not on the path by itself.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lector import acciones, boton, cerrar, comprobar, esperar, peticiones, por_rol, pulsar
from lector import BARRA, resultado, valor, ventana


def dentro(segundos):
    t = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=segundos)
    return t.isoformat()


def documentos():
    # The session two hours into its five, the week minutes into its seven days.
    sesion = {"utilization": 80.0, "resets_at": dentro(3 * 3600)}
    semana = {"utilization": 20.0, "resets_at": dentro(7 * 86400 - 600)}
    fable = {"five_hour": sesion, "seven_day": semana, "seven_day_sonnet": None,
             "seven_day_opus": None,
             "limits": [{"kind": "weekly_all", "percent": 20, "is_active": True,
                         "resets_at": semana["resets_at"], "scope": None},
                        {"kind": "weekly_scoped", "percent": 13, "is_active": False,
                         "resets_at": semana["resets_at"], "severity": "normal",
                         "scope": {"model": {"display_name": "Fable"}}}]}
    importe = lambda n: {"amount_minor": n, "currency": "USD", "exponent": 2}
    gasto = {"five_hour": sesion, "seven_day": semana,
             "spend": {"used": importe(4631), "limit": importe(20000), "cap": None,
                       "balance": None, "percent": 23, "severity": "normal", "enabled": True}}
    # A row below the others: a reader keeps what a row offered when it first read it.
    creditos = {"five_hour": sesion, "seven_day": semana, "seven_day_opus": semana,
                "extra_usage": {"is_enabled": True, "monthly_limit": None,
                                "used_credits": 4631.4, "currency": "USD"}}
    # As a Team account answers: no limit of its own, only the extra usage on.
    equipo = {"five_hour": None, "seven_day": None, "seven_day_sonnet": None,
              "seven_day_opus": None, "seven_day_oauth_apps": None,
              "extra_usage": {"is_enabled": True, "monthly_limit": 2000000,
                              "used_credits": 1309.0, "utilization": 0.06545,
                              "currency": "USD", "decimal_places": 2}}
    return [{"body": json.dumps(d)} for d in (fable, gasto, creditos, equipo)]


def filas(v):
    return {b.name: b for b in por_rol(v, BARRA)}


def siguiente(v, registro, cond):
    """The next document: a press on refresh, then what it should show."""
    antes = peticiones(registro)
    pulsar(boton(v, "Actualizar ahora"))
    comprobar(esperar(lambda: peticiones(registro) == antes + 1), "the press makes a query")
    return esperar(cond)


def describir(v):
    print(f"  window: {v.description!r}")
    for b in por_rol(v, BARRA):
        print(f"  {b.name!r} - {b.description!r} valor={valor(b)} acciones={acciones(b)}")


def sin_cambios(b):
    """Whatever actions a bar offers, none changes what it says."""
    antes = (valor(b), b.description)
    for i in range(len(acciones(b))):
        b.queryAction().doAction(i)
    return (valor(b), b.description) == antes


def leer(registro, listo):
    pyatspi.Registry.registerEventListener(lambda e: None, "object:property-change",
                                           "object:children-changed", "object:value-changed")
    open(listo, "w").close()
    if not esperar(lambda: (v := ventana()) is not None and "Semanal, Fable" in filas(v), 20):
        print("the card never showed a Fable bar over AT-SPI")
        return 1
    v = ventana()
    print("A model's weekly limit that does not bind now:")
    describir(v)
    b = filas(v)
    comprobar(round(valor(b["Semanal, Fable"])[0]) == 13, "the Fable bar reads 13")
    sesion = b["Sesión de 5 horas"].description
    comprobar("; a este ritmo se agota hoy hacia las " in sesion or
              "; a este ritmo se agota mañana hacia las " in sesion,
              f"two hours in at 80 %, the session says when it runs out: {sesion!r}")
    semana = b["Semanal, todos los modelos"].description
    comprobar(not any(p in semana for p in ("agota", "llega", "agotado")),
              f"minutes into the week, nothing of when it runs out: {semana!r}")
    comprobar(all(sin_cambios(f) for f in b.values()), "no action changes a bar")

    print("Money only in the newer spend object, with a cap:")
    comprobar(siguiente(v, registro, lambda: "Uso extra" in filas(v)),
              "the extra usage row comes")
    describir(v)
    extra = filas(v)["Uso extra"]
    comprobar(extra.description == "46,31 USD de 200,00 USD", "both amounts")
    comprobar(round(valor(extra)[0]) == 23, "its share of the cap is its value")
    comprobar(sin_cambios(extra), "no action changes it")

    print("Credits with a fraction of a cent, no cap:")
    comprobar(siguiente(v, registro,
                        lambda: filas(v)["Uso extra"].description.startswith("46,31 USD,")),
              "the row reads the rounded amount")
    describir(v)
    extra = filas(v)["Uso extra"]
    comprobar(extra.description == "46,31 USD, sin tope mensual", "the amount, no cap")
    comprobar(valor(extra) is None, "no value")
    comprobar(acciones(extra) == ["SetFocus"], "no action but taking the focus")
    comprobar("Uso extra, 46,31 USD, sin tope mensual" in v.description and
              "Uso extra 0" not in v.description, "the window says the amount, no percentage")

    print("Every window null, only the extra usage on:")
    comprobar(siguiente(v, registro, lambda: list(filas(v)) == ["Uso extra"]),
              "the extra usage row alone, no session or weekly bar")
    describir(v)
    extra = filas(v)["Uso extra"]
    comprobar(extra.description == "13,09 USD de 20.000,00 USD", "both amounts")
    comprobar(v.description == "Uso extra 0 por ciento; En vivo",
              f"the window says the row alone, live: {v.description!r}")

    cerrar(v)
    return resultado()


if __name__ == "__main__":
    if sys.argv[1] == "documentos":
        with open(sys.argv[2], "w") as f:
            json.dump(documentos(), f)
        sys.exit(0)
    sys.exit(leer(*sys.argv[2:4]))
