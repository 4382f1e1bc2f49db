#!/usr/bin/env python3
"""The folders of ui/tools in their order (history, backup, import, generator, export, pwned, qr, share,
print, app): each includes only itself and
the folders before it."""
import pathlib
import re
import sys

TOOLS_LAYERS = ["history", "backup", "import", "generator", "export", "pwned", "qr", "share", "print", "app"]

tools = pathlib.Path(__file__).resolve().parent.parent
include = re.compile(r'#include "tools/([a-z]+)/')
faults = []
for source in sorted(tools.rglob("*.*")):
    parts = source.relative_to(tools).parts
    if parts[0] == "tests" or source.suffix not in (".h", ".cpp"):
        continue
    for number, line in enumerate(source.read_text().splitlines(), 1):
        match = include.match(line)
        if match and (match.group(1) not in TOOLS_LAYERS
                      or TOOLS_LAYERS.index(match.group(1)) > TOOLS_LAYERS.index(parts[0])):
            faults.append(f"tools/{'/'.join(parts)}:{number}: includes tools/{match.group(1)}/")
unknown = sorted(p.name for p in tools.iterdir() if p.is_dir() and p.name not in TOOLS_LAYERS + ["tests"])
faults += [f"tools/{name}/: not in the folder order" for name in unknown]
print("\n".join(faults))
sys.exit(1 if faults else 0)
