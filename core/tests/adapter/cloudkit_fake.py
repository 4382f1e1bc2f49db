"""CloudKit web services (one container, production environment) as documented, for
cloud_fakes.py --service cloudkit. Private-database calls want the configured ckAPIToken and
ckWebAuthToken query values; with "rotate" set, lookup, query, modify and asset-upload answers
carry X-Apple-CloudKit-Web-Auth-Token with a new token, and only the newest one is accepted.
  GET  /database/1/C/production/private/users/current?ckAPIToken=A   {"redirectURL"}
  GET  /database/1/C/production/public/users/caller?ckAPIToken=A&ckSession=W
  POST .../private/records/lookup, records/modify (create, update, forceDelete),
       records/query ("page_size" records a page; the continuationMarker names the last one), assets/upload
  POST /_asset/up/N     the bytes of an asset (the address assets/upload handed out)
  GET  /_asset/dl/NAME  an asset's bytes; with "expired_assets" a 410 error page instead
"""

import hashlib
import json
import time
import urllib.parse

S = {}
LOCK = None
RECORDS = {}
RECEIPTS = {}
COUNTER = {"n": 0}


def setup(settings, lock):
    global S, LOCK
    S, LOCK = settings, lock
    S.update({"container": "iCloud.io.kelvra.test", "api_token": "a" * 64, "web_token": "web-token-0",
              "rotate": False, "page_size": 200, "expired_assets": False, "asset_upload_queries": []})


def next_n():
    COUNTER["n"] += 1
    return COUNTER["n"]


def record_json(name):
    r = RECORDS[name]
    out = {"recordName": name, "recordType": "KelvraRecord", "recordChangeTag": r["tag"],
           "created": {"timestamp": r["created"]}, "modified": {"timestamp": r["modified"]}, "fields": {}}
    if r.get("asset") is not None:
        data = r["asset"]
        out["fields"]["TarnovaFile"] = {"value": {"fileChecksum": hashlib.sha1(data).hexdigest(), "size": len(data),
                                                  "downloadURL": S["origin"] + "/_asset/dl/" + urllib.parse.quote(name, safe="")},
                                        "type": "ASSETID"}
    return out


def rotate(headers):
    if S["rotate"]:
        S["web_token"] = "web-token-%d" % next_n()
        headers["X-Apple-CloudKit-Web-Auth-Token"] = S["web_token"]
    return headers


def not_found(name):
    return {"recordName": name, "reason": "Record not found", "serverErrorCode": "NOT_FOUND"}


def handle(h, body):
    url = urllib.parse.urlsplit(h.path)
    path, query = url.path, dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
    base = "/database/1/%s/production/" % S["container"]
    with LOCK:
        if path.startswith("/_asset/up/") and h.command == "POST":
            S["asset_upload_queries"].append(url.query)
            receipt = "receipt-%d" % next_n()
            RECEIPTS[receipt] = body
            return h.answer(200, {"singleFile": {"fileChecksum": hashlib.sha1(body).hexdigest(), "size": len(body),
                                                 "receipt": receipt}}, headers=rotate({})) or True
        if path.startswith("/_asset/dl/"):
            name = urllib.parse.unquote(path[len("/_asset/dl/"):])
            if S["expired_assets"]:
                return h.answer(410, raw=b"<html><body>Gone</body></html>") or True
            r = RECORDS.get(name)
            return h.answer(200, raw=r["asset"]) if r and r.get("asset") is not None else h.answer(404, raw=b"") or True
        if query.get("ckAPIToken") != S["api_token"]:
            return h.answer(401, {"uuid": "u", "serverErrorCode": "AUTHENTICATION_FAILED", "reason": "bad API token"}) or True
        if path == base + "private/users/current" and h.command == "GET":
            return h.answer(421, {"uuid": "u", "serverErrorCode": "AUTHENTICATION_REQUIRED", "reason": "sign in",
                                  "redirectURL": "https://idmsa.example/signin?x=1"}) or True
        if path == base + "public/users/caller" and h.command == "GET":
            if query.get("ckSession") != S["web_token"]:
                return h.answer(421, {"uuid": "u", "serverErrorCode": "AUTHENTICATION_REQUIRED",
                                      "reason": "request needs authorization"}) or True
            return h.answer(200, {"userRecordName": "_0a1b2c", "email": "ada@example.org",
                                  "nameComponents": S.get("name_components", {"givenName": "Ada",
                                                                                "familyName": "Lovelace"})}) or True
        if not path.startswith(base + "private/") or h.command != "POST":
            return False
        if query.get("ckWebAuthToken") != S["web_token"]:
            return h.answer(421, {"uuid": "u", "serverErrorCode": "AUTHENTICATION_REQUIRED",
                                  "reason": "request needs authorization"}) or True
        if h.headers.get("Content-Type") != "application/json":
            return h.answer(400, {"serverErrorCode": "BAD_REQUEST", "reason": "JSON only"}) or True
        arg = json.loads(body or b"{}")
        op = path[len(base + "private/"):]
        if op == "records/lookup":
            records = [record_json(r["recordName"]) if r["recordName"] in RECORDS else not_found(r["recordName"])
                       for r in arg.get("records", [])]
            return h.answer(200, {"records": records}, headers=rotate({})) or True
        if op == "records/query":
            after = arg.get("continuationMarker") or ""
            names = [n for n in sorted(RECORDS) if n > after]
            page = names[:S["page_size"]]
            answer = {"records": [record_json(n) for n in page]}
            if len(names) > len(page):
                answer["continuationMarker"] = page[-1]
            return h.answer(200, answer, headers=rotate({})) or True
        if op == "assets/upload":
            tokens = [{"recordName": t["recordName"], "fieldName": t["fieldName"],
                       "url": S["origin"] + "/_asset/up/%d" % next_n()} for t in arg.get("tokens", [])]
            return h.answer(200, {"tokens": tokens}) or True
        if op == "records/modify":
            return modify(h, arg)
    return False


def modify(h, arg):
    out = []
    for operation in arg.get("operations") or []:
        kind, record = operation.get("operationType"), operation.get("record", {})
        name = record.get("recordName")
        now = int(time.time() * 1000) + next_n()
        if kind == "create":
            if name in RECORDS:
                out.append({"recordName": name, "reason": "exists", "serverErrorCode": "CONFLICT"})
                continue
            RECORDS[name] = {"tag": "t%d" % next_n(), "created": now, "modified": now, "asset": None}
            out.append(record_json(name))
        elif kind == "update":
            r = RECORDS.get(name)
            if r is None:
                out.append(not_found(name))
                continue
            if record.get("recordChangeTag") != r["tag"]:
                out.append({"recordName": name, "reason": "changed meanwhile", "serverErrorCode": "CONFLICT"})
                continue
            value = record.get("fields", {}).get("TarnovaFile", {}).get("value") or {}
            if value.get("receipt") not in RECEIPTS:
                out.append({"recordName": name, "reason": "no such asset", "serverErrorCode": "BAD_REQUEST"})
                continue
            r["asset"] = RECEIPTS.pop(value["receipt"])
            r["tag"] = "t%d" % next_n()
            r["modified"] = now
            out.append(record_json(name))
        elif kind == "forceDelete":
            if RECORDS.pop(name, None) is None:
                out.append(not_found(name))
            else:
                out.append({"recordName": name, "deleted": True})
    return h.answer(200, {"records": out}, headers=rotate({})) or True
