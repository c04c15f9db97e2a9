#!/usr/bin/env python3
"""Checks the layering of the game's code from its compiled objects.

Each folder under src/ is one module and each file directly in src/ its own;
a symbol one module uses and another defines is an edge between them. The
modules must form no circle, and nothing may use the program frame.

Usage: check_layers.py OBJECT_DIR   (the rotorduel_core objects: .../rotorduel_core.dir/src)
Prints the edges; exits 1 with the circle or the edge into the frame when there is one.
"""
import os
import subprocess
import sys

FRAME = "frame"


def module_of(obj_dir, path):
    rel = os.path.relpath(path, obj_dir)
    parts = rel.split(os.sep)
    return parts[0] if len(parts) > 1 else parts[0].split(".")[0]


def symbols(path, flag):
    """The object's undefined symbols, or its global defined ones (upper-case nm types)."""
    out = subprocess.run(["nm", flag, path], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if flag == "--undefined-only":
            names.add(fields[-1])
        elif len(fields) >= 3 and fields[1].isupper():
            names.add(fields[2])
    return names


def main():
    obj_dir = sys.argv[1]
    defined, used = {}, {}
    for root, _, files in os.walk(obj_dir):
        for name in files:
            if name.endswith(".o"):
                path = os.path.join(root, name)
                module = module_of(obj_dir, path)
                for s in symbols(path, "--defined-only"):
                    defined.setdefault(s, module)
                used.setdefault(module, set()).update(symbols(path, "--undefined-only"))
    edges = {}
    for module, names in used.items():
        for s in names:
            owner = defined.get(s)
            if owner and owner != module:
                edges.setdefault(module, set()).add(owner)
    for module in sorted(edges):
        print(f"{module} -> {', '.join(sorted(edges[module]))}")
    status = 0
    into_frame = sorted(m for m, targets in edges.items() if FRAME in targets)
    if into_frame:
        print(f"uses the frame: {', '.join(into_frame)}")
        status = 1
    # A depth-first walk finds any circle.
    state = {}

    def visit(module, path):
        state[module] = "open"
        for target in sorted(edges.get(module, ())):
            if state.get(target) == "open":
                circle = path[path.index(target):] + [target]
                raise SystemExit(print("circle: " + " -> ".join(circle)) or 1)
            if target not in state:
                visit(target, path + [target])
        state[module] = "done"

    for module in sorted(used):
        if module not in state:
            visit(module, [module])
    if status == 0:
        print("no circle, nothing uses the frame")
    return status


if __name__ == "__main__":
    sys.exit(main())
