#!/usr/bin/env python3
"""A reply holding a run of 70,000 letters (a long vault name) must come
through the driver whole, with its uuids masked (the masking once overflowed
the stack there)."""
import json
import subprocess
import sys
import tempfile

driver = sys.argv[1]
name = "a" * 70000 + "1b4e28ba-2fa1-4d2c-883f-0016d3cca427" + "b" * 70000
config = {"root_path": "$ROOT", "asset_path": "$ROOTassets/", "temp_path": "$ROOTtemp/",
          "device_name": "Test device", "template_path": "$ROOTtemplates.json",
          "logintemplate_path": "$ROOTlogintemplates.json", "legacyicon_path": "$ROOTlegacy.json",
          "net_config": {}, "update_and_analytics_config": {}}
commands = [
    {"entry": "process", "request": {"type": "master", "action": "config", "data": config}},
    {"entry": "secret", "request": {"type": "master", "action": "create", "data": {"vault_name": name}},
     "secret": "long name password"},
]
with tempfile.TemporaryDirectory() as root:
    lines = "".join(json.dumps(c).replace("$ROOT", root + "/") + "\n" for c in commands)
    done = subprocess.run([driver, root + "/"], input=lines, capture_output=True, text=True, timeout=300)
if done.returncode != 0:
    sys.exit(f"driver failed with {done.returncode}: {done.stderr[-2000:]}")
replies = [json.loads(l[2:]) for l in done.stdout.splitlines() if l.startswith("< {")]
created = [r for r in replies if "vault_name" in r.get("primary_vault", {})]
if len(created) != 1:
    sys.exit("no reply of the vault's creation: " + done.stdout[:500])
vault = created[0]["primary_vault"]
if vault.get("vault_name") != "a" * 70000 + "<uuid>" + "b" * 70000 or vault.get("vault_uuid") != "primary":
    sys.exit("the reply was not passed through and masked: " + json.dumps(vault)[:300])
