"""Google Drive API v3 (application data folder) and Google's OAuth endpoints as documented, for
cloud_fakes.py --service gdrive (APIs and accounts hosts on one listener).
  POST /oauth2/v4/token     authorization_code (configured code, client, secret, redirect_uri and
                            a PKCE verifier) or refresh_token; a refresh answers no refresh_token
                            and issues a new access token (the old one then answers 401)
  GET  /drive/v3/about?fields=user
  POST /o/oauth2/revoke     form token
  GET  /drive/v3/files/?q='appDataFolder' in parents and trashed = false&spaces=appDataFolder
                            newest modifiedTime first, "page_size" files a page (100 as Drive's
                            default) with nextPageToken / pageToken
  GET  /drive/v3/files/ID?fields=*   metadata;  ?alt=media   the bytes
  POST /drive/v3/files      a folder;  DELETE /drive/v3/files/ID
  POST /upload/drive/v3/files?uploadType=multipart   LF-separated multipart/related body
  PATCH /upload/drive/v3/files/ID?uploadType=media   the raw bytes, no Content-Type
Past "quota" bytes an upload answers 403 storageQuotaExceeded.
"""

import hashlib
import json
import time
import urllib.parse

S = {}
LOCK = None
FILES = {}
COUNTER = {"n": 0}
FOLDER = "application/vnd.google-apps.folder"


def setup(settings, lock):
    global S, LOCK
    S, LOCK = settings, lock
    S.update({"code": "good-code", "client_id": "kelvra-client", "client_secret": "kelvra-secret",
              "redirect": "kelvraauth://oauth", "token": "drive-token", "refresh": "drive-refresh",
              "page_size": 100, "quota": 1 << 30, "expires_in": 3599})


def stamp():
    COUNTER["n"] += 1
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(time.time())) + ".%03dZ" % (COUNTER["n"] % 1000), COUNTER["n"]


def resource(file_id):
    f = FILES[file_id]
    out = {"kind": "drive#file", "id": file_id, "name": f["name"], "mimeType": f["mimeType"],
           "parents": ["appDataFolder"], "trashed": False, "modifiedTime": f["modified"]}
    if f["mimeType"] != FOLDER:
        out.update({"size": str(len(f["data"])), "md5Checksum": hashlib.md5(f["data"]).hexdigest()})
    return out


def error(h, status, reason, message):
    h.answer(status, {"error": {"errors": [{"domain": "global", "reason": reason, "message": message}],
                                "code": status, "message": message}})


def new_file(name, mime, data):
    modified, order = stamp()
    file_id = "f%04d" % order
    FILES[file_id] = {"name": name, "mimeType": mime, "data": data, "modified": modified, "order": order}
    return file_id


def handle(h, body):
    url = urllib.parse.urlsplit(h.path)
    path, query = url.path, dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
    form = dict(urllib.parse.parse_qsl(body.decode("latin-1")))
    with LOCK:
        if path == "/oauth2/v4/token" and h.command == "POST":
            return token(h, form)
        if path == "/o/oauth2/revoke":
            if h.command != "POST" or form.get("token") != S["token"]:
                return h.answer(400, {"error": "invalid_token"}) or True
            S["token"] = "revoked"
            return h.answer(200, {}) or True
        if h.bearer() != S["token"]:
            return error(h, 401, "authError", "Invalid Credentials") or True
        if path == "/drive/v3/about":
            return h.answer(200, {"user": {"displayName": "Ada Lovelace", "emailAddress": "ada@example.org",
                                           "permissionId": "0123"}}) or True
        if path in ("/drive/v3/files/", "/drive/v3/files") and h.command == "GET":
            return listing(h, query)
        if path == "/drive/v3/files" and h.command == "POST":
            arg = json.loads(body)
            return h.answer(200, resource(new_file(arg["name"], arg["mimeType"], b""))) or True
        if path.startswith("/drive/v3/files/"):
            file_id = path.rsplit("/", 1)[-1]
            if file_id not in FILES:
                return error(h, 404, "notFound", "File not found: %s." % file_id) or True
            if h.command == "DELETE":
                FILES.pop(file_id)
                return h.answer(204, raw=b"") or True
            if query.get("alt") == "media":
                return h.answer(200, raw=FILES[file_id]["data"]) or True
            return h.answer(200, resource(file_id)) or True
        if path.startswith("/upload/drive/v3/files"):
            return upload(h, path, query, body)
    return False


def token(h, form):
    if "Authorization" in h.headers:
        return h.answer(400, {"error": "invalid_request", "error_description": "no Authorization"}) or True
    client_ok = form.get("client_id") == S["client_id"] and form.get("client_secret") == S["client_secret"]
    grant = form.get("grant_type")
    if grant == "authorization_code":
        if not (client_ok and form.get("code") == S["code"] and form.get("redirect_uri") == S["redirect"]
                and len(form.get("code_verifier", "")) >= 43):
            return h.answer(400, {"error": "invalid_grant", "error_description": "Bad Request"}) or True
        return h.answer(200, {"access_token": S["token"], "refresh_token": S["refresh"],
                              "expires_in": S["expires_in"], "token_type": "Bearer"}) or True
    if grant == "refresh_token" and client_ok and form.get("refresh_token") == S["refresh"]:
        COUNTER["n"] += 1
        S["token"] = "drive-token-%d" % COUNTER["n"]
        return h.answer(200, {"access_token": S["token"], "expires_in": S["expires_in"],
                              "token_type": "Bearer"}) or True
    return h.answer(400, {"error": "invalid_grant", "error_description": "Token has been expired or revoked."}) or True


def listing(h, query):
    if query.get("q") != "'appDataFolder' in parents and trashed = false " or query.get("spaces") != "appDataFolder":
        return error(h, 400, "invalid", "Invalid Value") or True
    ids = sorted(FILES, key=lambda i: -FILES[i]["order"])
    start = int(query.get("pageToken") or "0")
    page = ids[start:start + S["page_size"]]
    answer = {"kind": "drive#fileList", "files": [{"kind": "drive#file", "id": i, "name": FILES[i]["name"],
                                                   "mimeType": FILES[i]["mimeType"]} for i in page]}
    if start + S["page_size"] < len(ids):
        answer["nextPageToken"] = str(start + S["page_size"])
    return h.answer(200, answer) or True


def used(except_id=None):
    return sum(len(f["data"]) for i, f in FILES.items() if i != except_id)


def upload(h, path, query, body):
    if path == "/upload/drive/v3/files" and h.command == "POST" and query.get("uploadType") == "multipart":
        if h.headers.get("Content-Type") != "multipart/related; boundary=kelvra_boundary":
            return error(h, 400, "badContent", "Bad content type") or True
        pieces = body.split(b"\n--kelvra_boundary")
        # "", the metadata part, the media part, "--\n\n"
        if len(pieces) != 4 or pieces[3] != b"--\n\n":
            return error(h, 400, "badContent", "Malformed multipart body") or True
        meta = json.loads(pieces[1].split(b"\n\n", 1)[1])
        data = pieces[2][2:]  # the media part begins after its empty header block
        if used() + len(data) > S["quota"]:
            return error(h, 403, "storageQuotaExceeded", "The user's Drive storage quota has been exceeded.") or True
        return h.answer(200, resource(new_file(meta["name"], "application/octet-stream", data))) or True
    if h.command == "PATCH" and query.get("uploadType") == "media":
        file_id = path.rsplit("/", 1)[-1]
        if file_id not in FILES:
            return error(h, 404, "notFound", "File not found") or True
        if h.headers.get("Content-Type"):
            return error(h, 400, "badContent", "media upload takes the bytes as they are") or True
        if used(file_id) + len(body) > S["quota"]:
            return error(h, 403, "storageQuotaExceeded", "The user's Drive storage quota has been exceeded.") or True
        f = FILES[file_id]
        f["data"] = body
        f["modified"], f["order"] = stamp()
        return h.answer(200, resource(file_id)) or True
    return False
