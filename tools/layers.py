#!/usr/bin/env python3
"""The folder layers of the core and of the import helper, as the README states them.

  layers.py list core       prints the core's folders, lowest first, one per line
  layers.py check           fails on every #include "folder/..." that reaches a folder
                            at or above the including one, naming the file and line
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TREES = {"core": ("Core layers", "core/src"), "importhelper": ("Import helper layers", "importhelper")}
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)/[^"/]+"')
RELATIVE = re.compile(r'\s*#\s*include\s*"\.\./')


def read_order(title):
    """Folder -> rank from the README line "- <title> ...: a → b → {c, d} → e"."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        for line in readme:
            if line.startswith("- " + title) and ":" in line:
                chain = line.split(":", 1)[1].strip().rstrip(".")
                break
        else:
            sys.exit(f"README.md has no line '- {title}...: a → b → ...'")
    ranks = {}
    for rank, step in enumerate(chain.split("→")):
        for folder in step.strip().strip("{}").split(","):
            folder = folder.strip().strip("`")
            if folder:
                ranks[folder] = rank
    return ranks


def layer_of(path, ranks):
    """The deepest layer folder that holds `path` (a folder path such as "sync/adapter")."""
    parts = path.split("/")
    for end in range(len(parts), 0, -1):
        candidate = "/".join(parts[:end])
        if candidate in ranks:
            return candidate
    return None


def violations(tree, ranks):
    base = os.path.join(ROOT, tree)
    for folder in sorted(ranks):
        for directory, subdirectories, files in sorted(os.walk(os.path.join(base, folder))):
            # A nested layer folder is checked as a layer of its own.
            here = os.path.relpath(directory, base).replace(os.sep, "/")
            subdirectories[:] = [d for d in subdirectories if f"{here}/{d}" not in ranks]
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        if RELATIVE.match(line):
                            # A path up from the file escapes the include roots.
                            yield f"{os.path.relpath(path, ROOT)}:{number}: includes by a path up (\"../\")"
                            continue
                        match = INCLUDE.match(line)
                        target = match and layer_of(match.group(1), ranks)
                        if target in ranks and target != folder and ranks[target] >= ranks[folder]:
                            yield f"{os.path.relpath(path, ROOT)}:{number}: {folder} may not include {target}/"


def main(args):
    if args[:1] == ["list"] and len(args) == 2 and args[1] in TREES:
        ranks = read_order(TREES[args[1]][0])
        print("\n".join(sorted(ranks, key=lambda f: (ranks[f], f))))
        return 0
    if args == ["check"]:
        found = 0
        for title, tree in TREES.values():
            ranks = read_order(title)
            missing = [d for d in os.listdir(os.path.join(ROOT, tree))
                       if os.path.isdir(os.path.join(ROOT, tree, d)) and d not in ranks
                       and d not in ("tests", "fuzz", "bench")]
            for folder in sorted(missing):
                print(f"{tree}/{folder}/: not in the README's '{title}' line")
                found += 1
            for problem in violations(tree, ranks):
                print(problem)
                found += 1
        print(f"{found} layering problem(s)" if found else "layers hold")
        return 1 if found else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
