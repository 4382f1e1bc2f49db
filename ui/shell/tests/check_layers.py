#!/usr/bin/env python3
"""Each folder of ui/shell includes only itself and the folders before it in LAYERS."""
import pathlib
import re
import sys

LAYERS = ["enums", "bridge", "prefs", "style", "device", "portable", "util", "version", "platform", "update", "crash", "worker", "app"]

shell = pathlib.Path(__file__).resolve().parent.parent
include = re.compile(r'#include "shell/([a-z]+)/')
faults = []
for folder in LAYERS:
    allowed = set(LAYERS[: LAYERS.index(folder) + 1])
    for source in sorted((shell / folder).glob("*.*")):
        for number, line in enumerate(source.read_text().splitlines(), 1):
            match = include.match(line)
            if match and match.group(1) not in allowed:
                faults.append(f"{source.relative_to(shell)}:{number}: includes shell/{match.group(1)}/")
unknown = sorted(p.name for p in shell.iterdir() if p.is_dir() and p.name not in LAYERS + ["tests"])
faults += [f"{name}/: not in the folder order" for name in unknown]
print("\n".join(faults))
sys.exit(1 if faults else 0)
