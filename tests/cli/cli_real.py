#!/usr/bin/env python3
"""The card's token renewal with one release of the real Claude Code CLI, in a home that this
release has lived in, against a local stand-in for the service (tests/support/servicio_claude.py).

Run as root inside a private network namespace (loopback only) and a private mount namespace,
under an X server; `make test-cli` does it for every release it pins, side by side:

    unshare -n -m -- xvfb-run -a python3 tests/cli/cli_real.py PROGRAM CLI_BIN [CASE ...]

PROGRAM is the test program (tessaro_prueba), CLI_BIN the folder that holds the real `claude`.
The home is made once (hogar.hacer_casa: a valid token, a user's hooks and MCP server, one
prompt); each case runs the card on a copy of it, its token left to expire, close to expiry or
refused, the token endpoint answering at once or late, each refresh token taken once. The CLI
trusts the server's test CA through NODE_EXTRA_CA_CERTS, the card through its command line.
Exit status 0 when every case passes.
"""

import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import hogar
from hogar import Fallo, comprobar, MENSAJES, NUEVO, REFRESCO, USO, VIEJO

URL = "https://api.anthropic.com/api/oauth/usage"
SIN_TOKEN = "Sin token. Inicia sesion en Claude Code."
NO_RENOVADO = "No se pudo renovar. Abre Claude Code."
VENCIDO = "Token vencido. Toca el boton TOKEN."
CALMA = 4  # how long nothing more must happen, in seconds
# What was measured of the releases (tests/cli/medir.py), as the card's table has it. From
# which one the prompt renews a token refused before its stored expiry, and from which one it
# waits for the refresh of a token close to its expiry that the service still takes (the card
# runs nothing for such a token before).
RECHAZO_DESDE = (2, 1, 229)
ESPERA_CERCA_DESDE = (2, 1, 20)
# From which one the CLI empties the file when the refresh token is refused.
VACIA_DESDE = (2, 1, 229)
# From which one the CLI takes --tools, and --no-session-persistence; and from which one it
# sends no warm-up requests to its agents' models with the card's environment.
HERRAMIENTAS_DESDE = (2, 0, 31)
SIN_TRANSCRITO_DESDE = (2, 0, 64)
SIN_CALENTAR_DESDE = (2, 0, 65)
# Every prompt request of one renewal together. A release without --tools sends its whole tool
# list, about 48 KB a request on 2.0.30, and up to three of them a renewal.
TOPE_BYTES = 8 * 1024
TOPE_SIN_HERRAMIENTAS = 160 * 1024
# The CLI's own one-token request to read the account's limits, sent before a prompt by 2.0
# and early 2.1: no prompt of the card's, but counted in the bytes.
CUOTA = [{"role": "user", "content": "quota"}]


def matar_restos(casa):
    """Ends what the card started and left behind: every process with this home folder."""
    marca = ("HOME=" + casa).encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if marca in f.read().split(b"\0"):
                    os.kill(int(pid), signal.SIGKILL)
        except (OSError, ProcessLookupError):
            pass


class Escena:
    """One server, one copy of the lived-in home and one card on them; cerrar() ends it all."""

    def __init__(self, r, nombre, credencial, refrescos=(hogar.REFRESCO_VIEJO,), validos=(),
                 demora=0, donde="path"):
        self.r = r
        self.dir = tempfile.mkdtemp(prefix=nombre + "-", dir=r.base)
        self.casa = hogar.copiar_casa(r.plantilla, os.path.join(self.dir, "casa"))
        self.cred = hogar.escribir_credenciales(self.casa, credencial)
        self.antes = hogar.transcritos(self.casa)
        self.registro = os.path.join(self.dir, "renovaciones")
        self.lineas = queue.Queue()
        self.ultimos = []
        self.servicio = self.tarjeta = self.errores = None
        self.refrescos, self.validos, self.demora, self.donde = refrescos, validos, demora, donde

    def poner_claude(self, carpeta):
        os.makedirs(carpeta, exist_ok=True)
        os.symlink(os.path.realpath(os.path.join(self.r.bin, "claude")),
                   os.path.join(carpeta, "claude"))

    def search_path(self):
        """The card's search path, and `claude` where the case puts it."""
        if self.donde == "path":
            return [self.r.bin, os.environ["PATH"]]
        if self.donde == "nativo":
            # Where the native installer puts it, which no menu-started session has on its path.
            self.poner_claude(os.path.join(self.casa, ".local", "bin"))
            return [os.environ["PATH"]]
        # nvm's folders, with each node's own `node` beside it: the card's search path has no
        # node at all, which a release that is a node script needs. An older node's `claude`
        # would fail.
        nodos = os.path.join(self.casa, ".nvm", "versions", "node")
        self.poner_claude(os.path.join(nodos, "v22.1.0", "bin"))
        os.symlink(shutil.which("node"), os.path.join(nodos, "v22.1.0", "bin", "node"))
        viejo = os.path.join(nodos, "v9.11.2", "bin")
        os.makedirs(viejo)
        with open(os.path.join(viejo, "claude"), "w") as f:
            f.write('#!/bin/sh\necho nvm-viejo >> "$HOME/marcas"\nexit 1\n')
        os.chmod(os.path.join(viejo, "claude"), 0o755)
        return [os.path.join(self.dir, "sin-node")]

    def arrancar(self):
        self.servicio = hogar.Servicio(self.r.certs, os.path.join(self.dir, "peticiones.jsonl"),
                                       self.refrescos, self.validos, self.demora)
        path = self.search_path()
        entorno = hogar.entorno(self.casa, path, self.r.certs, self.dir)
        self.errores = open(os.path.join(self.dir, "tarjeta.err"), "w")
        # Started as from a menu: in the home folder.
        self.tarjeta = subprocess.Popen(
            [self.r.programa, "--mandos", URL, os.path.join(self.r.certs, "ca.pem"),
             self.registro],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.errores, text=True,
            env=entorno, cwd=self.casa)
        threading.Thread(target=self.leer_salida, daemon=True).start()
        self.linea("mostrada", "the card's first frame")

    def leer_salida(self):
        for linea in self.tarjeta.stdout:
            self.lineas.put(linea.rstrip("\n"))

    def linea(self, comienzo, que):
        hasta = time.monotonic() + hogar.ESPERA
        while time.monotonic() < hasta:
            try:
                linea = self.lineas.get(timeout=max(0.0, hasta - time.monotonic()))
            except queue.Empty:
                break
            if linea.startswith(comienzo):
                return linea
        raise Fallo(f"{que}: not within {hogar.ESPERA} s")

    def orden(self, texto):
        self.tarjeta.stdin.write(texto + "\n")
        self.tarjeta.stdin.flush()

    def textos(self):
        self.orden("leer")
        self.ultimos = self.linea("textos", "the card's texts").split(" | ")[1:]
        return self.ultimos

    def peticiones(self, ruta=None):
        return self.servicio.peticiones(ruta)

    def renovaciones(self):
        try:
            with open(self.registro) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def esperar(self, condicion, que):
        hasta = time.monotonic() + hogar.ESPERA
        while not condicion():
            if time.monotonic() > hasta:
                raise Fallo(f"{que}: not within {hogar.ESPERA} s")
            time.sleep(0.2)

    def muestra(self, texto):
        return any(texto in t for t in self.textos())

    def cerrar(self):
        if self.tarjeta:
            try:
                self.orden("escape")
                self.tarjeta.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                self.tarjeta.kill()
                self.tarjeta.wait()
        if self.errores:
            self.errores.close()
        matar_restos(self.casa)
        if self.servicio:
            self.servicio.cerrar()

    def informe(self):
        lineas = [f"  renewals recorded (1 renewed, 0 failed, 2 killed): {self.renovaciones()}",
                  f"  last texts on the card: {self.ultimos}", "  requests the server received:"]
        for p in self.peticiones() if self.servicio else []:
            quien = {VIEJO: "old", NUEVO: "new"}.get(p["bearer"], "-")
            modelo = (p["body"] or {}).get("model", "") if isinstance(p["body"], dict) else ""
            lineas.append(f"    {p['method']} {p['host']}{p['path']} token {quien} "
                          f"{p['bytes']} B {modelo}")
        if self.errores:
            self.errores.flush()
            with open(self.errores.name) as f:
                lineas += ["  the card's standard error:"]
                lineas += ["    " + l for l in f.read().splitlines()]
        return "\n".join(lineas)


def calentar(p):
    return "Warmup" in json.dumps((p["body"] or {}).get("messages"))


def prompts(e, renovaciones=1):
    """The prompt requests: every one to the smallest model, all of them within the cap, one
    prompt at most (sent again after a refusal). Before 2.0.65 the CLI's own warm-up requests
    go along, to whatever model its agents use; they count in the bytes, against the cap of
    that many renewals where the release has no --tools."""
    todas = e.peticiones(MENSAJES)
    v = e.r.version
    propias = [p for p in todas if (p["body"] or {}).get("messages") != CUOTA
               and not (v < SIN_CALENTAR_DESDE and calentar(p))]
    modelos = {(p["body"] or {}).get("model", "") for p in propias}
    comprobar(all("haiku" in m for m in modelos), f"a prompt to {modelos}")
    total = sum(p["bytes"] for p in todas)
    tope = TOPE_BYTES if v >= HERRAMIENTAS_DESDE else TOPE_SIN_HERRAMIENTAS * renovaciones
    comprobar(total <= tope, f"{total} bytes of prompts, more than {tope}")
    distintos = {json.dumps(p["body"]["messages"]) for p in propias}
    comprobar(len(distintos) <= 1, f"{len(distintos)} prompts: {distintos}")
    for d in distintos:
        comprobar('"test"' in d, f"a prompt that is not the card's: {d[:200]}")
    return len(todas), total


def limpio(e):
    """No hook fired, no MCP server started, no transcript written where the release has the
    flag that prevents it."""
    comprobar(not hogar.marcas(e.casa), f"marks left: {hogar.marcas(e.casa)}")
    nuevos = [t for t in hogar.transcritos(e.casa) if t not in e.antes]
    if e.r.version >= SIN_TRANSCRITO_DESDE:
        comprobar(not nuevos, f"a transcript was written: {nuevos}")


def en_calma(e, renovaciones):
    """Nothing more happens: no further renewal starts, even on a query by hand."""
    e.orden("refrescar")
    time.sleep(CALMA)
    comprobar(e.renovaciones() == renovaciones,
              f"renewals {e.renovaciones()}, {renovaciones} expected")


def refresco_vivo(e):
    """The file's refresh token is one that the service still takes: the next renewal works."""
    refresco = hogar.refresco_en(e.cred)
    comprobar(refresco in e.servicio.vivos(),
              f"the file's refresh token {refresco} is spent or unknown; the service takes "
              f"{e.servicio.vivos()}")


def renovado(e):
    e.esperar(lambda: e.renovaciones() == ["1"], "one renewal that renewed")
    e.esperar(lambda: [p for p in e.peticiones(USO) if p["bearer"] == NUEVO],
              "a query with the new token")
    e.esperar(lambda: e.muestra("EN VIVO") and e.muestra("12%"), "the figures on the card")
    # A token past its stored expiry is not sent at all: the card renews it first.
    comprobar({p["bearer"] for p in e.peticiones(USO)} <= {VIEJO, NUEVO}, "a query with another token")
    comprobar(len(e.peticiones(REFRESCO)) == 1, f"{len(e.peticiones(REFRESCO))} refreshes")
    with open(e.cred) as f:
        comprobar(json.load(f)["claudeAiOauth"]["accessToken"] == NUEVO, "the file not renewed")
    refresco_vivo(e)
    comprobar(not e.muestra(SIN_TOKEN), "the card signed out")
    limpio(e)
    return prompts(e)


def caso_vencido(e):
    """The token left to expire: renewed, the next query carries the new one, and the file holds
    a refresh token that the service still takes, however late the service answers."""
    return renovado(e)


def caso_nativo(e):
    """`claude` only in ~/.local/bin, which the card's search path lacks: found there all the same."""
    return renovado(e)


def caso_nvm(e):
    """`claude` only in nvm's folders, the newest node's first, and no node on the card's
    search path: a release that is a node script finds the node beside it."""
    return renovado(e)


def caso_cerca(e):
    """A token 3 minutes from its expiry, which the service still takes, TOKEN pressed, the
    refresh answered 12 s late: renewed where the prompt waits for that. Before, the card runs
    nothing: the CLI would end before the refresh is saved, and the token is renewed once it
    has expired."""
    e.esperar(lambda: e.muestra("EN VIVO"), "the figures on the card")
    e.orden("token")
    if e.r.version >= ESPERA_CERCA_DESDE:
        return renovado(e)
    e.esperar(lambda: e.renovaciones() == ["1"], "the renewal by hand counted good")
    e.esperar(lambda: len(e.peticiones(USO)) >= 2, "the query after the renewal")
    comprobar(not e.muestra(NO_RENOVADO), "a failure on the card")
    otras = [p["path"] for p in e.peticiones() if p["path"].split("?")[0] != USO]
    comprobar(not otras, f"the CLI was run and sent {otras}")
    refresco_vivo(e)
    limpio(e)
    return 0, 0


def caso_refresco_rechazado(e):
    """The refresh token refused: the CLI empties the file; the card says so and stops. Before
    2.1.229 the CLI leaves the file as it was: two failed renewals, and the card stops there."""
    if e.r.version >= VACIA_DESDE:
        fallos, texto = ["0"], SIN_TOKEN
    else:
        fallos, texto = ["0", "0"], VENCIDO
    e.esperar(lambda: e.renovaciones() == fallos, f"{len(fallos)} failed renewals")
    e.esperar(lambda: e.muestra(texto), f"{texto} on the card")
    en_calma(e, fallos)
    comprobar(e.muestra(texto), f"{texto} went from the card")
    limpio(e)
    return prompts(e, len(fallos))


def caso_token_a_mano(e):
    """TOKEN pressed on a valid token: nothing due, nothing sent, no failure."""
    e.esperar(lambda: e.muestra("EN VIVO"), "the figures on the card")
    e.orden("token")
    e.esperar(lambda: e.renovaciones() == ["1"], "the renewal by hand counted good")
    e.esperar(lambda: len(e.peticiones(USO)) >= 2, "the query after the renewal")
    e.esperar(lambda: e.muestra("EN VIVO"), "the figures back on the card")
    comprobar(not e.muestra(NO_RENOVADO), "a failure on the card")
    otras = [p["path"] for p in e.peticiones() if p["path"].split("?")[0] != USO]
    comprobar(not otras, f"the CLI sent {otras}")
    limpio(e)
    return 0, 0


def caso_rechazado_y_vigente(e):
    """A token refused hours before its stored expiry: one prompt where that renews it, and
    nothing where it does not."""
    if e.r.version >= RECHAZO_DESDE:
        e.esperar(lambda: e.renovaciones() == ["1"], "one renewal that renewed")
        e.esperar(lambda: e.muestra("EN VIVO"), "the figures on the card")
        refresco_vivo(e)
    else:
        e.esperar(lambda: e.renovaciones() == ["0", "0"], "two failed automatic renewals")
        e.esperar(lambda: e.muestra(VENCIDO), "the expired token's text on the card")
        en_calma(e, ["0", "0"])
        otras = [p["path"] for p in e.peticiones() if p["path"].split("?")[0] != USO]
        comprobar(not otras, f"the CLI was run and sent {otras}")
    limpio(e)
    n, total = len(e.peticiones(MENSAJES)), sum(p["bytes"] for p in e.peticiones(MENSAJES))
    comprobar(total <= 2 * TOPE_BYTES, f"{total} bytes of prompts")
    return n, total


def caducado():
    return hogar.credenciales(VIEJO, -3600)


CASOS = {
    "vencido": (caso_vencido, caducado, {}),
    "vencido_3s": (caso_vencido, caducado, {"demora": 3}),
    "vencido_12s": (caso_vencido, caducado, {"demora": 12}),
    "cerca_12s": (caso_cerca, lambda: hogar.credenciales(VIEJO, 180),
                  {"demora": 12, "validos": [VIEJO]}),
    "refresco_rechazado": (caso_refresco_rechazado, caducado, {"refrescos": []}),
    "token_a_mano": (caso_token_a_mano, lambda: hogar.credenciales(NUEVO, 8 * 3600), {}),
    "rechazado_y_vigente": (caso_rechazado_y_vigente,
                            lambda: hogar.credenciales(VIEJO, 8 * 3600), {}),
    "nativo": (caso_nativo, caducado, {"donde": "nativo"}),
    "nvm": (caso_nvm, caducado, {"donde": "nvm"}),
}


class Release:
    def __init__(self, base, programa, bin_cli):
        self.base, self.programa, self.bin = base, programa, bin_cli
        _, texto = hogar.correr([os.path.join(bin_cli, "claude"), "--version"], os.environ, base)
        self.texto = texto.strip()
        self.version = tuple(int(x) for x in self.texto.split()[0].split("."))
        self.certs = hogar.aislar(base)
        self.plantilla = hogar.hacer_casa(os.path.join(base, "plantilla"), bin_cli, self.certs)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    programa, bin_cli = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    elegidos = sys.argv[3:] or list(CASOS)
    base = tempfile.mkdtemp(prefix="tessaro-cli-")
    fallidos = []
    try:
        os.makedirs(os.path.join(base, "plantilla"))
        inicio = time.monotonic()
        r = Release(base, programa, bin_cli)
        print(f"{r.texto}: lived-in home made ({time.monotonic() - inicio:.1f} s)", flush=True)
        for nombre in elegidos:
            caso, credencial, opciones = CASOS[nombre]
            inicio = time.monotonic()
            e = Escena(r, nombre, credencial(), **opciones)
            try:
                e.arrancar()
                n, total = caso(e)
                print(f"ok    {r.texto} {nombre} ({time.monotonic() - inicio:.1f} s; "
                      f"{n} prompt requests, {total} B)", flush=True)
            except Exception as f:  # noqa: BLE001 - every failure is the case's, and reported
                fallidos.append(nombre)
                print(f"FAIL  {r.texto} {nombre}: {f}\n{e.informe()}", flush=True)
            finally:
                e.cerrar()
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print(f"{len(elegidos) - len(fallidos)} of {len(elegidos)} cases passed")
    sys.exit(1 if fallidos else 0)


if __name__ == "__main__":
    main()
