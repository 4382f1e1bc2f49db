"""Microsoft Graph v1.0 (a drive's application folder) and the identity platform's v2.0 token
endpoint as documented, for cloud_fakes.py --service graph (both hosts on one listener).
  POST /common/oauth2/v2.0/token/   authorization_code (with a PKCE verifier) or refresh_token
                                    (with redirect_uri); a refresh issues a new access token
  GET  /v1.0/me/                    displayName, userPrincipalName, id
  GET  /v1.0/me/drive/special/approot          the folder (made on first ask)
  GET  .../approot:/NAME            metadata; 404 itemNotFound
  GET  .../approot:/NAME:/content   302 to a pre-authenticated address of the download host (the
                                    same listener as "localhost")
  POST .../approot:/NAME:/createUploadSession  {"uploadUrl"} on the upload host ("localhost")
  PUT  <uploadUrl>                  fragments with Content-Range; refuses an Authorization header
                                    (401), a fragment over 60 MiB or not a multiple of 320 KiB
                                    (but the last), and a range that does not follow on
  PUT  .../approot:/NAME:/content   a whole small file (the empty one)
  DELETE .../approot:/NAME, DELETE .../approot:   the item, or the whole folder
  GET/POST .../approot/children     "page_size" items a page with @odata.nextLink (on the
                                    upload host with "next_link_elsewhere"); a folder
"""

import hashlib
import json
import time
import urllib.parse

S = {}
LOCK = None
ITEMS = {}
SESSIONS = {}
COUNTER = {"n": 0}
ROOT = "/v1.0/me/drive/special/approot"
FRAGMENT_UNIT = 320 * 1024
MOST_FRAGMENT = 60 * 1024 * 1024


def setup(settings, lock):
    global S, LOCK
    S, LOCK = settings, lock
    S.update({"code": "good-code", "client_id": "kelvra-client", "client_secret": "kelvra-secret",
              "redirect": "kelvraauth://oauth", "token": "graph-token", "refresh": "graph-refresh",
              "page_size": 200, "approot_made": False, "omit_refresh_token": False})


def stamp():
    COUNTER["n"] += 1
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + COUNTER["n"]))


def item(name):
    it = ITEMS[name]
    out = {"id": "id-" + name, "name": name, "lastModifiedDateTime": it["modified"], "eTag": str(it["n"])}
    if it["folder"]:
        out["folder"] = {"childCount": 0}
    else:
        out["size"] = len(it["data"])
        out["file"] = {"hashes": {"quickXorHash": hashlib.sha1(it["data"]).hexdigest()}}
    return out


def error(h, status, code, message):
    h.answer(status, {"error": {"code": code, "message": message}})


def store(name, data):
    ITEMS[name] = {"folder": False, "data": data, "modified": stamp(), "n": COUNTER["n"]}


def handle(h, body):
    url = urllib.parse.urlsplit(h.path)
    path, query = urllib.parse.unquote(url.path), dict(urllib.parse.parse_qsl(url.query))
    form = dict(urllib.parse.parse_qsl(body.decode("latin-1")))
    with LOCK:
        if path == "/common/oauth2/v2.0/token/" and h.command == "POST":
            return token(h, form)
        if path.startswith("/_dl/"):
            name = path[len("/_dl/"):]
            if "Authorization" in h.headers:
                return h.answer(400, raw=b"pre-authenticated address: no token") or True
            return h.answer(200, raw=ITEMS[name]["data"]) if name in ITEMS else h.answer(404, raw=b"") or True
        if path.startswith("/_up/"):
            return fragment(h, path[len("/_up/"):], body)
        if h.bearer() != S["token"]:
            return error(h, 401, "InvalidAuthenticationToken", "Access token has expired or is not yet valid.") or True
        if path == "/v1.0/me/":
            return h.answer(200, {"id": "48d31887-5fad-4d73-a9f5-3c356e68a038", "displayName": "Ada Lovelace",
                                  "userPrincipalName": "ada@contoso.example"}) or True
        if path == ROOT and h.command == "GET":
            S["approot_made"] = True
            return h.answer(200, {"id": "approot", "name": "Kelvra", "folder": {"childCount": len(ITEMS)}}) or True
        if path == ROOT + "/children":
            return children(h, query, body)
        if path == ROOT + ":" and h.command == "DELETE":
            ITEMS.clear()
            return h.answer(204, raw=b"") or True
        if path.startswith(ROOT + ":/"):
            return by_path(h, path[len(ROOT) + 2:], body)
    return False


def token(h, form):
    if "Authorization" in h.headers:
        return h.answer(400, {"error": "invalid_request", "error_description": "AADSTS900144"}) or True
    client_ok = form.get("client_id") == S["client_id"] and form.get("client_secret") == S["client_secret"]
    grant = form.get("grant_type")
    redirect_ok = form.get("redirect_uri") == S["redirect"]
    if grant == "authorization_code" and client_ok and redirect_ok and form.get("code") == S["code"] \
            and len(form.get("code_verifier", "")) >= 43:
        pass
    elif grant == "refresh_token" and client_ok and redirect_ok and form.get("refresh_token") == S["refresh"]:
        COUNTER["n"] += 1
        S["token"] = "graph-token-%d" % COUNTER["n"]
        if not S["omit_refresh_token"]:
            S["refresh"] = "graph-refresh-%d" % COUNTER["n"]
    else:
        return h.answer(400, {"error": "invalid_grant",
                              "error_description": "AADSTS70008: The provided authorization code or refresh token has expired"}) or True
    answer = {"token_type": "Bearer", "scope": "Files.ReadWrite.AppFolder", "expires_in": 3600,
              "access_token": S["token"]}
    if grant == "authorization_code" or not S["omit_refresh_token"]:
        answer["refresh_token"] = S["refresh"]
    return h.answer(200, answer) or True


def children(h, query, body):
    if h.command == "POST":
        arg = json.loads(body)
        if arg["name"] in ITEMS:
            return error(h, 409, "nameAlreadyExists", "Name already exists") or True
        ITEMS[arg["name"]] = {"folder": True, "data": b"", "modified": stamp(), "n": COUNTER["n"]}
        return h.answer(201, item(arg["name"])) or True
    names = sorted(ITEMS)
    start = int(query.get("$skiptoken", "0"))
    answer = {"value": [item(n) for n in names[start:start + S["page_size"]]]}
    if start + S["page_size"] < len(names):
        host = S["other_origin"] if S.get("next_link_elsewhere") else S["origin"]
        answer["@odata.nextLink"] = host + ROOT + "/children?$skiptoken=%d" % (start + S["page_size"])
    return h.answer(200, answer) or True


def by_path(h, rest, body):
    if rest.endswith(":/createUploadSession") and h.command == "POST":
        name = rest[:-len(":/createUploadSession")]
        arg = json.loads(body)
        if arg.get("item", {}).get("name") != name:
            return error(h, 400, "invalidRequest", "name mismatch") or True
        COUNTER["n"] += 1
        sid = "s%d" % COUNTER["n"]
        SESSIONS[sid] = {"name": name, "data": b""}
        return h.answer(200, {"uploadUrl": S["other_origin"] + "/_up/" + sid,
                              "expirationDateTime": "2030-01-01T00:00:00Z"}) or True
    if rest.endswith(":/content"):
        name = rest[:-len(":/content")]
        if h.command == "PUT":
            store(name, body)
            return h.answer(201, item(name)) or True
        if name not in ITEMS:
            return error(h, 404, "itemNotFound", "The resource could not be found.") or True
        h.answer(302, raw=b"", headers={"Location": S["other_origin"] + "/_dl/" + name})
        return True
    if rest not in ITEMS:
        return error(h, 404, "itemNotFound", "The resource could not be found.") or True
    if h.command == "DELETE":
        ITEMS.pop(rest)
        return h.answer(204, raw=b"") or True
    return h.answer(200, item(rest)) or True


def fragment(h, sid, body):
    if "Authorization" in h.headers:
        return error(h, 401, "unauthenticated", "Do not send an Authorization header to an upload URL") or True
    session = SESSIONS.get(sid)
    if session is None:
        return error(h, 404, "itemNotFound", "Upload session not found") or True
    try:
        unit, span = h.headers.get("Content-Range", "").split(" ")
        first_last, total = span.split("/")
        first, last = (int(x) for x in first_last.split("-"))
        total = int(total)
    except ValueError:
        return error(h, 400, "invalidRange", "Bad Content-Range") or True
    size = last - first + 1
    if unit != "bytes" or first != len(session["data"]) or size != len(body) or size > MOST_FRAGMENT \
            or (last + 1 < total and size % FRAGMENT_UNIT != 0):
        return error(h, 416, "invalidRange", "The fragment does not fit") or True
    session["data"] += body
    if last + 1 < total:
        return h.answer(202, {"nextExpectedRanges": ["%d-" % (last + 1)]}) or True
    store(session["name"], session["data"])
    SESSIONS.pop(sid)
    return h.answer(201, item(session["name"])) or True
