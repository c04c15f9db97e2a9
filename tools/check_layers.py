#!/usr/bin/env python3
"""Checks the layering of the game's code, from its sources and its compiled objects.

The folders of src/ are the layers, lowest first:

    (files at the root of src/)  the shared state and the version
    platform   the desktop: window and picture, pads, sound, signals, settings
    data       the datafiles and the game's pictures and sounds
    dogfight   the match as one value
    menu       the front end
    replay     recordings of matches
    coordinator  the coordinator's protocol and state (no Allegro: the
               coordinator is built from it alone)
    online     online matches
    app        the program: start-up, the loop, the command line

Each file directly in src/ is a module of its own at the bottom; each folder is
one module. A module may use (#include, or call a symbol defined in) modules of
its own layer or below, never one above, and the modules form no circle.

Usage: check_layers.py SOURCE_DIR OBJECT_DIR...
  SOURCE_DIR  the game's src/
  OBJECT_DIR  the objects of a library built from src/, such as
              .../rotorduel_core.dir/src (each folder's objects under it)
Prints the edges; exits 1 naming every edge that runs up and any circle.
"""
import os
import re
import subprocess
import sys

LAYERS = ["platform", "data", "dogfight", "menu", "replay", "coordinator", "online", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(module):
    """The layer's rank: root files 0, then the folders in order; None for an unknown folder."""
    if module in LAYERS:
        return LAYERS.index(module) + 1
    return 0 if module.startswith("/") else None


def module_of(base_dir, path):
    """The folder a file is in, or "/name" for a file at the root of src/."""
    parts = os.path.relpath(path, base_dir).split(os.sep)
    return parts[0] if len(parts) > 1 else "/" + parts[0].split(".")[0]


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


def include_edges(src_dir, edges, why):
    """Every #include of a header of src/ (named from src/, as the build has it)."""
    for root, _, files in os.walk(src_dir):
        for name in files:
            if not name.endswith((".cpp", ".h")) or name == "main.cpp":
                continue
            path = os.path.join(root, name)
            module = module_of(src_dir, path)
            with open(path, encoding="utf-8") as f:
                for header in INCLUDE.findall(f.read()):
                    target_path = os.path.join(src_dir, header)
                    if not os.path.exists(target_path):
                        continue  # a generated header, or one of the system's
                    target = module_of(src_dir, target_path)
                    if target != module:
                        edges.setdefault(module, set()).add(target)
                        why.setdefault((module, target), f"{os.path.relpath(path, src_dir)} includes {header}")


def symbol_edges(obj_dirs, edges, why):
    defined, used = {}, {}
    for obj_dir, root, files in ((d, r, f) for d in obj_dirs for r, _, f in os.walk(d)):
        for name in files:
            if name.endswith(".o"):
                path = os.path.join(root, name)
                module = module_of(obj_dir, path)
                for s in symbols(path, "--defined-only"):
                    defined.setdefault(s, module)
                used.setdefault(module, set()).update(symbols(path, "--undefined-only"))
    for module, names in used.items():
        for s in sorted(names):
            owner = defined.get(s)
            if owner and owner != module:
                edges.setdefault(module, set()).add(owner)
                why.setdefault((module, owner), f"{module} uses {s}")


def find_circle(edges):
    state = {}

    def visit(module, path):
        state[module] = "open"
        for target in sorted(edges.get(module, ())):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                circle = visit(target, path + [target])
                if circle:
                    return circle
        state[module] = "done"
        return None

    for module in sorted(edges):
        if module not in state:
            circle = visit(module, [module])
            if circle:
                return circle
    return None


def main():
    src_dir, obj_dirs = sys.argv[1], sys.argv[2:]
    edges, why = {}, {}
    include_edges(src_dir, edges, why)
    symbol_edges(obj_dirs, edges, why)
    for module in sorted(edges):
        print(f"{module} -> {', '.join(sorted(edges[module]))}")
    status = 0
    for module in sorted(edges):
        for target in sorted(edges[module]):
            low, high = layer_of(target), layer_of(module)
            if low is None or high is None:
                print(f"not a layer: {module if high is None else target} ({why[(module, target)]})")
                status = 1
            elif low > high:
                print(f"runs up a layer: {module} -> {target} ({why[(module, target)]})")
                status = 1
    circle = find_circle(edges)
    if circle:
        print("circle: " + " -> ".join(circle))
        status = 1
    if status == 0:
        print("every use runs down a layer or stays in its own, no circle")
    return status


if __name__ == "__main__":
    sys.exit(main())
