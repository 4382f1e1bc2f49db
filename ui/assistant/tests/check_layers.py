#!/usr/bin/env python3
"""The folders of ui/assistant in their order: each includes only itself and the folders before it."""
import pathlib
import re
import sys

LAYERS = ["bridge", "state", "alerts", "browsers", "extension", "domain", "dispatch", "list", "pages", "item", "app"]

assistant = pathlib.Path(__file__).resolve().parent.parent
include = re.compile(r'#include "assistant/([a-z]+)/')
faults = []
for source in sorted(assistant.rglob("*.*")):
    parts = source.relative_to(assistant).parts
    if parts[0] == "tests" or source.suffix not in (".h", ".cpp"):
        continue
    for number, line in enumerate(source.read_text().splitlines(), 1):
        match = include.match(line)
        if match and (match.group(1) not in LAYERS or LAYERS.index(match.group(1)) > LAYERS.index(parts[0])):
            faults.append(f"{source.relative_to(assistant)}:{number}: includes assistant/{match.group(1)}/")
faults += [f"{p.name}/: not in the folder order" for p in assistant.iterdir()
           if p.is_dir() and p.name not in LAYERS + ["tests"]]
print("\n".join(faults))
sys.exit(1 if faults else 0)
