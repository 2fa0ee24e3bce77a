#!/usr/bin/env python3
"""The card's token renewal with the real Claude Code CLI, against a local stand-in for the
service's two hosts (tests/support/servicio_claude.py).

Run as root inside a private network namespace (loopback only) and a private mount namespace,
under an X server; `make test-cli` does it all:

    unshare -n -m -- xvfb-run -a python3 tests/cli/cli_real.py PROGRAM CLI_FOLDER [CASE ...]

PROGRAM is the test program (tessaro_prueba), CLI_FOLDER the folder that holds the real
`claude`. It brings loopback up and bind-mounts a hosts file that sends api.anthropic.com and
platform.claude.com there, where the server listens on port 443; the CLI trusts the server's
test CA through NODE_EXTRA_CA_CERTS, the card through its command line. Each case has a home
folder of its own. Exit status 0 when every case passes.
"""

import json
import os
import queue
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
SERVICIO = os.path.join(AQUI, "..", "support", "servicio_claude.py")
HOSTS = "127.0.0.1 localhost\n127.0.0.1 api.anthropic.com\n127.0.0.1 platform.claude.com\n"
URL = "https://api.anthropic.com/api/oauth/usage"
VIEJO, NUEVO = "token-viejo", "token-nuevo"
USO, REFRESCO, MENSAJES = "/api/oauth/usage", "/v1/oauth/token", "/v1/messages"
SIN_TOKEN = "Sin token. Inicia sesion en Claude Code."
NO_RENOVADO = "No se pudo renovar. Abre Claude Code."
VENCIDO = "Token vencido. Toca el boton TOKEN."
ESPERA = 60  # the longest that any one wait may take, in seconds
CALMA = 4  # how long nothing more must happen, in seconds
# What the card's environment must not bring along: the CLI would follow it elsewhere.
AJENAS = ("HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY", "NO_PROXY", "ANTHROPIC_API_KEY",
          "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_BASE_URL", "CLAUDE_CONFIG_DIR",
          "CLAUDE_CODE_OAUTH_TOKEN")


class Fallo(Exception):
    pass


def ms_desde_ahora(segundos):
    return int((time.time() + segundos) * 1000)


def credenciales(token, vence_en):
    return {"claudeAiOauth": {"accessToken": token, "refreshToken": "refresco-viejo",
                              "expiresAt": ms_desde_ahora(vence_en),
                              "scopes": ["user:inference", "user:profile",
                                         "user:sessions:claude_code"],
                              "subscriptionType": "max"}}


def mismo_espacio(tipo):
    """Whether this process shares the namespace of that type with the machine's first process."""
    try:
        return os.stat(f"/proc/self/ns/{tipo}").st_ino == os.stat(f"/proc/1/ns/{tipo}").st_ino
    except OSError:
        return False


def aislar(carpeta):
    enlaces = subprocess.run(["ip", "-o", "link", "show"], capture_output=True, text=True,
                             check=True).stdout.split("\n")
    if [e for e in enlaces if e.strip() and ": lo:" not in e] or mismo_espacio("mnt"):
        sys.exit("cli_real.py: run it inside `unshare -n -m`: it serves port 443 and mounts "
                 "over /etc/hosts")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    hosts = os.path.join(carpeta, "hosts")
    with open(hosts, "w") as f:
        f.write(HOSTS)
    subprocess.run(["mount", "--bind", hosts, "/etc/hosts"], check=True)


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
    """One server, one home folder and one card on them; cerrar() ends all of it."""

    def __init__(self, base, nombre, programa, cli, credencial, refresco="ok", antiguo=False):
        self.dir = tempfile.mkdtemp(prefix=nombre + "-", dir=base)
        self.casa = os.path.join(self.dir, "casa")
        os.makedirs(os.path.join(self.casa, ".claude"))
        self.cred = os.path.join(self.casa, ".claude", ".credentials.json")
        with open(os.open(self.cred, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            json.dump(credencial, f)
        self.log = os.path.join(self.dir, "peticiones.jsonl")
        self.registro = os.path.join(self.dir, "renovaciones")
        self.lineas = queue.Queue()
        self.ultimos = []
        self.servidor = self.tarjeta = self.errores = None
        self.base, self.programa, self.cli = base, programa, cli
        self.refresco, self.antiguo = refresco, antiguo

    def arrancar(self):
        certs = os.path.join(self.base, "certs")
        refresco, cli, programa = self.refresco, self.cli, self.programa
        self.servidor = subprocess.Popen(
            [sys.executable, SERVICIO, "--cert", os.path.join(certs, "servicio.pem"),
             "--key", os.path.join(certs, "servicio.key"), "--nuevo", NUEVO,
             "--refresco", refresco, "--log", self.log, "--port", "443"],
            stdout=subprocess.PIPE, text=True)
        listo, _, _ = select.select([self.servidor.stdout], [], [], ESPERA)
        if not listo or not self.servidor.stdout.readline().strip():
            raise Fallo("the server did not start")
        path = [cli, os.environ["PATH"]]
        if self.antiguo:
            path.insert(0, self.cli_antiguo(cli))
        entorno = {k: v for k, v in os.environ.items() if k not in AJENAS}
        # The CLI's temporary files go where the case's are removed.
        entorno.update(HOME=self.casa, PATH=os.pathsep.join(path), XDG_RUNTIME_DIR=self.dir,
                       TMPDIR=self.dir, NODE_EXTRA_CA_CERTS=os.path.join(certs, "ca.pem"))
        self.errores = open(os.path.join(self.dir, "tarjeta.err"), "w")
        self.tarjeta = subprocess.Popen(
            [programa, "--mandos", URL, os.path.join(certs, "ca.pem"), self.registro],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.errores, text=True,
            env=entorno, cwd=self.dir)
        threading.Thread(target=self.leer_salida, daemon=True).start()
        self.linea("mostrada", "the card's first frame")

    def cli_antiguo(self, cli):
        """A CLI that knows only -p, as one before the status query: the real one behind it."""
        carpeta = os.path.join(self.dir, "antiguo")
        os.makedirs(carpeta)
        guion = os.path.join(carpeta, "claude")
        with open(guion, "w") as f:
            f.write('#!/bin/sh\necho "$*" >> "$HOME/llamadas"\n[ "$1" = -p ] || exit 1\n'
                    f'exec "{os.path.join(cli, "claude")}" "$@"\n')
        os.chmod(guion, 0o755)
        return carpeta

    def leer_salida(self):
        for linea in self.tarjeta.stdout:
            self.lineas.put(linea.rstrip("\n"))

    def linea(self, comienzo, que):
        hasta = time.monotonic() + ESPERA
        while time.monotonic() < hasta:
            try:
                linea = self.lineas.get(timeout=max(0.0, hasta - time.monotonic()))
            except queue.Empty:
                break
            if linea.startswith(comienzo):
                return linea
        raise Fallo(f"{que}: not within {ESPERA} s")

    def orden(self, texto):
        self.tarjeta.stdin.write(texto + "\n")
        self.tarjeta.stdin.flush()

    def textos(self):
        self.orden("leer")
        self.ultimos = self.linea("textos", "the card's texts").split(" | ")[1:]
        return self.ultimos

    def peticiones(self, ruta=None):
        try:
            with open(self.log, encoding="utf-8") as f:
                todas = [json.loads(l) for l in f if l.strip()]
        except FileNotFoundError:
            todas = []
        return [p for p in todas if ruta is None or p["path"].split("?")[0] == ruta]

    def renovaciones(self):
        try:
            with open(self.registro) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def llamadas(self):
        try:
            with open(os.path.join(self.casa, "llamadas")) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def transcritos(self):
        proyectos = os.path.join(self.casa, ".claude", "projects")
        return [os.path.join(d, n) for d, _, ns in os.walk(proyectos) for n in ns]

    def esperar(self, condicion, que):
        hasta = time.monotonic() + ESPERA
        while not condicion():
            if time.monotonic() > hasta:
                raise Fallo(f"{que}: not within {ESPERA} s")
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
        if self.servidor:
            self.servidor.terminate()
            self.servidor.wait()

    def informe(self):
        lineas = [f"  renewals recorded (1 renewed, 0 failed, 2 killed): {self.renovaciones()}",
                  f"  last texts on the card: {self.ultimos}", "  requests the server received:"]
        for p in self.peticiones():
            quien = "old" if p["bearer"] == VIEJO else "new" if p["bearer"] == NUEVO else "-"
            lineas.append(f"    {p['method']} {p['host']}{p['path']} token {quien}")
        if self.errores:
            self.errores.flush()
            with open(self.errores.name) as f:
                lineas += ["  the card's standard error:"]
                lineas += ["    " + l for l in f.read().splitlines()]
        return "\n".join(lineas)


def comprobar(condicion, que):
    if not condicion:
        raise Fallo(que)


def sin_coste(e):
    comprobar(not e.peticiones(MENSAJES), "a prompt went to /v1/messages")
    comprobar(not e.transcritos(), f"a transcript was written: {e.transcritos()}")
    comprobar(not e.peticiones("/api/hello"), "the CLI's other traffic was not turned off")


def en_calma(e, renovaciones):
    """Nothing more happens: no further renewal starts, even on a query by hand."""
    e.orden("refrescar")
    time.sleep(CALMA)
    comprobar(e.renovaciones() == renovaciones,
              f"renewals {e.renovaciones()}, {renovaciones} expected")


def caso_vencido(e):
    """The token within minutes of its expiry: refused, renewed by the status query."""
    e.esperar(lambda: e.renovaciones() == ["1"], "one renewal that renewed")
    e.esperar(lambda: [p for p in e.peticiones(USO) if p["bearer"] == NUEVO],
              "a query with the new token")
    e.esperar(lambda: e.muestra("EN VIVO") and e.muestra("12%"), "the figures on the card")
    comprobar(e.peticiones(USO)[0]["bearer"] == VIEJO, "the first query did not send the old token")
    comprobar(len(e.peticiones(REFRESCO)) == 1, f"{len(e.peticiones(REFRESCO))} refreshes")
    sin_coste(e)
    with open(e.cred) as f:
        comprobar(json.load(f)["claudeAiOauth"]["accessToken"] == NUEVO, "the file not renewed")


def caso_refresco_rechazado(e):
    """The refresh token refused: the CLI empties the file; the card says so and stops."""
    e.esperar(lambda: e.renovaciones() == ["0"], "one failed renewal")
    e.esperar(lambda: e.muestra(SIN_TOKEN), "Sin token on the card")
    en_calma(e, ["0"])
    comprobar(e.muestra(SIN_TOKEN), "Sin token went from the card")
    comprobar(len(e.peticiones(REFRESCO)) == 1, f"{len(e.peticiones(REFRESCO))} refreshes")
    sin_coste(e)


def caso_token_a_mano(e):
    """TOKEN pressed on a valid token: nothing due, nothing sent, no failure."""
    e.esperar(lambda: e.muestra("EN VIVO"), "the figures on the card")
    e.orden("token")
    e.esperar(lambda: e.renovaciones() == ["1"], "the renewal by hand counted good")
    e.esperar(lambda: len(e.peticiones(USO)) >= 2, "the query after the renewal")
    e.esperar(lambda: e.muestra("EN VIVO"), "the figures back on the card")
    comprobar(not e.muestra(NO_RENOVADO), "a failure on the card")
    comprobar(not e.peticiones(REFRESCO), "a refresh of a valid token")
    sin_coste(e)


def caso_rechazado_y_vigente(e):
    """A token refused hours before its stored expiry: the status query cannot help."""
    e.esperar(lambda: e.renovaciones() == ["0", "0"], "two failed automatic renewals")
    e.esperar(lambda: e.muestra(VENCIDO), "the expired token's text on the card")
    en_calma(e, ["0", "0"])
    comprobar(not e.peticiones(REFRESCO), "a refresh of a token that was not near its expiry")
    sin_coste(e)


def caso_cli_antiguo(e):
    """A CLI without the status query: the way back, claude -p "test", runs once and renews."""
    e.esperar(lambda: e.renovaciones() == ["1"], "one renewal that renewed")
    e.esperar(lambda: e.muestra("EN VIVO"), "the figures on the card")
    comprobar(e.llamadas() == ["auth status", "-p test"], f"the CLI was run as {e.llamadas()}")
    comprobar(len(e.peticiones(REFRESCO)) == 1, f"{len(e.peticiones(REFRESCO))} refreshes")
    # What the way back costs, and why it is only the way back.
    comprobar(e.peticiones(MENSAJES), "the way back sent no prompt: was it run?")


CASOS = {
    "vencido": (caso_vencido, credenciales(VIEJO, 120), {}),
    "refresco_rechazado": (caso_refresco_rechazado, credenciales(VIEJO, 120),
                           {"refresco": "invalid_grant"}),
    "token_a_mano": (caso_token_a_mano, credenciales(NUEVO, 8 * 3600), {}),
    "rechazado_y_vigente": (caso_rechazado_y_vigente, credenciales(VIEJO, 8 * 3600), {}),
    "cli_antiguo": (caso_cli_antiguo, credenciales(VIEJO, 120), {"antiguo": True}),
}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    programa, cli = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    elegidos = sys.argv[3:] or list(CASOS)
    base = tempfile.mkdtemp(prefix="tessaro-cli-")
    fallidos = []
    try:
        aislar(base)
        subprocess.run([sys.executable, SERVICIO, "--make-certs", os.path.join(base, "certs")],
                       check=True)
        for nombre in elegidos:
            caso, credencial, opciones = CASOS[nombre]
            inicio = time.monotonic()
            e = Escena(base, nombre, programa, cli, credencial, **opciones)
            try:
                e.arrancar()
                caso(e)
                print(f"ok    {nombre} ({time.monotonic() - inicio:.1f} s)", flush=True)
            except Exception as f:  # noqa: BLE001 - every failure is the case's, and reported
                fallidos.append(nombre)
                print(f"FAIL  {nombre}: {f}\n{e.informe()}", flush=True)
            finally:
                e.cerrar()
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print(f"{len(elegidos) - len(fallidos)} of {len(elegidos)} cases passed")
    sys.exit(1 if fallidos else 0)


if __name__ == "__main__":
    main()
