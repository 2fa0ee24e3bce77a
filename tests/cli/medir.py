#!/usr/bin/env python3
"""Measures which commands of one or more releases of the real CLI renew a token in a lived-in
home, and what each sends: the figures behind the renewal's table of releases.

    unshare -n -m -- python3 tests/cli/medir.py [--ordenes "plugin list,prompt"] CLI_BIN ...

CLI_BIN is a folder that holds `claude` (build/cli/VERSION/node_modules/.bin). For each
release: one home made by it (hogar.hacer_casa), then each command below, in a copy of that
home, once on an expired token and once on a token that the service refuses hours before its
stored expiry. One line per run: renewed or not, exit status, seconds, requests by path, each
prompt's model and bytes, the hooks' and MCP server's marks, transcripts written.
"""

import os
import shutil
import sys
import tempfile
import time

import hogar

PROMPT = ["-p", "test", "--model", "haiku", "--tools", "", "--system-prompt", ".",
          "--strict-mcp-config", "--settings", '{"disableAllHooks":true}',
          "--no-session-persistence"]
ORDENES = {"auth status": ["auth", "status"], "plugin list": ["plugin", "list"],
           "mcp list": ["mcp", "list"], "prompt": PROMPT}
# The token's expiry from now, in seconds, and what the service says to its refresh token.
ESTADOS = {"vencido": (-3600, "ok"), "rechazado": (8 * 3600, "ok"),
           "sin_refresco": (-3600, "invalid_grant")}


def medir(base, bin_cli, certs, plantilla, nombre, orden, estado):
    dir = tempfile.mkdtemp(prefix=f"{nombre.replace(' ', '_')}-{estado}-", dir=base)
    casa = hogar.copiar_casa(plantilla, os.path.join(dir, "casa"))
    vence, refresco = ESTADOS[estado]
    cred = hogar.escribir_credenciales(casa, hogar.credenciales(hogar.VIEJO, vence))
    antes = hogar.transcritos(casa)
    servicio = hogar.Servicio(certs, os.path.join(dir, "log.jsonl"), refresco)
    env = hogar.entorno(casa, [bin_cli, os.environ["PATH"]], certs, dir)
    env.update(hogar.COMO_LA_TARJETA)
    inicio = time.monotonic()
    try:
        salida, _ = hogar.correr([os.path.join(bin_cli, "claude"), *orden], env, casa, 120)
    except Exception as e:  # noqa: BLE001 - a time-out is a figure too
        salida = type(e).__name__
    segundos = time.monotonic() - inicio
    servicio.cerrar()
    with open(cred) as f:
        renovado = hogar.NUEVO in f.read()
    rutas = {}
    for p in servicio.peticiones():
        clave = p["host"].split(":")[0] + p["path"].split("?")[0]
        rutas[clave] = rutas.get(clave, 0) + 1
    prompts = [f"{(p['body'] or {}).get('model', '?')}:{p['bytes']}B"
               for p in servicio.peticiones(hogar.MENSAJES)]
    nuevos = [t for t in hogar.transcritos(casa) if t not in antes]
    print(f"  {nombre:12} {estado:12} renewed={'yes' if renovado else 'no '} exit={salida} "
          f"{segundos:5.1f}s requests={rutas} prompts={prompts} marks={hogar.marcas(casa)} "
          f"transcripts={len(nuevos)}", flush=True)


def main():
    args = sys.argv[1:]
    ordenes = ORDENES
    if args[:1] == ["--ordenes"]:
        ordenes = {n: ORDENES[n] for n in args[1].split(",")}
        args = args[2:]
    if not args:
        sys.exit(__doc__)
    base = tempfile.mkdtemp(prefix="tessaro-medir-")
    try:
        certs = hogar.aislar(base)
        for bin_cli in map(os.path.abspath, args):
            dir = tempfile.mkdtemp(prefix="release-", dir=base)
            _, version = hogar.correr([os.path.join(bin_cli, "claude"), "--version"],
                                      os.environ, dir)
            print(version.strip(), flush=True)
            plantilla = hogar.hacer_casa(dir, bin_cli, certs)
            for nombre, orden in ordenes.items():
                for estado in ESTADOS:
                    medir(dir, bin_cli, certs, plantilla, nombre, orden, estado)
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
