#!/usr/bin/env python3
"""A scriptable local HTTPS server for tests (Python 3 standard library and the openssl command).

Make a test CA and certificates, valid for 30 days, into a folder:

    servidor_https.py --make-certs DIR

    DIR/ca.pem                                 the test CA that clients trust
    DIR/servidor.pem, DIR/servidor.key         localhost and 127.0.0.1, signed by the test CA
    DIR/otro_nombre.pem, DIR/otro_nombre.key   the wrong host name (otro-nombre.invalid)
    DIR/no_confiable.pem, DIR/no_confiable.key localhost, signed by a CA that nobody trusts

Serve until killed (SIGTERM), on 127.0.0.1 and a free port, printed alone on the first line
of standard output as soon as the server listens:

    servidor_https.py --cert DIR/servidor.pem --key DIR/servidor.key \
        [--mode MODE] [--status 200] [--body TEXT | --body-file FILE] [--delay SECONDS] \
        [--keep-alive N] [--log FILE] [--port 0] [--header "Name: value" ...] [--answers FILE]

    MODE is one of
      normal               answer each request with --status and the body after --delay
      stall-after-request  complete TLS, read the request, then never answer
      stall-handshake      accept TCP, never complete the TLS handshake
      close-after-request  read the request, then close without answering
      reset-after-request  read the request, then reset the connection without answering
      cut-body             announce more body bytes than are sent, then close
      drip                 send the head at once, then one body byte every --delay seconds
      stall-after-first    answer the first request on a connection as normal does, then read
                           the next one and never answer it
      answer-once          answer the first request the server receives as normal does, then
                           read every later one, on any connection, and never answer it

    --keep-alive N  in the modes normal, stall-after-first and answer-once, offer to keep each
                    connection and serve up to N requests on it, then close it unannounced as an
                    idle server would; 0 (the default) answers "Connection: close" and closes
                    after one

    --answers FILE  a JSON list of answers, each {"status": 429, "body": "...",
                    "headers": ["Retry-After: 1800"]} (a member left out is taken from the
                    options above); the server's n-th answer is the n-th, the last repeating

    --log FILE gets one JSON object per request received, written before any answer:
      {"method": "GET", "path": "/api/oauth/usage", "headers": [["Host", "..."], ...],
       "connection": 1, "resumed": false}
    where "connection" counts the TLS handshakes completed so far and "resumed" tells whether
    this one resumed an earlier TLS session.
"""

import argparse
import json
import os
import socket
import socketserver
import ssl
import struct
import subprocess
import tempfile
import threading
import time
from http import HTTPStatus

DIAS = "30"


# RSA, not ECDSA: wine's certificate check now and then takes a valid ECDSA signature for a
# bad one (CertGetCertificateChain's CERT_TRUST_IS_NOT_SIGNATURE_VALID), which a fresh set of
# certificates met in a few runs of the card under wine in ten.
CLAVE = "rsa:2048"


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def hacer_ca(carpeta, nombre, cn):
    pem, key = os.path.join(carpeta, nombre + ".pem"), os.path.join(carpeta, nombre + ".key")
    openssl("req", "-x509", "-newkey", CLAVE, "-nodes",
            "-keyout", key, "-out", pem, "-days", DIAS, "-subj", "/CN=" + cn,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return pem, key


def hacer_hoja(carpeta, nombre, ca, nombres):
    pem, key = os.path.join(carpeta, nombre + ".pem"), os.path.join(carpeta, nombre + ".key")
    csr, ext = pem + ".csr", pem + ".ext"
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=" + nombres + "\n")
    openssl("req", "-new", "-newkey", CLAVE, "-nodes",
            "-keyout", key, "-out", csr, "-subj", "/CN=" + nombres.split(",")[0].split(":")[1])
    openssl("x509", "-req", "-in", csr, "-CA", ca[0], "-CAkey", ca[1], "-CAcreateserial",
            "-out", pem, "-days", DIAS, "-extfile", ext)
    os.remove(csr)
    os.remove(ext)


def hacer_certificados(carpeta):
    """Makes them aside and then moves each into place, so readers never see half a file."""
    os.makedirs(carpeta, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=carpeta) as nueva, tempfile.TemporaryDirectory() as ajena:
        ca = hacer_ca(nueva, "ca", "Test CA")
        hacer_hoja(nueva, "servidor", ca, "DNS:localhost,IP:127.0.0.1")
        hacer_hoja(nueva, "otro_nombre", ca, "DNS:otro-nombre.invalid")
        hacer_hoja(nueva, "no_confiable", hacer_ca(ajena, "ca", "Untrusted CA"),
                   "DNS:localhost,IP:127.0.0.1")
        for nombre in sorted(os.listdir(nueva), key=lambda n: n.startswith("ca.")):
            os.replace(os.path.join(nueva, nombre), os.path.join(carpeta, nombre))


def esperar_cierre(conexion):
    """Holds the connection, answering nothing, until the client goes away."""
    try:
        while conexion.recv(4096):
            pass
    except OSError:
        pass


def leer_peticion(conexion):
    datos = b""
    while b"\r\n\r\n" not in datos:
        trozo = conexion.recv(4096)
        if not trozo:
            return None
        datos += trozo
    texto = datos.split(b"\r\n\r\n", 1)[0].decode("utf-8", errors="backslashreplace")
    lineas = texto.split("\r\n")
    metodo, ruta = (lineas[0].split(" ") + ["", ""])[:2]
    cabeceras = [[n.strip(), v.strip()] for n, _, v in (l.partition(":") for l in lineas[1:])]
    return {"method": metodo, "path": ruta, "headers": cabeceras}


class Manejador(socketserver.BaseRequestHandler):
    def handle(self):
        o = self.server.opciones
        if o.mode == "stall-handshake":
            esperar_cierre(self.request)
            return
        try:
            conexion = self.server.tls.wrap_socket(self.request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        numero = self.server.contar_conexion()
        servidas = 0
        while self.servir(conexion, numero, conexion.session_reused, servidas):
            servidas += 1
            if not o.keep_alive or servidas >= o.keep_alive:
                break
        conexion.close()

    def servir(self, conexion, numero, reanudada, servidas):
        """Answers one request; true when the connection may carry another."""
        o = self.server.opciones
        modo = o.mode
        if modo == "stall-after-first":
            modo = "normal" if servidas == 0 else "stall-after-request"
        elif modo == "answer-once":
            modo = "normal" if self.server.primera_peticion() else "stall-after-request"
        try:
            peticion = leer_peticion(conexion)
        except (ssl.SSLError, OSError):
            return False
        if peticion is None:
            return False
        peticion.update(connection=numero, resumed=reanudada)
        self.server.anotar(peticion)
        if modo == "stall-after-request":
            esperar_cierre(conexion)
        elif modo == "normal":
            time.sleep(o.delay)
            return self.responder(conexion)
        elif modo == "reset-after-request":
            # A linger of zero makes the close a reset.
            conexion.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        elif modo == "cut-body":
            self.responder(conexion, sobra=10)
        elif modo == "drip":
            self.responder(conexion, goteo=o.delay)
        return False

    def responder(self, conexion, sobra=0, goteo=0):
        o = self.server.opciones
        estado, cabeceras, cuerpo = self.server.respuesta()
        try:
            razon = HTTPStatus(estado).phrase
        except ValueError:
            razon = "Status"
        seguir = o.keep_alive > 0 and o.mode in ("normal", "stall-after-first", "answer-once")
        conexion_http = "keep-alive" if seguir else "close"
        cabecera = f"HTTP/1.1 {estado:03d} {razon}\r\nConnection: {conexion_http}\r\n"
        cabecera += "".join(h + "\r\n" for h in cabeceras)
        sin_cuerpo = estado in (204, 304) or estado < 200
        if not sin_cuerpo:
            cabecera += ("Content-Type: application/json\r\n"
                         f"Content-Length: {len(cuerpo) + sobra}\r\n")
        cuerpo = b"" if sin_cuerpo else cuerpo
        try:
            if goteo:
                conexion.sendall(cabecera.encode() + b"\r\n")
                for i in range(len(cuerpo)):
                    time.sleep(goteo)
                    conexion.sendall(cuerpo[i:i + 1])
            else:
                conexion.sendall(cabecera.encode() + b"\r\n" + cuerpo)
        except OSError:
            return False
        return seguir


class Servidor(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, opciones):
        super().__init__(("127.0.0.1", opciones.port), Manejador)
        self.opciones = opciones
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(opciones.cert, opciones.key)
        self.candado = threading.Lock()
        self.conexiones = 0
        self.peticiones = 0
        self.respondidas = 0

    def contar_conexion(self):
        with self.candado:
            self.conexiones += 1
            return self.conexiones

    def primera_peticion(self):
        with self.candado:
            self.peticiones += 1
            return self.peticiones == 1

    def respuesta(self):
        """The status, header lines and body of the next answer."""
        o = self.opciones
        with self.candado:
            n = self.respondidas
            self.respondidas += 1
        if not o.respuestas:
            return o.status, o.header, o.cuerpo
        r = o.respuestas[min(n, len(o.respuestas) - 1)]
        cuerpo = r["body"].encode("utf-8") if "body" in r else o.cuerpo
        return r.get("status", o.status), r.get("headers", o.header), cuerpo

    def anotar(self, peticion):
        if not self.opciones.log:
            return
        with self.candado, open(self.opciones.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(peticion) + "\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--make-certs", metavar="DIR")
    p.add_argument("--header", action="append", default=[])
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--mode", default="normal",
                   choices=["normal", "stall-after-request", "stall-handshake",
                            "close-after-request", "reset-after-request", "cut-body", "drip",
                            "stall-after-first", "answer-once"])
    p.add_argument("--status", type=int, default=200)
    p.add_argument("--body", default="")
    p.add_argument("--body-file")
    p.add_argument("--delay", type=float, default=0)
    p.add_argument("--keep-alive", type=int, default=0)
    p.add_argument("--log")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--answers")
    o = p.parse_args()
    if o.make_certs:
        hacer_certificados(o.make_certs)
        return
    if not o.cert or not o.key:
        p.error("--cert and --key are needed to serve")
    if o.body_file:
        with open(o.body_file, "rb") as f:
            o.cuerpo = f.read()
    else:
        o.cuerpo = o.body.encode("utf-8")
    o.respuestas = []
    if o.answers:
        with open(o.answers, encoding="utf-8") as f:
            o.respuestas = json.load(f)
    servidor = Servidor(o)
    print(servidor.server_address[1], flush=True)
    servidor.serve_forever()


if __name__ == "__main__":
    main()
