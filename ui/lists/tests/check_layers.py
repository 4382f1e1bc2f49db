#!/usr/bin/env python3
"""The folders of ui/lists in their order: each includes only itself and the folders before it."""
import pathlib
import re
import sys

LAYERS = ["services", "items", "vaults", "sidebar", "main", "app"]

lists = pathlib.Path(__file__).resolve().parent.parent
include = re.compile(r'#include "lists/([a-z]+)/')
faults = []
for folder in LAYERS:
    for source in sorted((lists / folder).glob("*.*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(source.read_text().splitlines(), 1):
            match = include.match(line)
            if match and (match.group(1) not in LAYERS or LAYERS.index(match.group(1)) > LAYERS.index(folder)):
                faults.append(f"lists/{folder}/{source.name}:{number}: includes lists/{match.group(1)}/")
unknown = sorted(p.name for p in lists.iterdir() if p.is_dir() and p.name not in LAYERS + ["tests"])
faults += [f"lists/{name}/: not in the folder order" for name in unknown]
print("\n".join(faults))
sys.exit(1 if faults else 0)
