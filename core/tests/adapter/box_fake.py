"""Box API 2.0 as documented, for cloud_fakes.py --service box (API, upload and account hosts
on one listener). Items live in memory; ids are decimal texts, the root folder is "0".
  POST /oauth2/token        authorization_code (configured code, client, secret) or refresh_token
                            grants; a refresh issues a new access token (the old one stops
                            working) and, unless "omit_refresh_token", a new refresh token
  POST /oauth2/revoke       form client_id, client_secret, token
  GET  /2.0/users/me        login, name, id
  GET  /2.0/folders/ID/items?limit=L&offset=O   at most 1000 entries a page, with total_count
  POST /2.0/folders         {"name", "parent": {"id"}}; 409 item_name_in_use
  GET  /2.0/files/ID        metadata; GET /2.0/files/ID/content answers 302 to a download host
                            (the same listener under the name "localhost"): /_dl/ID
  DELETE /2.0/files/ID, DELETE /2.0/folders/ID?recursive=true
  POST /api/2.0/files/content, /api/2.0/files/ID/content   multipart uploads (the file name's
                            leading "/" is dropped); 409 when the name is taken
Settings: "seed_files": N puts N files into the folder "Kelvra" before the next request.
Every call but the token ones wants "Authorization: Bearer <token>": 401 otherwise.
"""

import hashlib
import json
import time
import urllib.parse

S = {}
LOCK = None
ITEMS = {}
COUNTER = {"n": 100}


def setup(settings, lock):
    global S, LOCK
    S, LOCK = settings, lock
    S.update({"code": "good-code", "client_id": "kelvra-client", "client_secret": "kelvra-secret",
              "token": "box-token", "refresh": "box-refresh", "omit_refresh_token": False,
              "expires_in": 3600})


def new_id():
    COUNTER["n"] += 1
    return str(COUNTER["n"])


def stamp():
    return time.strftime("%Y-%m-%dT%H:%M:%S-00:00", time.gmtime(time.time() + COUNTER["n"]))


def meta(item_id):
    item = ITEMS[item_id]
    out = {"type": item["type"], "id": item_id, "name": item["name"], "modified_at": item["modified"],
           "etag": str(item.get("version", 0))}
    if item["type"] == "file":
        out.update({"size": len(item["data"]), "sha1": hashlib.sha1(item["data"]).hexdigest()})
    return out


def children(folder):
    return sorted((i for i, it in ITEMS.items() if it["parent"] == folder), key=int)


def error(h, status, code, message):
    h.answer(status, {"type": "error", "status": status, "code": code, "message": message,
                      "context_info": {"errors": [{"reason": "invalid", "message": message + " (detail)"}]}})


def multipart(body):
    parts = {}
    for chunk in body.split(b"--kelvra_boundary")[1:]:
        if chunk.startswith(b"--"):
            break
        head, _, content = chunk.partition(b"\r\n\r\n")
        if content.endswith(b"\r\n"):
            content = content[:-2]
        name = head.split(b'name="')[1].split(b'"')[0].decode()
        filename = head.split(b'filename="')[1].split(b'"')[0].decode() if b'filename="' in head else None
        parts[name] = (content, filename)
    return parts


def handle(h, body):
    url = urllib.parse.urlsplit(h.path)
    path, query = url.path, dict(urllib.parse.parse_qsl(url.query))
    form = dict(urllib.parse.parse_qsl(body.decode("latin-1")))
    parts = [p for p in path.split("/") if p]
    with LOCK:
        seed(S.pop("seed_files", 0))
        if path == "/oauth2/token" and h.command == "POST":
            return token(h, form)
        if path == "/oauth2/revoke" and h.command == "POST":
            if form.get("token") == S["token"] and form.get("client_id") == S["client_id"]:
                S["token"] = "revoked"
                return h.answer(200, raw=b"") or True
            return h.answer(400, {"error": "invalid_request"}) or True
        if path.startswith("/_dl/"):
            item = ITEMS.get(parts[-1])
            return h.answer(200, raw=item["data"]) if item else h.answer(404, raw=b"gone") or True
        if h.bearer() != S["token"]:
            return h.answer(401, raw=b"") or True
        if path == "/2.0/users/me":
            return h.answer(200, {"type": "user", "id": "11446498", "name": "Ada Lovelace",
                                  "login": "ada@example.org"}) or True
        if len(parts) == 4 and parts[:2] == ["2.0", "folders"] and parts[3] == "items" and h.command == "GET":
            folder = parts[2]
            if folder != "0" and (folder not in ITEMS or ITEMS[folder]["type"] != "folder"):
                return error(h, 404, "not_found", "Not Found") or True
            limit = min(int(query.get("limit", "100")), 1000)
            offset = int(query.get("offset", "0"))
            ids = children(folder)
            entries = [{k: v for k, v in meta(i).items() if k in ("type", "id", "name", "etag")}
                       for i in ids[offset:offset + limit]]
            return h.answer(200, {"total_count": len(ids), "entries": entries, "offset": offset,
                                  "limit": limit}) or True
        if path == "/2.0/folders" and h.command == "POST":
            arg = json.loads(body)
            parent = arg["parent"]["id"]
            if any(ITEMS[i]["name"] == arg["name"] for i in children(parent)):
                return error(h, 409, "item_name_in_use", "Item with the same name already exists") or True
            folder = new_id()
            ITEMS[folder] = {"type": "folder", "name": arg["name"], "parent": parent, "modified": stamp()}
            return h.answer(201, meta(folder)) or True
        if len(parts) >= 3 and parts[:2] == ["2.0", "folders"] and h.command == "DELETE":
            if parts[2] not in ITEMS:
                return error(h, 404, "not_found", "Not Found") or True
            doomed = [parts[2]]
            while doomed:
                gone = doomed.pop()
                doomed += children(gone)
                ITEMS.pop(gone, None)
            return h.answer(204, raw=b"") or True
        if len(parts) >= 3 and parts[:2] == ["2.0", "files"]:
            item = ITEMS.get(parts[2])
            if not item or item["type"] != "file":
                return error(h, 404, "not_found", "Not Found") or True
            if h.command == "DELETE":
                ITEMS.pop(parts[2])
                return h.answer(204, raw=b"") or True
            if len(parts) == 4 and parts[3] == "content":
                h.answer(302, raw=b"", headers={"Location": S["other_origin"] + "/_dl/" + parts[2]})
                return True
            return h.answer(200, meta(parts[2])) or True
        if path.startswith("/api/2.0/files/") and path.endswith("/content") and h.command == "POST":
            return upload(h, body, parts)
    return False


def seed(count):
    """Puts `count` small files into the program's folder (made when missing)."""
    if not count:
        return
    folder = next((i for i in children("0") if ITEMS[i]["name"] == "Kelvra"), None)
    if folder is None:
        folder = new_id()
        ITEMS[folder] = {"type": "folder", "name": "Kelvra", "parent": "0", "modified": stamp()}
    for n in range(count):
        ITEMS[new_id()] = {"type": "file", "name": "seed-%04d.kelvraattach" % n, "parent": folder,
                           "data": b"s", "modified": stamp(), "version": 1}


def token(h, form):
    if "Authorization" in h.headers:
        return h.answer(400, {"error": "invalid_request", "error_description": "no Authorization"}) or True
    grant = form.get("grant_type")
    client_ok = form.get("client_id") == S["client_id"] and form.get("client_secret") == S["client_secret"]
    if grant == "authorization_code" and client_ok and form.get("code") == S["code"]:
        pass
    elif grant == "refresh_token" and client_ok and form.get("refresh_token") == S["refresh"]:
        COUNTER["n"] += 1
        S["token"] = "box-token-%d" % COUNTER["n"]
        if not S["omit_refresh_token"]:
            S["refresh"] = "box-refresh-%d" % COUNTER["n"]
    else:
        return h.answer(400, {"error": "invalid_grant", "error_description": "Invalid refresh token"}) or True
    answer = {"access_token": S["token"], "token_type": "bearer", "expires_in": S["expires_in"]}
    if grant == "authorization_code" or not S["omit_refresh_token"]:
        answer["refresh_token"] = S["refresh"]
    if S["expires_in"] is None:
        answer.pop("expires_in")
    return h.answer(200, answer) or True


def upload(h, body, parts):
    if h.headers.get("Content-Type") != "multipart/form-data; boundary=kelvra_boundary":
        return h.answer(400, raw=b"bad content type") or True
    fields = multipart(body)
    if len(parts) == 4:  # a new file: /api/2.0/files/content
        parent = fields.get("parent_id", (b"", None))[0].decode()
        content, filename = fields.get("filename", (b"", None))
        if filename is None or (parent != "0" and parent not in ITEMS):
            return error(h, 400, "bad_request", "parent_id and filename are required") or True
        name = filename.lstrip("/")
        if any(ITEMS[i]["name"] == name for i in children(parent)):
            return error(h, 409, "item_name_in_use", "Item with the same name already exists") or True
        item_id = new_id()
        ITEMS[item_id] = {"type": "file", "name": name, "parent": parent, "data": content,
                          "modified": stamp(), "version": 1}
        return h.answer(201, {"total_count": 1, "entries": [meta(item_id)]}) or True
    item_id = parts[3]
    if item_id not in ITEMS or "file" not in fields:
        return error(h, 404, "not_found", "Not Found") or True
    item = ITEMS[item_id]
    item["data"] = fields["file"][0]
    item["version"] += 1
    COUNTER["n"] += 1
    item["modified"] = stamp()
    return h.answer(201, {"total_count": 1, "entries": [meta(item_id)]}) or True
