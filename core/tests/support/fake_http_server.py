#!/usr/bin/env python3
"""Fake HTTP(S) servers and proxies for tests: loopback only, Python standard library only.

Usage:  python3 fake_http_server.py --dir DIR
Makes a throw-away test CA and server certificates in DIR (openssl CLI), binds every
listener to a free port on 127.0.0.1 and prints one JSON line when ready:
  {"http": P, "https": P, "https_wrong_host": P, "garbage_tls": P, "proxy": P,
   "proxy_auth": P, "ca": "DIR/ca.pem", "events": "DIR/events.jsonl"}
It exits as soon as its standard input closes, so a test that dies leaves no server behind.
From C++ use core/tests/support/FakeHttpServer.h, which starts it and reads the events.

Listeners:
  http, https        the endpoints below; https uses a certificate for 127.0.0.1 and localhost
  https_wrong_host   the same endpoints behind a certificate for another host name
  garbage_tls        answers every connection with bytes that are not TLS, then closes
  proxy              forward proxy (absolute URLs and CONNECT), to 127.0.0.1 only
  proxy_auth         the same, but demands Basic proxy credentials (any user and password)

Endpoints (any method unless noted; query values are percent-decoded):
  /echo                          200, JSON record of the request (as in the events file)
  /respond?status=S&body=B&header=Name:Value (repeatable; "Name:" gives an empty value)
  /status/<code>                 that status with the body "status <code> body"
  /redirect/<n>?to=PATH&code=C   n redirects (C, default 302), then to PATH (default /echo)
  /redirect-to?url=URL&code=C    one redirect to any URL (other schemes included)
  /loop                          redirects to itself for ever
  /empty                         200 with an empty body
  /bytes?size=N                  N bytes, byte i being i % 256, streamed in 64 KiB pieces
  /drip?bytes=N&interval=S       N bytes "x", one every S seconds
  /stall?bytes=N                 announces N+1000 bytes, sends N, then sends nothing more
  /canned/...                    answers from DIR/canned.json, read at each request:
                                 {"<full path with query>" or "<path prefix>*", either one
                                  optionally after a method and a blank ("PUT /canned/x"):
                                  {"status": S, "body": B, "headers": ["Name:Value"],
                                   "delay": seconds, "drop": true}, or a list of such answers
                                  served in turn (the last one repeats; turns are counted per
                                  key for the life of the server)}
                                 (exact keys first, then the longest matching prefix, a key
                                 with the request's method before one without; "drop" closes
                                 the connection without an answer; no match gives 404)

Events (one JSON object per line, appended before the answer is sent):
  {"kind": "request", "listener": L, "method": M, "path": P, "headers": [[name, value], ...],
   "body_hex": H, "body_len": N}
  {"kind": "connection", "listener": "garbage_tls"}
  {"kind": "proxy", "listener": L, "method": M, "target": T, "proxy_authorization": A or null}
"""

import argparse
import binascii
import json
import os
import select
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

EVENTS_LOCK = threading.Lock()
EVENTS_PATH = None
CANNED_TURNS = {}  # answers served so far per canned key that holds a list
PATTERN = bytes(range(256)) * 256  # 64 KiB


def record(event):
    line = json.dumps(event) + "\n"
    with EVENTS_LOCK:
        with open(EVENTS_PATH, "a", encoding="utf-8") as f:
            f.write(line)
            f.flush()


def make_certificates(directory):
    def run(*args):
        subprocess.run(["openssl", *args], check=True, cwd=directory,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Kelvra Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, alt in (("server", "IP:127.0.0.1,DNS:localhost"), ("wrong", "DNS:wrong.invalid")):
        with open(os.path.join(directory, name + ".ext"), "w") as f:
            f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                    "subjectAltName=" + alt + "\n")
        run("req", *ec, "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name)
        run("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True
    timeout = 120

    def log_message(self, *args):
        pass

    # One entry point for every method, WebDAV verbs included.
    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send(self, status, body=b"", headers=(), content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def redirect(self, location, code=302):
        self.send(code, b"moved", [("Location", location)])

    def handle_any(self):
        body = self.read_body()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        q = lambda key, default="": query.get(key, [default])[0]
        event = {"kind": "request", "listener": self.server.name, "method": self.command,
                 "path": self.path, "headers": [[k, v] for k, v in self.headers.items()],
                 "body_hex": binascii.hexlify(body).decode(), "body_len": len(body)}
        record(event)
        parts = [p for p in url.path.split("/") if p]
        head = parts[0] if parts else ""

        if head == "echo":
            self.send(200, json.dumps(event).encode(), content_type="application/json")
        elif head == "respond":
            headers = [tuple(h.split(":", 1)) for h in query.get("header", []) if ":" in h]
            self.send(int(q("status", "200")), q("body").encode(), headers)
        elif head == "status" and len(parts) > 1:
            code = int(parts[1])
            self.send(code, ("status %d body" % code).encode())
        elif head == "redirect" and len(parts) > 1:
            left = int(parts[1])
            code = int(q("code", "302"))
            if left <= 0:
                self.redirect(q("to", "/echo"), code)
            else:
                rest = urllib.parse.urlencode({k: v[0] for k, v in query.items()})
                self.redirect("/redirect/%d%s" % (left - 1, "?" + rest if rest else ""), code)
        elif head == "redirect-to":
            self.redirect(q("url"), int(q("code", "302")))
        elif head == "loop":
            self.redirect("/loop")
        elif head == "empty":
            self.send(200)
        elif head == "bytes":
            self.stream(int(q("size", "0")))
        elif head == "drip":
            self.drip(int(q("bytes", "10")), float(q("interval", "0.1")))
        elif head == "stall":
            self.stall(int(q("bytes", "0")))
        elif head == "canned":
            self.canned()
        else:
            self.send(404, b"no such endpoint")

    def canned(self):
        try:
            with open(os.path.join(os.path.dirname(EVENTS_PATH), "canned.json")) as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        key = None
        for target in (self.command + " " + self.path, self.path):
            if target in routes:
                key = target
                break
        if key is None:
            for target in (self.command + " " + self.path, self.path):
                prefixes = [k for k in routes if k.endswith("*") and target.startswith(k[:-1])]
                if prefixes:
                    key = max(prefixes, key=len)
                    break
        if key is None:
            self.send(404, b"no canned answer")
            return
        route = routes[key]
        if isinstance(route, list):
            with EVENTS_LOCK:
                turn = CANNED_TURNS.get(key, 0)
                CANNED_TURNS[key] = turn + 1
            route = route[min(turn, len(route) - 1)]
        time.sleep(float(route.get("delay", 0)))
        if route.get("drop"):
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        headers = [tuple(h.split(":", 1)) for h in route.get("headers", []) if ":" in h]
        self.send(int(route.get("status", 200)), route.get("body", "").encode(), headers,
                  content_type=route.get("content_type", "text/plain"))

    def stream(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        sent = 0
        while sent < size:
            piece = PATTERN[: min(len(PATTERN), size - sent)]
            self.wfile.write(piece)
            sent += len(piece)

    def drip(self, count, interval):
        self.send_response(200)
        self.send_header("Content-Length", str(count))
        self.end_headers()
        self.wfile.flush()
        for _ in range(count):
            time.sleep(interval)
            self.wfile.write(b"x")
            self.wfile.flush()

    def stall(self, count):
        self.send_response(200)
        self.send_header("Content-Length", str(count + 1000))
        self.end_headers()
        self.wfile.write(b"s" * count)
        self.wfile.flush()
        # Keep the connection open without sending until the client leaves.
        self.connection.settimeout(120)
        try:
            while self.connection.recv(1024):
                pass
        except OSError:
            pass
        self.close_connection = True


class QuietErrors:
    # A client that gives up mid-answer (time-outs, aborted downloads) is part of the tests.
    def handle_error(self, request, client_address):
        pass


class HttpListener(QuietErrors, ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, name, context=None):
        self.name = name
        self.context = context
        super().__init__(("127.0.0.1", 0), Handler)

    def finish_request(self, request, client_address):
        if self.context is not None:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)


class GarbageTlsHandler(socketserver.BaseRequestHandler):
    def handle(self):
        record({"kind": "connection", "listener": "garbage_tls"})
        try:
            self.request.settimeout(5)
            self.request.recv(4096)
            self.request.sendall(b"this is not a TLS server\r\n" * 8)
        except OSError:
            pass


def relay(a, b):
    sockets = [a, b]
    try:
        while True:
            readable, _, _ = select.select(sockets, [], [], 120)
            if not readable:
                return
            for s in readable:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    except OSError:
        pass


class ProxyHandler(socketserver.StreamRequestHandler):
    """Forward proxy to loopback targets; records what it is asked and with which credentials."""

    disable_nagle_algorithm = True

    def read_head(self):
        lines = []
        while True:
            line = self.rfile.readline(65537)
            if not line or line in (b"\r\n", b"\n"):
                return lines
            lines.append(line.decode("latin-1").rstrip("\r\n"))

    def handle(self):
        self.connection.settimeout(30)
        try:
            # Not an HTTP request line (a SOCKS greeting, say): hang up at once.
            first = self.connection.recv(1, socket.MSG_PEEK)
            if not first or not first.isalpha():
                return
            while self.handle_one():
                pass
        except OSError:
            pass

    def handle_one(self):
        head = self.read_head()
        if not head:
            return False
        method, target, _ = (head[0].split(" ") + ["", ""])[:3]
        headers = [tuple(h.split(":", 1)) for h in head[1:] if ":" in h]
        auth = next((v.strip() for k, v in headers if k.lower() == "proxy-authorization"), None)
        length = int(next((v.strip() for k, v in headers if k.lower() == "content-length"), "0"))
        body = self.rfile.read(length) if length > 0 else b""
        record({"kind": "proxy", "listener": self.server.name, "method": method,
                "target": target, "proxy_authorization": auth})
        if self.server.require_auth and not (auth or "").startswith("Basic "):
            self.wfile.write(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                             b"Proxy-Authenticate: Basic realm=\"kelvra-test\"\r\n"
                             b"Content-Length: 0\r\n\r\n")
            return True
        if method == "CONNECT":
            host, _, port = target.rpartition(":")
            upstream = self.connect_loopback(host, port)
            if upstream is None:
                return False
            self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self.wfile.flush()
            relay(self.connection, upstream)
            upstream.close()
            return False
        url = urllib.parse.urlsplit(target)
        upstream = self.connect_loopback(url.hostname or "", str(url.port or 80))
        if upstream is None:
            return False
        path = url.path or "/"
        if url.query:
            path += "?" + url.query
        kept = [(k, v) for k, v in headers
                if not k.lower().startswith("proxy-") and k.lower() != "connection"]
        request = "%s %s HTTP/1.1\r\n" % (method, path)
        request += "".join("%s:%s\r\n" % (k, v) for k, v in kept) + "Connection: close\r\n\r\n"
        upstream.sendall(request.encode("latin-1") + body)
        # The answer is relayed as it comes; the client sees the end when the upstream closes.
        self.wfile.flush()
        while True:
            data = upstream.recv(65536)
            if not data:
                break
            self.connection.sendall(data)
        upstream.close()
        return False

    def connect_loopback(self, host, port):
        if host not in ("127.0.0.1", "localhost"):
            self.wfile.write(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return None
        try:
            return socket.create_connection(("127.0.0.1", int(port)), timeout=30)
        except OSError:
            self.wfile.write(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return None


class TcpListener(QuietErrors, socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, name, handler, require_auth=False):
        self.name = name
        self.require_auth = require_auth
        super().__init__(("127.0.0.1", 0), handler)


def tls_context(directory, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(directory, name + ".pem"),
                            os.path.join(directory, name + ".key"))
    context.set_alpn_protocols(["http/1.1"])
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    directory = os.path.abspath(args.dir)
    os.makedirs(directory, exist_ok=True)
    global EVENTS_PATH
    EVENTS_PATH = os.path.join(directory, "events.jsonl")
    open(EVENTS_PATH, "w").close()
    make_certificates(directory)

    listeners = {
        "http": HttpListener("http"),
        "https": HttpListener("https", tls_context(directory, "server")),
        "https_wrong_host": HttpListener("https_wrong_host", tls_context(directory, "wrong")),
        "garbage_tls": TcpListener("garbage_tls", GarbageTlsHandler),
        "proxy": TcpListener("proxy", ProxyHandler),
        "proxy_auth": TcpListener("proxy_auth", ProxyHandler, require_auth=True),
    }
    for listener in listeners.values():
        threading.Thread(target=listener.serve_forever, daemon=True).start()

    ready = {name: l.server_address[1] for name, l in listeners.items()}
    ready["ca"] = os.path.join(directory, "ca.pem")
    ready["events"] = EVENTS_PATH
    print(json.dumps(ready), flush=True)

    # The test owns the other end of stdin: when it goes away, so does the server.
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


if __name__ == "__main__":
    main()
