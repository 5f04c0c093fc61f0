#!/usr/bin/env python3
"""The layer check: no file of the product code includes a header of a higher
floor, of a sibling on its own floor that scripts/layers.txt does not let it
use, or of a folder that an "apart" line keeps from its own.

    scripts/check-layers.py [--root DIR] [--floors FILE]

Reads the floor file (scripts/layers.txt under the root unless --floors names
another), walks every .c, .cpp and .h file below the top folders the floor file
names, and reads each `#include "..."` line. A quoted include names a header by
its path from the root (a bare name is looked for beside the including file).
Prints one line per offending include, `file:line: #include "header"` with the
two folders and their floors, and exits 1; exits 0 when there is none, and 2
when the floor file cannot be read or its "may" lines run round (two
siblings that may use each other, directly or through others). A product
file that lies in no floor's folder is reported too: a new folder must be
given its floor.

It reads text only and runs in well under a second on the whole tree, so
scripts/test.sh runs it before every build.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".c", ".cpp", ".h")


class FloorFile:
    """The floors of the floor file: folder -> floor number (0 lowest), the
    (folder, sibling) pairs a "may" line allows, and the pairs of names an
    "apart" line keeps from including each other."""

    def __init__(self, path):
        self.floor_of = {}
        self.allowed = set()
        self.apart = []
        may_lines = {}  # (user, used) -> the line that allows it
        floor = -1
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                words = raw.split("#", 1)[0].split()
                if not words:
                    continue
                where = f"{path}:{number}"
                if words[0] == "floor" and len(words) > 1:
                    floor += 1
                    for folder in words[1:]:
                        if folder in self.floor_of:
                            raise ValueError(f"{where}: {folder} stands on two floors")
                        self.floor_of[folder] = floor
                elif words[0] == "may" and len(words) >= 3:
                    user = words[1]
                    for used in words[2:]:
                        for folder in (user, used):
                            if folder not in self.floor_of:
                                raise ValueError(f"{where}: {folder} is on no floor above this line")
                        if self.floor_of[user] != self.floor_of[used]:
                            raise ValueError(f"{where}: {user} and {used} are not siblings")
                        self.allowed.add((user, used))
                        may_lines.setdefault((user, used), number)
                elif words[0] == "apart" and len(words) == 3:
                    for name in words[1:]:
                        if not any(f == name or f.startswith(name + "/") for f in self.floor_of):
                            raise ValueError(f"{where}: {name} holds no floor above this line")
                    a, b = words[1], words[2]
                    if a == b or a.startswith(b + "/") or b.startswith(a + "/"):
                        raise ValueError(f"{where}: {a} and {b} overlap")
                    self.apart.append((words[1], words[2]))
                else:
                    raise ValueError(f"{where}: expected 'floor FOLDER...', "
                                     "'may FOLDER FOLDER...' or 'apart FOLDER FOLDER'")
        # Longest folder first: a file belongs to the deepest folder named.
        self.folders = sorted(self.floor_of, key=len, reverse=True)
        ring = self.may_ring()
        if ring:
            lines = ", ".join(str(may_lines[(a, b)]) for a, b in zip(ring, ring[1:]))
            raise ValueError(f"{path}:{lines}: the may lines run round, "
                             f"{' -> '.join(ring)}: siblings use each other one way only")

    def may_ring(self):
        """A ring of "may" lines (a may b, ..., z may a) as the list of its
        folders, the first repeated at the end; None when there is none. Two
        siblings that may use each other, directly or through others, are one
        folder in two places: neither can be built or read without the other."""
        uses = {}
        for user, used in sorted(self.allowed):
            uses.setdefault(user, []).append(used)
        state = {}  # folder -> 1 while on the path, 2 when done

        def visit(folder, path):
            state[folder] = 1
            for used in uses.get(folder, ()):
                if state.get(used) == 1:
                    return path[path.index(used):] + [used]
                if used not in state:
                    ring = visit(used, path + [used])
                    if ring:
                        return ring
            state[folder] = 2
            return None

        for folder in sorted(uses):
            if folder not in state:
                ring = visit(folder, [folder])
                if ring:
                    return ring
        return None

    def folder_of(self, path):
        for folder in self.folders:
            if path == folder or path.startswith(folder + "/"):
                return folder
        return None

    def kept_apart(self, mine, theirs):
        """The "apart" pair that forbids a file of folder mine to include one
        of folder theirs, or None."""
        def under(folder, name):
            return folder == name or folder.startswith(name + "/")
        for a, b in self.apart:
            if (under(mine, a) and under(theirs, b)) or (under(mine, b) and under(theirs, a)):
                return (a, b)
        return None

    def top_folders(self):
        return sorted({folder.split("/", 1)[0] for folder in self.floor_of})


def product_files(root, floors):
    for top in floors.top_folders():
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolve(root, including, header):
    """The header's path from the root: as written when it has a folder, else
    beside the including file."""
    if "/" in header:
        return header
    beside = os.path.join(os.path.dirname(including), header).replace(os.sep, "/")
    return beside if os.path.exists(os.path.join(root, beside)) else None


def check(root, floors):
    problems = []
    for path in product_files(root, floors):
        mine = floors.folder_of(path)
        if mine is None:
            problems.append(f"{path}: a product file in no floor's folder (give it a floor)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = resolve(root, path, match.group(1))
                if header is None:
                    continue
                theirs = floors.folder_of(header)
                if theirs is None or theirs == mine:
                    continue  # outside the floors (a generated or system path), or its own folder
                up, down = floors.floor_of[mine], floors.floor_of[theirs]
                if floors.kept_apart(mine, theirs):
                    kind = "a folder kept apart from it"
                elif down < up or (mine, theirs) in floors.allowed:
                    continue
                else:
                    kind = "a higher floor" if down > up else "a sibling it may not use"
                problems.append(
                    f'{path}:{number}: #include "{match.group(1)}": {mine} (floor {up}) '
                    f"includes {kind}, {theirs} (floor {down})")
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the tree's root")
    parser.add_argument("--floors", help="the floor file (default: ROOT/scripts/layers.txt)")
    args = parser.parse_args()
    floors_path = args.floors or os.path.join(args.root, "scripts", "layers.txt")
    try:
        floors = FloorFile(floors_path)
    except (OSError, ValueError) as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 2
    problems = check(args.root, floors)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the floor order of {floors_path}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
