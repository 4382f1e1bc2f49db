#!/usr/bin/env python3
"""The folders of ui/items in their order (services, models, icons, page, editor, app): each includes only
itself and the folders before it."""
import pathlib
import re
import sys

LAYERS = ["services", "models", "icons", "page", "editor", "app"]

items = pathlib.Path(__file__).resolve().parent.parent
include = re.compile(r'#include "items/([a-z]+)/')
faults = []
for source in sorted(items.rglob("*.*")):
    parts = source.relative_to(items).parts
    if parts[0] == "tests" or source.suffix not in (".h", ".cpp"):
        continue
    if parts[0] not in LAYERS:
        faults.append(f"items/{parts[0]}/: not in the folder order")
        continue
    for number, line in enumerate(source.read_text().splitlines(), 1):
        match = include.match(line)
        if match and (match.group(1) not in LAYERS or LAYERS.index(match.group(1)) > LAYERS.index(parts[0])):
            faults.append(f"items/{source.relative_to(items)}:{number}: includes items/{match.group(1)}/")
print("\n".join(sorted(set(faults))))
sys.exit(1 if faults else 0)
