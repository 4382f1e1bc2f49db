#!/usr/bin/env python3
"""The folders of ui/ in their order (shell, unlock, lists, items, setup, assistant, tools, program), and the folders of
ui/unlock in theirs: each includes only itself and the folders before it."""
import pathlib
import re
import sys

UI_ORDER = ["shell", "unlock", "lists", "items", "setup", "assistant", "tools", "program"]
UNLOCK_LAYERS = ["time", "secret", "prefs", "vault", "auth", "lock", "prompt", "app"]

ui = pathlib.Path(__file__).resolve().parent.parent.parent
include = re.compile(r'#include "([a-z]+)/([a-z]+)/')
faults = []
for top in UI_ORDER:
    allowed_tops = set(UI_ORDER[: UI_ORDER.index(top) + 1])
    for source in sorted((ui / top).rglob("*.*")):
        if "tests" in source.relative_to(ui).parts or source.suffix not in (".h", ".cpp"):
            continue
        parts = source.relative_to(ui / top).parts
        for number, line in enumerate(source.read_text().splitlines(), 1):
            match = include.match(line)
            if not match or match.group(1) not in UI_ORDER:
                continue
            if match.group(1) not in allowed_tops:
                faults.append(f"{source.relative_to(ui)}:{number}: includes {match.group(1)}/")
            elif top == "unlock" and match.group(1) == "unlock":
                folder = parts[0]
                if UNLOCK_LAYERS.index(match.group(2)) > UNLOCK_LAYERS.index(folder):
                    faults.append(f"{source.relative_to(ui)}:{number}: includes unlock/{match.group(2)}/")
unknown = sorted(p.name for p in (ui / "unlock").iterdir() if p.is_dir() and p.name not in UNLOCK_LAYERS + ["tests"])
faults += [f"unlock/{name}/: not in the folder order" for name in unknown]
print("\n".join(faults))
sys.exit(1 if faults else 0)
