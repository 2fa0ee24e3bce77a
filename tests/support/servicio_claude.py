#!/usr/bin/env python3
"""The service's two hosts as the card and the real Claude Code CLI meet them, for the tests
that run that CLI (Python 3 standard library and the openssl command).

Make a test CA and a certificate for both host names, valid for 30 days, into a folder:

    servicio_claude.py --make-certs DIR     DIR/ca.pem, DIR/servicio.pem, DIR/servicio.key

Serve until killed (SIGTERM), on 127.0.0.1 and --port (0: a free one), which is printed alone
on the first line of standard output as soon as the server listens:

    servicio_claude.py --cert DIR/servicio.pem --key DIR/servicio.key --nuevo TOKEN \
        [--refresco ok|invalid_grant] [--log FILE] [--port 443]

    GET  /api/oauth/usage  usage figures to the bearer TOKEN, 401 to any other
    POST /v1/oauth/token   with ok, a fresh token pair whose access token is TOKEN; with
                           invalid_grant, the 400 that a refused refresh token gets
    anything else          404

--log FILE gets one JSON object per request received, written before any answer:
    {"method": "POST", "host": "platform.claude.com", "path": "/v1/oauth/token",
     "bearer": "...", "body": {...}}
where "bearer" is the Authorization header's token, if any, and "body" the JSON body, if any.
"""

import argparse
import json
import os
import ssl
import sys
import threading
from datetime import datetime, timedelta, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from servidor_https import hacer_ca, hacer_hoja  # noqa: E402

NOMBRES = "DNS:api.anthropic.com,DNS:platform.claude.com,DNS:localhost,IP:127.0.0.1"
# The answers' shapes are the service's own, as the CLI expects them.
REFRESCO_RECHAZADO = {"error": "invalid_grant",
                      "error_description": "Invalid 'refresh_token' in request."}
NO_AUTORIZADO = {"type": "error",
                 "error": {"type": "authentication_error", "message": "Invalid bearer token"}}


def uso():
    """Figures whose windows reset in 3 hours and in 3 days."""
    def dentro_de(horas):
        return (datetime.now(timezone.utc) + timedelta(hours=horas)).isoformat()
    return {"five_hour": {"utilization": 12, "resets_at": dentro_de(3)},
            "seven_day": {"utilization": 34, "resets_at": dentro_de(72)}}


def hacer_certificados(carpeta):
    os.makedirs(carpeta, exist_ok=True)
    ca = hacer_ca(carpeta, "ca", "Test CA")
    hacer_hoja(carpeta, "servicio", ca, NOMBRES)


def cuerpo_json(datos):
    try:
        return json.loads(datos.decode("utf-8")) if datos else None
    except (UnicodeDecodeError, ValueError):
        return {"no_json": len(datos)}


class Manejador(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def atender(self):
        largo = int(self.headers.get("Content-Length") or 0)
        datos = self.rfile.read(largo) if largo > 0 else b""
        autorizacion = self.headers.get("Authorization") or ""
        peticion = {"method": self.command, "host": self.headers.get("Host", ""),
                    "path": self.path, "bearer": autorizacion.removeprefix("Bearer "),
                    "body": cuerpo_json(datos)}
        self.server.anotar(peticion)
        self.responder(*self.server.respuesta(peticion))

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = do_HEAD = atender

    def responder(self, estado, cuerpo):
        datos = json.dumps(cuerpo).encode("utf-8")
        self.send_response(estado)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(datos)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(datos)


class Servicio(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, o):
        super().__init__(("127.0.0.1", o.port), Manejador)
        self.o = o
        self.candado = threading.Lock()
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(o.cert, o.key)
        tls.set_alpn_protocols(["http/1.1"])
        # The handshake on the handler's thread, so that a stalled client holds up no other.
        self.socket = tls.wrap_socket(self.socket, server_side=True,
                                      do_handshake_on_connect=False)

    def respuesta(self, p):
        ruta = p["path"].split("?", 1)[0]
        if p["method"] == "GET" and ruta == "/api/oauth/usage":
            return (200, uso()) if p["bearer"] == self.o.nuevo else (401, NO_AUTORIZADO)
        if p["method"] == "POST" and ruta == "/v1/oauth/token":
            if self.o.refresco == "invalid_grant":
                return 400, REFRESCO_RECHAZADO
            return 200, {"token_type": "Bearer", "access_token": self.o.nuevo,
                         "refresh_token": self.o.nuevo + "-refresco", "expires_in": 28800,
                         "scope": "user:inference user:profile user:sessions:claude_code"}
        return 404, {"type": "error", "error": {"type": "not_found_error"}}

    def anotar(self, peticion):
        if self.o.log:
            with self.candado, open(self.o.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(peticion) + "\n")

    def handle_error(self, request, client_address):
        pass  # a client that hangs up or fails the handshake is no failure of the server


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--make-certs", metavar="DIR")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--nuevo", default="")
    p.add_argument("--refresco", default="ok", choices=["ok", "invalid_grant"])
    p.add_argument("--log")
    p.add_argument("--port", type=int, default=0)
    o = p.parse_args()
    if o.make_certs:
        hacer_certificados(o.make_certs)
        return
    if not o.cert or not o.key or not o.nuevo:
        p.error("--cert, --key and --nuevo are needed to serve")
    servicio = Servicio(o)
    print(servicio.server_address[1], flush=True)
    servicio.serve_forever()


if __name__ == "__main__":
    main()
