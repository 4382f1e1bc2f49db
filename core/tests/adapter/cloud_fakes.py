#!/usr/bin/env python3
"""Local fakes of the Dropbox API v2 and of Nextcloud's Login Flow v2, on 127.0.0.1.

Usage:  python3 cloud_fakes.py [--service NAME] [--tls DIR]
Prints {"port": P} when ready and exits when its standard input closes. One listener, plain
HTTP, or HTTPS with --tls: a certificate for 127.0.0.1 and localhost from a test CA made in
DIR by ../support/fake_http_server.py (the ready line then names "ca"). The tests point the
adaptors' endpoints at it. --service picks the service: "dropbox" (the default, with
Nextcloud's login flow beside it), or one of SERVICES below, each in a module of its own
(box_fake, gdrive_fake, graph_fake, cloudkit_fake) whose header lists what it serves.

Dropbox (as documented): RPC endpoints are POST with "Authorization: Bearer <token>"; those
without arguments take no body (or "null" as application/json) and answer 400 otherwise;
files live in memory by lower-case path; errors are 409 with "error_summary" and "error".
  /oauth2/token                  grant_type=authorization_code with the configured code, client
                                 and secret and a code_verifier -> access_token, account_id
  /2/files/get_metadata, /2/files/list_folder (pages of "list_page_size" entries, then
                                 /2/files/list_folder/continue with the cursor),
  /2/files/delete_v2, /2/files/create_folder
  /2/files/download (GET or POST, Dropbox-API-Arg; metadata in the Dropbox-API-Result header)
  /2/files/upload (Dropbox-API-Arg; 409 insufficient_space past the quota)
  /2/users/get_current_account, /2/auth/token/revoke
Nextcloud:
  /index.php/login/v2            {"poll": {"token", "endpoint"}, "login"}, or the configured status
  /login/v2/poll                 404 until the configured poll number, then the credentials
Test control (POST, JSON body):
  /_test/configure               merges the body into the settings (see SETTINGS)
  /_test/requests                GET: every request so far (method, path, headers, body)
"""

import argparse
import hashlib
import importlib
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
SETTINGS = {
    "code": "good-code", "client_id": "kelvra-client", "client_secret": "kelvra-secret",
    "token": "dropbox-token", "account_id": "dbid:AAA", "quota": 1 << 30,
    "login_status": 200, "grant_at_poll": 0, "public_base": "",
    "login_name": "alice", "app_password": "app-password",
}
FILES = {}
REQUESTS = []
RECORDED_BODY = 64 * 1024  # bytes of a request body kept in the log
POLLS = {"count": 0}
REVISION = {"n": 0}


def metadata(path, entry):
    return {".tag": "file", "name": entry["name"], "id": entry["id"], "path_lower": path,
            "path_display": path, "rev": entry["rev"], "size": len(entry["data"]),
            "content_hash": hashlib.sha256(entry["data"]).hexdigest(),
            "server_modified": entry["modified"], "client_modified": entry["modified"]}


def not_found(kind):
    return 409, {"error_summary": kind + "/not_found/..", "error": {".tag": kind, kind: {".tag": "not_found"}}}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=None, headers=None, raw=None):
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else b"")
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if raw is None and body is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def record(self, body):
        with LOCK:
            REQUESTS.append({"method": self.command, "path": self.path,
                             "headers": {k.lower(): v for k, v in self.headers.items()},
                             "body": body[:RECORDED_BODY].decode("latin-1"), "body_len": len(body)})

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def do_PATCH(self):
        self.handle_any()

    def do_DELETE(self):
        self.handle_any()

    def handle_any(self):
        body = self.body()
        path = urllib.parse.urlsplit(self.path).path
        if path == "/_test/requests":
            with LOCK:
                return self.answer(200, REQUESTS)
        if path == "/_test/configure":
            with LOCK:
                SETTINGS.update(json.loads(body or b"{}"))
                POLLS["count"] = 0
            return self.answer(200, {})
        self.record(body)
        if self.injected(path):
            return
        if SERVICE["module"] is not None:
            if not SERVICE["module"].handle(self, body):
                self.answer(404, raw=b"no such endpoint")
            return
        routes = {
            "/oauth2/token": self.token, "/2/files/get_metadata": self.get_metadata,
            "/2/files/list_folder": self.list_folder, "/2/files/list_folder/continue": self.list_folder_continue,
            "/2/files/delete_v2": self.delete,
            "/2/files/create_folder": self.create_folder, "/2/files/download": self.download,
            "/2/files/upload": self.upload, "/2/users/get_current_account": self.account,
            "/2/auth/token/revoke": self.revoke, "/index.php/login/v2": self.login_start,
            "/login/v2/poll": self.login_poll,
        }
        route = routes.get(path)
        if not route:
            return self.answer(404, raw=b"no such endpoint")
        if self.command != "POST" and path != "/2/files/download":
            return self.answer(405, raw=b"POST only")
        route(body)

    def injected(self, path):
        """Plays a scripted failure: SETTINGS["inject"] holds rules {"method", "prefix", "status",
        "body", "headers", "times"} (times -1 = every time); the first live match answers."""
        with LOCK:
            for rule in SETTINGS.get("inject", []):
                if rule.get("times", 1) == 0 or not path.startswith(rule["prefix"]):
                    continue
                if rule.get("method", self.command) != self.command:
                    continue
                if rule.get("times", 1) > 0:
                    rule["times"] = rule.get("times", 1) - 1
                break
            else:
                return False
        self.answer(rule.get("status", 500), raw=rule.get("body", "").encode(), headers=rule.get("headers"))
        return True

    def bearer(self):
        auth = self.headers.get("Authorization") or ""
        return auth[len("Bearer "):] if auth.startswith("Bearer ") else None

    # --- Dropbox ---
    def authorised(self):
        if self.headers.get("Authorization") == "Bearer " + SETTINGS["token"]:
            return True
        self.answer(401, {"error_summary": "invalid_access_token/..", "error": {".tag": "invalid_access_token"}})
        return False

    def json_argument(self, body):
        if not (self.headers.get("Content-Type") or "").startswith("application/json"):
            self.answer(400, raw=b"Error in call: expected Content-Type application/json")
            return None
        try:
            return json.loads(body)
        except ValueError:
            self.answer(400, raw=b"Error in call: could not decode input as JSON")
            return None

    def no_argument(self, body):
        if body == b"" and not self.headers.get("Content-Type"):
            return True
        if body == b"null" and (self.headers.get("Content-Type") or "").startswith("application/json"):
            return True
        self.answer(400, raw=b"Error in call: this function takes no arguments")
        return False

    def token(self, body):
        form = dict(urllib.parse.parse_qsl(body.decode()))
        if "Authorization" in self.headers:
            return self.answer(400, {"error": "invalid_request", "error_description": "no Authorization expected"})
        ok = (form.get("grant_type") == "authorization_code" and form.get("code") == SETTINGS["code"]
              and form.get("client_id") == SETTINGS["client_id"]
              and form.get("client_secret") == SETTINGS["client_secret"]
              and form.get("redirect_uri") and len(form.get("code_verifier", "")) >= 43)
        if not ok:
            return self.answer(400, {"error": "invalid_grant", "error_description": "code doesn't exist or has expired"})
        self.answer(200, {"access_token": SETTINGS["token"], "token_type": "bearer",
                          "account_id": SETTINGS["account_id"], "uid": "12345"})

    def get_metadata(self, body):
        if not self.authorised():
            return
        arg = self.json_argument(body)
        if arg is None:
            return
        path = arg.get("path", "").lower()
        with LOCK:
            entry = FILES.get(path)
            if not entry:
                return self.answer(*not_found("path"))
            self.answer(200, metadata(path, entry))

    def list_folder(self, body):
        if not self.authorised():
            return
        arg = self.json_argument(body)
        if arg is None:
            return
        if arg.get("path") not in ("", None):
            return self.answer(*not_found("path"))
        with LOCK:
            entries = [metadata(p, e) for p, e in sorted(FILES.items())]
        entries.append({".tag": "deleted", "name": "gone.kelvraattach", "path_lower": "/gone.kelvraattach"})
        self.listing_page(entries, 0)

    def listing_page(self, entries, start):
        """Pages of "list_page_size" entries; the cursor names where the next page starts."""
        size = SETTINGS.get("list_page_size") or len(entries) or 1
        page = entries[start:start + size]
        more = start + size < len(entries)
        self.answer(200, {"entries": page, "cursor": "from:%d" % (start + size), "has_more": more})

    def list_folder_continue(self, body):
        if not self.authorised():
            return
        arg = self.json_argument(body)
        if arg is None:
            return
        cursor = arg.get("cursor") or ""
        if not cursor.startswith("from:"):
            return self.answer(409, {"error_summary": "reset/..", "error": {".tag": "reset"}})
        with LOCK:
            entries = [metadata(p, e) for p, e in sorted(FILES.items())]
        entries.append({".tag": "deleted", "name": "gone.kelvraattach", "path_lower": "/gone.kelvraattach"})
        self.listing_page(entries, int(cursor[len("from:"):]))

    def delete(self, body):
        if not self.authorised():
            return
        arg = self.json_argument(body)
        if arg is None:
            return
        path = arg.get("path", "").lower()
        with LOCK:
            entry = FILES.pop(path, None)
        if not entry:
            return self.answer(*not_found("path_lookup"))
        self.answer(200, {"metadata": metadata(path, entry)})

    def create_folder(self, body):
        if not self.authorised():
            return
        arg = self.json_argument(body)
        if arg is None:
            return
        name = arg.get("path", "").rsplit("/", 1)[-1]
        self.answer(200, {"name": name, "id": "id:folder-" + name, "path_lower": arg.get("path", "").lower()})

    def download(self, body):
        if not self.authorised():
            return
        path = json.loads(self.headers.get("Dropbox-API-Arg") or "{}").get("path", "").lower()
        with LOCK:
            entry = FILES.get(path)
            if not entry:
                return self.answer(*not_found("path"))
            self.answer(200, raw=entry["data"], headers={"Dropbox-API-Result": json.dumps(metadata(path, entry)),
                                                         "Content-Type": "application/octet-stream"})

    def upload(self, body):
        if not self.authorised():
            return
        if self.headers.get("Content-Type") != "application/octet-stream":
            return self.answer(400, raw=b"Error in call: bad Content-Type")
        arg = json.loads(self.headers.get("Dropbox-API-Arg") or "{}")
        path = arg.get("path", "").lower()
        with LOCK:
            used = sum(len(e["data"]) for p, e in FILES.items() if p != path)
            if used + len(body) > SETTINGS["quota"]:
                return self.answer(409, {"error_summary": "path/insufficient_space/..",
                                         "error": {".tag": "path", "reason": {".tag": "insufficient_space"}}})
            REVISION["n"] += 1
            FILES[path] = {"name": arg.get("path", "").rsplit("/", 1)[-1], "id": "id:" + path, "data": body,
                           "rev": "%015x" % (0x5000 + REVISION["n"]),
                           "modified": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())}
            self.answer(200, metadata(path, FILES[path]))

    def account(self, body):
        if not self.authorised() or not self.no_argument(body):
            return
        self.answer(200, {"account_id": SETTINGS["account_id"], "email": "ada@example.org",
                          "name": {"display_name": "Ada Lovelace", "given_name": "Ada"}})

    def revoke(self, body):
        if not self.authorised() or not self.no_argument(body):
            return
        self.answer(200, raw=b"null", headers={"Content-Type": "application/json"})

    # --- Nextcloud ---
    def login_start(self, body):
        if SETTINGS["login_status"] != 200:
            return self.answer(SETTINGS["login_status"], raw=b"<html>not here</html>")
        base = SETTINGS["public_base"]
        self.answer(200, {"poll": {"token": "poll+token/1", "endpoint": base + "/login/v2/poll"},
                          "login": base + "/login/v2/flow/abc"})

    def login_poll(self, body):
        form = dict(urllib.parse.parse_qsl(body.decode()))
        if form.get("token") != "poll+token/1":
            return self.answer(404, raw=b"")
        with LOCK:
            POLLS["count"] += 1
            granted = SETTINGS["grant_at_poll"] and POLLS["count"] >= SETTINGS["grant_at_poll"]
        if not granted:
            return self.answer(404, raw=b"")
        self.answer(200, {"server": SETTINGS["public_base"], "loginName": SETTINGS["login_name"],
                          "appPassword": SETTINGS["app_password"]})


SERVICE = {"module": None}
SERVICES = ("box", "gdrive", "graph", "cloudkit")


class TlsServer(ThreadingHTTPServer):
    context = None

    def finish_request(self, request, client_address):
        if self.context is not None:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except OSError:
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--service", default="dropbox")
    parser.add_argument("--tls")
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path[:0] = [here, os.path.join(os.path.dirname(here), "support")]
    if args.service in SERVICES:
        module = importlib.import_module(args.service + "_fake")
        module.setup(SETTINGS, LOCK)
        SERVICE["module"] = module
    server = TlsServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    ready = {"port": server.server_address[1]}
    if args.tls:
        import fake_http_server
        os.makedirs(args.tls, exist_ok=True)
        fake_http_server.make_certificates(args.tls)
        server.context = fake_http_server.tls_context(args.tls, "server")
        ready["ca"] = os.path.join(args.tls, "ca.pem")
    SETTINGS["origin"] = ("https" if args.tls else "http") + "://127.0.0.1:%d" % ready["port"]
    SETTINGS["other_origin"] = ("https" if args.tls else "http") + "://localhost:%d" % ready["port"]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps(ready), flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
