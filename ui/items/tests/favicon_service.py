#!/usr/bin/env python3
"""A stand-in for the favicon service on 127.0.0.1, for the item screens' test.

Usage: favicon_service.py DIR
POST /favicon/ records its JSON body in DIR/requests.jsonl and resolves every
domain in "domains" to http://127.0.0.1:PORT/icons/<domain>/favicon.png;
GET /icons/<domain>/favicon.png serves DIR/icon.png. Prints the port when
ready and exits when its standard input closes.
"""

import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FOLDER = sys.argv[1]


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(os.path.join(FOLDER, "requests.jsonl"), "a", encoding="utf-8") as f:
            f.write(body.decode("utf-8") + "\n")
        if self.path != "/favicon/":
            return self.answer(404, b"", "text/plain")
        request = json.loads(body)
        port = self.server.server_address[1]
        icons = [{"domain": d, "url": "http://127.0.0.1:%d/icons/%s/favicon.png" % (port, d)}
                 for d in request.get("domains", [])]
        reply = {"icons": icons, "queued": [], "missing": []}
        self.answer(200, json.dumps(reply).encode(), "application/json")

    def do_GET(self):
        if not (self.path.startswith("/icons/") and self.path.endswith("/favicon.png")):
            return self.answer(404, b"", "text/plain")
        with open(os.path.join(FOLDER, "icon.png"), "rb") as f:
            self.answer(200, f.read(), "image/png")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)
sys.stdin.read()
server.shutdown()
