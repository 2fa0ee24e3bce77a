#!/usr/bin/env python3
"""Measures which commands of one or more releases of the real CLI renew a token in a lived-in
home, and what each sends: the figures behind the renewal's table of releases.

    unshare -n -m -- python3 tests/cli/medir.py [--ordenes "plugin list,prompt"] \
        [--estados vencido,casi] [--demoras 0,3,12] [--sin tools,system-prompt,...] CLI_BIN ...

CLI_BIN is a folder that holds `claude` (build/cli/VERSION/node_modules/.bin). For each
release: one home made by it (hogar.hacer_casa), then each command below, in a copy of that
home, in each state (by default an expired token, a token that the service refuses hours
before its stored expiry and a refused refresh token) and with the token endpoint answering
after each delay (by default at once). `--sin` leaves those flags (named without their dashes)
out of the prompt, as for a release that lacks them. One line per run: renewed or not, whether the refresh token left in
the file is one the service still takes, exit status, seconds, requests by path, each prompt's
model and bytes, the hooks' and MCP server's marks, transcripts written.
"""

import argparse
import os
import shutil
import tempfile
import time

import hogar

PROMPT = ["-p", "test", "--model", "haiku", "--tools", "", "--system-prompt", ".",
          "--strict-mcp-config", "--settings", '{"disableAllHooks":true}',
          "--no-session-persistence"]
ORDENES = {"auth status": ["auth", "status"], "plugin list": ["plugin", "list"],
           "mcp list": ["mcp", "list"], "prompt": PROMPT}
# The token's expiry from now, in seconds, the refresh tokens that the service takes, and
# whether it still takes the access token.
ESTADOS = {"vencido": (-3600, [hogar.REFRESCO_VIEJO], False),
           "rechazado": (8 * 3600, [hogar.REFRESCO_VIEJO], False),
           "sin_refresco": (-3600, [], False),
           "casi": (180, [hogar.REFRESCO_VIEJO], True),
           "casi_rechazado": (180, [hogar.REFRESCO_VIEJO], False)}


def sin(orden, flags):
    """The prompt without the flags given, and each one's value with it."""
    r, i = [], 0
    while i < len(orden):
        if orden[i] in flags:
            i += 1 if orden[i] in ("--strict-mcp-config", "--no-session-persistence") else 2
        else:
            r.append(orden[i])
            i += 1
    return r


def medir(base, bin_cli, certs, plantilla, nombre, orden, estado, demora):
    dir = tempfile.mkdtemp(prefix=f"{nombre.replace(' ', '_')}-{estado}-", dir=base)
    casa = hogar.copiar_casa(plantilla, os.path.join(dir, "casa"))
    vence, refrescos, vale = ESTADOS[estado]
    cred = hogar.escribir_credenciales(casa, hogar.credenciales(hogar.VIEJO, vence))
    antes = hogar.transcritos(casa)
    servicio = hogar.Servicio(certs, os.path.join(dir, "log.jsonl"), refrescos,
                              [hogar.VIEJO] if vale else [], demora)
    env = hogar.entorno(casa, [bin_cli, os.environ["PATH"]], certs, dir)
    env.update(hogar.COMO_LA_TARJETA)
    inicio = time.monotonic()
    try:
        salida, _ = hogar.correr([os.path.join(bin_cli, "claude"), *orden], env, casa, 120)
    except Exception as e:  # noqa: BLE001 - a time-out is a figure too
        salida = type(e).__name__
    segundos = time.monotonic() - inicio
    # A refresh still in flight when the CLI ended is answered, and spends its token, all the same.
    time.sleep(demora)
    vivos = servicio.vivos()
    servicio.cerrar()
    with open(cred) as f:
        renovado = hogar.NUEVO in f.read()
    vivo = hogar.refresco_en(cred) in vivos
    rutas = {}
    for p in servicio.peticiones():
        clave = p["host"].split(":")[0] + p["path"].split("?")[0]
        rutas[clave] = rutas.get(clave, 0) + 1
    prompts = [f"{(p['body'] or {}).get('model', '?')}:{p['bytes']}B"
               for p in servicio.peticiones(hogar.MENSAJES)]
    nuevos = [t for t in hogar.transcritos(casa) if t not in antes]
    print(f"  {nombre:12} {estado:12} {demora:4g}s renewed={'yes' if renovado else 'no '} "
          f"refresh-token-live={'yes' if vivo else 'no '} exit={salida} {segundos:5.1f}s "
          f"requests={rutas} prompts={prompts} marks={hogar.marcas(casa)} "
          f"transcripts={len(nuevos)}", flush=True)


def main():
    p = argparse.ArgumentParser(usage=__doc__)
    p.add_argument("--ordenes", default=",".join(ORDENES))
    p.add_argument("--estados", default="vencido,rechazado,sin_refresco")
    p.add_argument("--demoras", default="0")
    p.add_argument("--sin", default="")
    p.add_argument("bin", nargs="+")
    o = p.parse_args()
    ordenes = {n: ORDENES[n] for n in o.ordenes.split(",")}
    if "prompt" in ordenes:
        ordenes["prompt"] = sin(PROMPT, ["--" + f for f in o.sin.split(",") if f])
    base = tempfile.mkdtemp(prefix="tessaro-medir-")
    try:
        certs = hogar.aislar(base)
        for bin_cli in map(os.path.abspath, o.bin):
            dir = tempfile.mkdtemp(prefix="release-", dir=base)
            _, version = hogar.correr([os.path.join(bin_cli, "claude"), "--version"],
                                      os.environ, dir)
            print(version.strip(), flush=True)
            plantilla = hogar.hacer_casa(dir, bin_cli, certs)
            for nombre, orden in ordenes.items():
                for estado in o.estados.split(","):
                    for demora in map(float, o.demoras.split(",")):
                        medir(dir, bin_cli, certs, plantilla, nombre, orden, estado, demora)
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
