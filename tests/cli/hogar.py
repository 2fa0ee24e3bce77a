"""What the real-CLI tests share: the namespace they run in, the stand-in for the service on
port 443, and a home folder lived in by one release of the CLI, made as a user's is."""

import json
import os
import select
import shutil
import subprocess
import sys
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
SERVICIO = os.path.join(AQUI, "..", "support", "servicio_claude.py")
MCP = os.path.join(AQUI, "mcp_marca.py")
# Older releases refresh on console.anthropic.com.
HOSTS = "".join(f"127.0.0.1 {n}\n" for n in ("localhost", "api.anthropic.com",
                                             "platform.claude.com", "console.anthropic.com"))
PRIMERO, VIEJO, NUEVO = "token-primero", "token-viejo", "token-nuevo"
REFRESCO_VIEJO = "refresco-viejo"
USO, REFRESCO, MENSAJES = "/api/oauth/usage", "/v1/oauth/token", "/v1/messages"
ESPERA = 60  # the longest that any one wait may take, in seconds
# What the caller's environment must not bring along: the CLI would follow it elsewhere.
AJENAS = ("HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY", "NO_PROXY", "ANTHROPIC_API_KEY",
          "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_BASE_URL", "CLAUDE_CONFIG_DIR",
          "CLAUDE_CODE_OAUTH_TOKEN")
# What the card adds to the CLI's environment for a renewal.
COMO_LA_TARJETA = {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1", "DISABLE_PROMPT_CACHING": "1",
                   "CLAUDE_CODE_MAX_RETRIES": "1"}
# A user's hooks: each leaves its name in $HOME/marcas when it fires.
GANCHOS = {e: [{"hooks": [{"type": "command", "command": f'echo {e} >> "$HOME/marcas"'}]}]
           for e in ("SessionStart", "Stop")}


class Fallo(Exception):
    pass


def comprobar(condicion, que):
    if not condicion:
        raise Fallo(que)


def credenciales(token, vence_en):
    """The file as the CLI writes it, the access token valid `vence_en` seconds from now."""
    return {"claudeAiOauth": {"accessToken": token, "refreshToken": REFRESCO_VIEJO,
                              "expiresAt": int((time.time() + vence_en) * 1000),
                              "scopes": ["user:inference", "user:profile",
                                         "user:sessions:claude_code"],
                              "subscriptionType": "max"}}


def escribir_credenciales(casa, contenido):
    ruta = os.path.join(casa, ".claude", ".credentials.json")
    os.makedirs(os.path.dirname(ruta), exist_ok=True)
    with open(os.open(ruta, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        json.dump(contenido, f)
    return ruta


def mismo_espacio(tipo):
    """Whether this process shares the namespace of that type with the machine's first process."""
    try:
        return os.stat(f"/proc/self/ns/{tipo}").st_ino == os.stat(f"/proc/1/ns/{tipo}").st_ino
    except OSError:
        return False


def aislar(carpeta):
    """Loopback only, and the service's names on it: the CLI never reaches the real service."""
    enlaces = subprocess.run(["ip", "-o", "link", "show"], capture_output=True, text=True,
                             check=True).stdout.split("\n")
    if [e for e in enlaces if e.strip() and ": lo:" not in e] or mismo_espacio("mnt"):
        sys.exit(f"{sys.argv[0]}: run it inside `unshare -n -m`: it serves port 443 and mounts "
                 "over /etc/hosts")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    hosts = os.path.join(carpeta, "hosts")
    with open(hosts, "w") as f:
        f.write(HOSTS)
    subprocess.run(["mount", "--bind", hosts, "/etc/hosts"], check=True)
    certs = os.path.join(carpeta, "certs")
    subprocess.run([sys.executable, SERVICIO, "--make-certs", certs], check=True)
    return certs


class Servicio:
    """The stand-in on port 443, logging every request into `log`: it takes the access tokens
    `validos` and NUEVO, each of the refresh tokens `refrescos` once, and answers a refresh
    `demora` seconds late."""

    def __init__(self, certs, log, refrescos=(REFRESCO_VIEJO,), validos=(), demora=0):
        self.log, self.archivo_vivos = log, log + ".vivos"
        orden = [sys.executable, SERVICIO, "--cert", os.path.join(certs, "servicio.pem"),
                 "--key", os.path.join(certs, "servicio.key"), "--nuevo", NUEVO,
                 "--demora", str(demora), "--vivos", self.archivo_vivos, "--log", log,
                 "--port", "443"]
        for v in validos:
            orden += ["--valido", v]
        for r in refrescos:
            orden += ["--refresco", r]
        self.proceso = subprocess.Popen(orden, stdout=subprocess.PIPE, text=True)
        listo, _, _ = select.select([self.proceso.stdout], [], [], ESPERA)
        if not listo or not self.proceso.stdout.readline().strip():
            self.cerrar()
            raise Fallo("the server did not start")

    def peticiones(self, ruta=None):
        try:
            with open(self.log, encoding="utf-8") as f:
                todas = [json.loads(l) for l in f if l.strip()]
        except FileNotFoundError:
            todas = []
        return [p for p in todas if ruta is None or p["path"].split("?")[0] == ruta]

    def vivos(self):
        """The refresh tokens that it still takes."""
        with open(self.archivo_vivos, encoding="utf-8") as f:
            return json.load(f)

    def cerrar(self):
        self.proceso.terminate()
        self.proceso.wait()


def entorno(casa, path, certs, temporal):
    """The environment of a user's session, less what would lead the CLI elsewhere."""
    e = {k: v for k, v in os.environ.items() if k not in AJENAS}
    e.update(HOME=casa, PATH=os.pathsep.join(path), XDG_RUNTIME_DIR=temporal, TMPDIR=temporal,
             NODE_EXTRA_CA_CERTS=os.path.join(certs, "ca.pem"))
    return e


def correr(orden, env, cwd, limite=ESPERA):
    r = subprocess.run(orden, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=limite)
    return r.returncode, r.stdout + r.stderr


def refresco_en(ruta):
    """The refresh token that the credentials file holds, if any."""
    try:
        with open(ruta) as f:
            return json.load(f).get("claudeAiOauth", {}).get("refreshToken")
    except (OSError, ValueError, AttributeError):
        return None


def marcas(casa):
    try:
        with open(os.path.join(casa, "marcas")) as f:
            return f.read().split()
    except FileNotFoundError:
        return []


def transcritos(casa):
    proyectos = os.path.join(casa, ".claude", "projects")
    return sorted(os.path.join(d, n) for d, _, ns in os.walk(proyectos) for n in ns)


def hacer_casa(base, bin_cli, certs):
    """A home as a user's is: the CLI given a valid token, an MCP server and two hooks, and run
    once on a prompt in a project folder. The hooks' and the server's marks, and the
    transcript, show that each of them works there; the marks are then cleared."""
    casa = os.path.join(base, "casa")
    temporal = os.path.join(base, "tmp-casa")
    proyecto = os.path.join(casa, "proyecto")
    os.makedirs(proyecto)
    os.makedirs(temporal)
    escribir_credenciales(casa, credenciales(PRIMERO, 8 * 3600))
    with open(os.path.join(casa, ".claude", "settings.json"), "w") as f:
        json.dump({"hooks": GANCHOS}, f)
    servicio = Servicio(certs, os.path.join(base, "casa.jsonl"), validos=[PRIMERO])
    env = entorno(casa, [bin_cli, os.environ["PATH"]], certs, temporal)
    claude = os.path.join(bin_cli, "claude")
    try:
        salida = correr([claude, "mcp", "add", "-s", "user", "marca", "--", sys.executable, MCP],
                        env, proyecto)
        comprobar(salida[0] == 0, f"claude mcp add: {salida}")
        salida = correr([claude, "-p", "hola"], env, proyecto, 120)
        comprobar(salida[0] == 0, f"the first prompt: {salida}")
    finally:
        servicio.cerrar()
    hechas = marcas(casa)
    for m in ("SessionStart", "Stop", "mcp"):
        comprobar(m in hechas, f"the home's first run left no {m} mark: {hechas}")
    comprobar(transcritos(casa), "the home's first run wrote no transcript")
    os.remove(os.path.join(casa, "marcas"))
    shutil.rmtree(temporal)
    return casa


def copiar_casa(plantilla, destino):
    shutil.copytree(plantilla, destino, symlinks=True)
    return destino
