#!/usr/bin/env python3
"""A stand-in for the favicon service and the icon hosts, over TLS on 127.0.0.1, for the item tests.

Usage: favicon_service.py DIR
Makes a throw-away certificate for 127.0.0.1 in DIR (openssl CLI) and prints one JSON line when ready:
  {"port": P, "ca": "DIR/cert.pem"}
The tests trust that certificate. Exits when its standard input closes.

  POST /favicon/            records its JSON body in DIR/requests.jsonl and resolves every domain in
                            "domains" to https://127.0.0.1:P/icons/<domain>/favicon.png
  GET  /redirect?to=URL     302 to URL
  GET  /unannounced/...     2 MiB without a length, then holds the connection open
  GET  /announced/...       announces 2 MiB, sends 64 KiB, then holds the connection open
  GET  /<path>              DIR/<path> when that file exists; for /icons/<domain>/favicon.png
                            otherwise DIR/icon.png; else 404
Every GET is recorded in DIR/gets.jsonl. A held connection waits at most 30 s for the client to
close it, then {"path", "closed_by_client"} is appended to DIR/transfers.jsonl.
"""

import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FOLDER = os.path.abspath(sys.argv[1])
BIG = 2 * 1024 * 1024
HOLD_SECONDS = 30


def append(name, record):
    with open(os.path.join(FOLDER, name), "a", encoding="utf-8") as f:
        f.write(json.dumps(record) + "\n")


def make_certificate():
    cert, key = os.path.join(FOLDER, "cert.pem"), os.path.join(FOLDER, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, kind, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        append("requests.jsonl", json.loads(body) if body else None)
        if self.path != "/favicon/":
            return self.answer(404, b"", "text/plain")
        request = json.loads(body)
        port = self.server.server_address[1]
        icons = [{"domain": d, "url": "https://127.0.0.1:%d/icons/%s/favicon.png" % (port, d)}
                 for d in request.get("domains", [])]
        reply = {"icons": icons, "queued": [], "missing": []}
        self.answer(200, json.dumps(reply).encode(), "application/json")

    def hold(self):
        """Waits for the client to close the connection; records whether it did."""
        closed = False
        self.connection.settimeout(HOLD_SECONDS)
        try:
            closed = self.connection.recv(1) == b""
        except (ssl.SSLError, ConnectionError, OSError) as e:
            closed = not isinstance(e, socket.timeout)
        append("transfers.jsonl", {"path": self.path, "closed_by_client": closed})
        self.close_connection = True

    def big(self, announce):
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        if announce:
            self.send_header("Content-Length", str(BIG))
        self.end_headers()
        try:
            self.wfile.write(b"\x89PNG" + b"\0" * ((BIG if not announce else 64 * 1024) - 4))
            self.wfile.flush()
        except (ssl.SSLError, ConnectionError, OSError):
            append("transfers.jsonl", {"path": self.path, "closed_by_client": True})
            self.close_connection = True
            return
        self.hold()

    def do_GET(self):
        append("gets.jsonl", {"path": self.path})
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/redirect":
            target = urllib.parse.parse_qs(url.query).get("to", [""])[0]
            return self.answer(302, b"", "text/plain", [("Location", target)])
        if url.path.startswith("/unannounced/"):
            return self.big(False)
        if url.path.startswith("/announced/"):
            return self.big(True)
        parts = [p for p in url.path.split("/") if p]
        if ".." in parts:
            return self.answer(404, b"", "text/plain")
        path = os.path.join(FOLDER, *parts) if parts else FOLDER
        if not os.path.isfile(path) and len(parts) == 3 and parts[0] == "icons" and parts[2] == "favicon.png":
            path = os.path.join(FOLDER, "icon.png")
        if not os.path.isfile(path):
            return self.answer(404, b"", "text/plain")
        with open(path, "rb") as f:
            self.answer(200, f.read(), "image/png")


cert, key = make_certificate()
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(json.dumps({"port": server.server_address[1], "ca": cert}), flush=True)
sys.stdin.read()
server.shutdown()
