#!/usr/bin/env python3
"""Measures a walk: the route a newcomer reads to follow one thing through
the code, from the operator's command to its end.

    scripts/walk.py [--root DIR] ROUTE...

A route file (scripts/walks/*.txt) lists its stops one a line, as
`path::function`, in the order a reader meets them; `#` starts a comment. A
stop is a function that carries the message, its bytes or its record on, or
the table or hook it is called through. Each stop must be defined in its
file (a definition, not a call or a declaration): a route that names a stop
its file no longer defines is stale, and the script fails naming it.

For each route it prints:
  stops    the stops of the route
  rooms    the distinct files
  folders  the distinct folders
  returns  stops that go back into a file left earlier (a climb back to a room)
  up       stops on a higher floor than the stop before them, by
           scripts/layers.txt (a call up through a table or a hook)
  crossings  consecutive stops of which one is under engine/ and the other
           under drivers/ (the wall between the engine and the device
           protocols)

It exits 1 when a stop is not defined in its file, 2 on a usage error.
"""

import argparse
import os
import re
import sys

# What may stand between a definition's closing parenthesis and its body.
AFTER_PARAMS = re.compile(r'\s*(?:(?:const|noexcept|override|final)\s*)*(?:->\s*[\w:<>\s\*&]+)?\s*'
                          r'(?::\s*[^{;]*)?\{')


def floors_of(root):
    """Folder -> floor number, from scripts/layers.txt (lowest first)."""
    floors = {}
    floor = -1
    with open(os.path.join(root, "scripts", "layers.txt")) as f:
        for raw in f:
            words = raw.split("#")[0].split()
            if words and words[0] == "floor":
                floor += 1
                for folder in words[1:]:
                    floors[folder] = floor
    return floors


def floor_of(path, floors):
    """The floor of the longest folder of the floor file that holds path."""
    for folder in sorted(floors, key=len, reverse=True):
        if path.startswith(folder + "/"):
            return floors[folder]
    return -1


# The two sides of the wall whose crossings a walk counts.
WALL = ("engine/", "drivers/")


def wall_side(path):
    """0 or 1 for a path on a side of the wall, None elsewhere."""
    for side, folder in enumerate(WALL):
        if path.startswith(folder):
            return side
    return None


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r'//[^\n]*', "", text)


def defines(text, function):
    """Whether the code defines the function: its name, a balanced parameter
    list, then a body (a constructor's initialisers or a trailing return type
    may stand between)."""
    for m in re.finditer(r'(?<![\w.>])' + re.escape(function) + r'\s*\(', text):
        before = text[max(0, m.start() - 40):m.start()].rstrip()
        # A call through an object or a pointer is no definition.
        if before.endswith((".", "->", "return", "=", ",", "(")):
            continue
        depth = 0
        i = m.end() - 1
        while i < len(text):
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
                if depth == 0:
                    break
            i += 1
        if AFTER_PARAMS.match(text, i + 1):
            return True
    return False


def measure(root, route, floors):
    stops = []
    with open(route) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                stops.append(line)
    missing, seen = [], []
    returns = up = crossings = 0
    previous = None
    sources = {}
    for stop in stops:
        if "::" not in stop:
            missing.append(stop + " (not path::function)")
            continue
        path, function = stop.split("::", 1)
        if path not in sources:
            full = os.path.join(root, path)
            sources[path] = strip_comments(open(full, errors="replace").read()) \
                if os.path.isfile(full) else None
        if sources[path] is None:
            missing.append(stop + " (no such file)")
        elif not defines(sources[path], function):
            missing.append(stop)
        if previous and path != previous and path in seen:
            returns += 1
        if previous and floor_of(path, floors) > floor_of(previous, floors):
            up += 1
        if previous and None not in (wall_side(path), wall_side(previous)) and \
                wall_side(path) != wall_side(previous):
            crossings += 1
        if path not in seen:
            seen.append(path)
        previous = path
    folders = {os.path.dirname(p) for p in seen}
    print(f"{os.path.basename(route)}: {len(stops)} stops, {len(seen)} rooms, "
          f"{len(folders)} folders, {returns} returns to a room, {up} steps up a floor, "
          f"{crossings} crossings of the engine/drivers wall")
    for stop in missing:
        print(f"  not defined in its file: {stop}")
    return not missing


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=here, help="top of the tree (default: this tree)")
    parser.add_argument("routes", nargs="+", help="route files (scripts/walks/*.txt)")
    args = parser.parse_args()
    floors = floors_of(args.root)
    ok = True
    for route in args.routes:
        ok = measure(args.root, route, floors) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
