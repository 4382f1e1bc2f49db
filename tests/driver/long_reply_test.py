#!/usr/bin/env python3
"""A reply holding a run of 70,000 letters must come through the driver whole,
with its uuid and time masked (the masking once overflowed the stack there)."""
import json
import subprocess
import sys
import tempfile

driver = sys.argv[1]
letters = "a" * 70000
uuid = "1b4e28ba-2fa1-4d2c-883f-0016d3cca427"
request = {"type": letters + uuid + letters, "action": "x", "data": {}}
with tempfile.TemporaryDirectory() as root:
    line = json.dumps({"entry": "process", "request": request}) + "\n"
    done = subprocess.run([driver, root], input=line, capture_output=True, text=True, timeout=120)
if done.returncode != 0:
    sys.exit(f"driver failed with {done.returncode}: {done.stderr[-2000:]}")
replies = [l for l in done.stdout.splitlines() if l.startswith("< ")]
if len(replies) != 1:
    sys.exit(f"expected one reply, got {len(replies)}")
expected = "Unknown Value:'" + letters + "<uuid>" + letters + "' for key -type-."
if json.loads(replies[0][2:]).get("error") != expected:
    sys.exit("the reply was not masked as expected: " + replies[0][:200])
