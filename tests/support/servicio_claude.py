#!/usr/bin/env python3
"""The service's two hosts as the card and the real Claude Code CLI meet them, for the tests
that run that CLI (Python 3 standard library and the openssl command).

Make a test CA and a certificate for both host names, valid for 30 days, into a folder:

    servicio_claude.py --make-certs DIR     DIR/ca.pem, DIR/servicio.pem, DIR/servicio.key

Serve until killed (SIGTERM), on 127.0.0.1 and --port (0: a free one), which is printed alone
on the first line of standard output as soon as the server listens:

    servicio_claude.py --cert DIR/servicio.pem --key DIR/servicio.key --nuevo TOKEN \
        [--valido OTHER ...] [--refresco REFRESH ...] [--demora SECONDS] [--vivos FILE] \
        [--log FILE] [--port 443]

TOKEN and every OTHER are the tokens that the service takes; any other bearer, an expired or
refused one, gets the service's 401 `authentication_error` on every API path. Each REFRESH is a
refresh token that it takes, once: as the service does, a refresh token is spent the moment
the answer to it is sent, whether or not the client is still there to read it, and the answer
brings a new one.

    POST /v1/oauth/token       SECONDS late (0 unless given): for a refresh token it takes, a
                               fresh token pair whose access token is TOKEN and whose refresh
                               token is new, with the account and organisation; for any other,
                               the 400 `invalid_grant` that a spent or refused one gets
    GET  /api/oauth/usage      usage figures
    GET  /api/oauth/profile    the account and organisation
    POST /v1/messages          a one-word answer from the model asked for, streamed when asked
    anything else              404

--log FILE gets one JSON object per request received, written before any answer:
    {"method": "POST", "host": "platform.claude.com", "path": "/v1/oauth/token",
     "bearer": "...", "body": {...}}
where "bearer" is the Authorization header's token, if any, "bytes" the body's length and
"body" the JSON body, if any. --vivos FILE holds the refresh tokens that it still takes, as a
JSON list, rewritten whenever that changes.
"""

import argparse
import json
import os
import ssl
import sys
import threading
import time
from datetime import datetime, timedelta, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from servidor_https import hacer_ca, hacer_hoja  # noqa: E402

NOMBRES = ("DNS:api.anthropic.com,DNS:platform.claude.com,DNS:console.anthropic.com,"
           "DNS:localhost,IP:127.0.0.1")
# The answers' shapes are the service's own, as the CLI expects them.
REFRESCO_RECHAZADO = {"error": "invalid_grant",
                      "error_description": "Invalid 'refresh_token' in request."}
NO_AUTORIZADO = {"type": "error",
                 "error": {"type": "authentication_error", "message": "Invalid bearer token"}}
CUENTA = {"uuid": "5e2a1c3d-0000-4000-8000-00000000c0de", "email_address": "ana@example.com",
          "full_name": "Ana", "display_name": "Ana", "has_claude_max": True,
          "has_claude_pro": False}
ORGANIZACION = {"uuid": "7f3b2d4e-0000-4000-8000-00000000beef", "name": "Ana's Organization",
                "organization_type": "claude_max", "billing_type": "stripe_subscription",
                "rate_limit_tier": "default_claude_max_5x"}
ALCANCES = "user:inference user:profile user:sessions:claude_code"


def mensaje(modelo):
    return {"id": "msg_01Tessaro", "type": "message", "role": "assistant", "model": modelo,
            "content": [{"type": "text", "text": "ok"}], "stop_reason": "end_turn",
            "stop_sequence": None, "usage": {"input_tokens": 3, "output_tokens": 1}}


def eventos(m):
    """The same message as the server-sent events of a streamed answer."""
    inicio = dict(m, content=[], stop_reason=None, usage={"input_tokens": 3, "output_tokens": 0})
    return [("message_start", {"type": "message_start", "message": inicio}),
            ("content_block_start", {"type": "content_block_start", "index": 0,
                                     "content_block": {"type": "text", "text": ""}}),
            ("content_block_delta", {"type": "content_block_delta", "index": 0,
                                     "delta": {"type": "text_delta", "text": "ok"}}),
            ("content_block_stop", {"type": "content_block_stop", "index": 0}),
            ("message_delta", {"type": "message_delta",
                               "delta": {"stop_reason": "end_turn", "stop_sequence": None},
                               "usage": {"output_tokens": 1}}),
            ("message_stop", {"type": "message_stop"})]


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
                    "bytes": len(datos), "body": cuerpo_json(datos)}
        self.server.anotar(peticion)
        estado, cuerpo = self.server.respuesta(peticion)
        if estado == 200 and isinstance(peticion["body"], dict) and peticion["body"].get("stream"):
            self.emitir(eventos(cuerpo))
        else:
            self.responder(estado, cuerpo)

    def emitir(self, lista):
        datos = "".join(f"event: {e}\ndata: {json.dumps(d)}\n\n" for e, d in lista).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Content-Length", str(len(datos)))
        self.end_headers()
        self.wfile.write(datos)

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
        self.vivos = list(o.refresco)
        self.dados = 0
        self.guardar_vivos()
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(o.cert, o.key)
        tls.set_alpn_protocols(["http/1.1"])
        # The handshake on the handler's thread, so that a stalled client holds up no other.
        self.socket = tls.wrap_socket(self.socket, server_side=True,
                                      do_handshake_on_connect=False)

    def respuesta(self, p):
        ruta = p["path"].split("?", 1)[0]
        if p["method"] == "POST" and ruta == "/v1/oauth/token":
            time.sleep(self.o.demora)
            cuerpo = p["body"] if isinstance(p["body"], dict) else {}
            return self.refrescar(cuerpo.get("refresh_token"))
        if p["bearer"] not in [self.o.nuevo, *self.o.valido]:
            return 401, NO_AUTORIZADO
        if p["method"] == "GET" and ruta == "/api/oauth/usage":
            return 200, uso()
        if p["method"] == "GET" and ruta == "/api/oauth/profile":
            return 200, {"account": CUENTA, "organization": ORGANIZACION}
        if p["method"] == "POST" and ruta == "/v1/messages":
            return 200, mensaje((p["body"] or {}).get("model", ""))
        return 404, {"type": "error", "error": {"type": "not_found_error"}}

    def refrescar(self, refresco):
        """Spends the refresh token as it answers, once and for all."""
        with self.candado:
            if refresco not in self.vivos:
                return 400, REFRESCO_RECHAZADO
            self.dados += 1
            nuevo = f"{self.o.nuevo}-refresco-{self.dados}"
            self.vivos[self.vivos.index(refresco)] = nuevo
            self.guardar_vivos()
        return 200, {"token_type": "Bearer", "access_token": self.o.nuevo,
                     "refresh_token": nuevo, "expires_in": 28800, "scope": ALCANCES,
                     "account": CUENTA, "organization": ORGANIZACION}

    def guardar_vivos(self):
        if self.o.vivos:
            with open(self.o.vivos + ".nuevo", "w", encoding="utf-8") as f:
                json.dump(self.vivos, f)
            os.replace(self.o.vivos + ".nuevo", self.o.vivos)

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
    p.add_argument("--valido", action="append", default=[])
    p.add_argument("--refresco", action="append", default=[])
    p.add_argument("--demora", type=float, default=0)
    p.add_argument("--vivos")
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
