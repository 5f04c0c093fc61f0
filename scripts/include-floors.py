#!/usr/bin/env python3
"""Floors of the modules of one folder, from their own includes.

    scripts/include-floors.py [--root DIR] [--cycles] [--sub-folders] FOLDER...

A module is a header and its source file (foo.h and foo.cpp count as one); an
arrow is "module A includes a header of module B" inside the folder (A != B,
counted once per pair). Modules that include each other in a cycle are merged
into one node first; each node's floor is then the longest include path below
it (a module that includes nothing of the folder stands on floor 0). An arrow
between two modules of one cycle runs upwards as much as downwards, so every
arrow inside a cycle counts as upward; no arrow between two nodes can run
upwards after the merge.

For each folder it prints one line: modules, arrows, floors, upward arrows
(inside cycles), the largest cycle; --cycles lists the cycles. A folder's
sub-folders are measured with it as one folder only when they hold no
CMakeLists.txt of their own; name them to measure each.

With --sub-folders each sub-folder of a named folder is one module (all the
files below it), so the line measures the floors the sub-folders could stand
on, and --cycles names the sub-folders that include each other.

It measures; it checks nothing (scripts/check-layers.py checks the floors of
the folders).
"""

import argparse
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def modules_of(root, folder):
    """Module name (path without ending) -> its files."""
    found = collections.defaultdict(list)
    base = os.path.join(root, folder)
    for name in sorted(os.listdir(base)):
        if name.endswith((".h", ".cpp", ".c")):
            found[f"{folder}/{os.path.splitext(name)[0]}"].append(f"{folder}/{name}")
    return found


def sub_folders_of(root, folder):
    """Sub-folder path -> the source files below it."""
    found = {}
    base = os.path.join(root, folder)
    for name in sorted(os.listdir(base)):
        if not os.path.isdir(os.path.join(base, name)):
            continue
        files = []
        for where, dirs, names in os.walk(os.path.join(base, name)):
            dirs.sort()
            files += [os.path.relpath(os.path.join(where, n), root).replace(os.sep, "/")
                      for n in sorted(names) if n.endswith((".h", ".cpp", ".c"))]
        if files:
            found[f"{folder}/{name}"] = files
    return found


def module_of_header(header, modules, by_folder):
    if not by_folder:
        target = os.path.splitext(header)[0]
        return target if target in modules else None
    for module in modules:
        if header.startswith(module + "/"):
            return module
    return None


def arrows_of(root, modules, by_folder=False):
    arrows = collections.defaultdict(set)
    for module, files in modules.items():
        for path in files:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for line in f:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = module_of_header(match.group(1), modules, by_folder)
                    if target is not None and target != module:
                        arrows[module].add(target)
    return arrows


def cycles_of(nodes, arrows):
    """Strongly connected parts (Tarjan, without recursion): node -> part number."""
    index, low, part, stack, on_stack, parts = {}, {}, {}, [], set(), []
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(arrows[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, following = work[-1]
            pushed = False
            for nxt in following:
                if nxt not in index:
                    index[nxt] = low[nxt] = len(index)
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(arrows[nxt]))))
                    pushed = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if pushed:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part[member] = len(parts)
                    members.append(member)
                    if member == node:
                        break
                parts.append(sorted(members))
    return part, parts


def measure(root, folder, by_folder=False):
    modules = sub_folders_of(root, folder) if by_folder else modules_of(root, folder)
    arrows = arrows_of(root, modules, by_folder)
    nodes = sorted(modules)
    part, parts = cycles_of(nodes, arrows)
    below = collections.defaultdict(set)
    for a in nodes:
        for b in arrows[a]:
            if part[a] != part[b]:
                below[part[a]].add(part[b])
    floor = {}
    for p in range(len(parts)):  # Tarjan gives the parts lowest first
        floor[p] = 1 + max((floor[q] for q in below[p]), default=-1)
    total = sum(len(arrows[a]) for a in nodes)
    upward = sum(1 for a in nodes for b in arrows[a] if part[a] == part[b])
    cycles = [p for p in parts if len(p) > 1]
    return {
        "modules": len(nodes),
        "arrows": total,
        "floors": 1 + max(floor.values(), default=-1),
        "upward": upward,
        "largest": max((len(p) for p in parts), default=0),
        "cycles": cycles,
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--cycles", action="store_true", help="list the cycles")
    parser.add_argument("--sub-folders", action="store_true",
                        help="measure the sub-folders of each folder, one module each")
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    for folder in args.folders:
        folder = folder.rstrip("/")
        m = measure(args.root, folder, args.sub_folders)
        print(f"{folder}: {m['modules']} modules, {m['arrows']} arrows, {m['floors']} floors, "
              f"{m['upward']} upward (inside cycles), largest cycle {m['largest']} modules")
        if args.cycles:
            for cycle in m["cycles"]:
                print("  cycle: " + " ".join(os.path.basename(c) for c in cycle))
    return 0


if __name__ == "__main__":
    sys.exit(main())
