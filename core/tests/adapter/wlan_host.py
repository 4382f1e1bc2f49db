#!/usr/bin/env python3
"""A fake local-network sync host on 127.0.0.1: HTTPS with a self-signed certificate.

Usage:  python3 wlan_host.py --dir DIR [--answer JSON]
Writes a fresh key and certificate into DIR, serves GET on every path with the answer
(default {"list": [...]}) and prints {"port": P} when ready; exits when its standard input
closes. GET /_test/requests over the same connection kind lists the requests so far
(path, cookie and authorization headers).
"""

import argparse
import json
import ssl
import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REQUESTS = []
LOCK = threading.Lock()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--answer", default=json.dumps({"list": [{"uuid": "host-vault", "name": "Home"}]}))
    args = parser.parse_args()
    key, cert = args.dir + "/host.key", args.dir + "/host.crt"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=wlan-host"], check=True, capture_output=True)

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def do_GET(self):
            if self.path == "/_test/requests":
                with LOCK:
                    body = json.dumps(REQUESTS).encode()
            else:
                with LOCK:
                    REQUESTS.append({"path": self.path, "cookie": self.headers.get("Cookie", ""),
                                     "authorization": self.headers.get("Authorization", "")})
                body = args.answer.encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"port": server.server_address[1]}), flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
