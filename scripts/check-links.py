#!/usr/bin/env python3
"""The link check: no object of the product code uses a symbol defined in a
folder of a higher floor, in a sibling on its own floor that scripts/layers.txt
does not let it use, or in a folder that an "apart" line keeps from its own.

    scripts/check-links.py [--root DIR] [--build DIR] [--floors FILE]

The include check (check-layers.py) sees what a file names through headers; a
function declared by hand beside its call, or reached by its mangled name, is
seen only here. The build folder (build/default under the root unless --build
names another) gives the objects: its compile_commands.json pairs each source
file with its object, and `nm` lists each object's global symbols. A symbol is
defined where an object holds it as code or data (weak definitions, the inline
functions and templates every user holds a copy of, are not counted); an
object that needs a symbol defined in another folder uses that folder. The
floors are those of the floor file, read as check-layers.py reads it: a folder
may use its own symbols, those of lower floors and those of the siblings its
"may" lines name. A template or an inline function of a sibling's header is
compiled into the user's object, so the object needs what that header's code
calls: a sibling reached so is named on the user's own "may" line too, as
its headers are, or the call stands on a lower floor. The rule of a wrong
arrow (breach) is the one scripts/house-figures.py counts by.

Prints one line per offending pair of folders with the symbols and the files
that use them, and exits 1; exits 0 when there is none, and 2 when the floor
file or the build folder cannot be read or the build holds no product object
(the build must be done; objects of targets a build leaves out are not checked).
"""

import argparse
import collections
import importlib.util
import json
import os
import shlex
import subprocess
import sys

# nm's types of a global definition: code, data, read-only data, zeroed data,
# small data; W, V (weak), u (unique) and U (undefined) are not definitions.
DEFINED = set("TDRBGSC")


def load_floor_file(script_folder):
    spec = importlib.util.spec_from_file_location(
        "check_layers", os.path.join(script_folder, "check-layers.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.FloorFile


def objects_of(root, build, floors):
    """(source path from the root, object path) of every product source that
    the build compiled."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    found = []
    tops = set(floors.top_folders())
    for entry in entries:
        source = os.path.relpath(os.path.realpath(entry["file"]), os.path.realpath(root))
        source = source.replace(os.sep, "/")
        if source.startswith("../") or floors.folder_of(source) is None:
            continue  # tests, benchmarks, generated files
        output = entry.get("output")
        if output is None:
            words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
            output = next((words[i + 1] for i, w in enumerate(words[:-1]) if w == "-o"), None)
        if output is None:
            continue
        output = os.path.join(entry["directory"], output)
        # A product source that a test or benchmark target compiles again is
        # that target's, not the product's: only objects of the product's own
        # folders of the build count.
        place = os.path.relpath(os.path.realpath(output), os.path.realpath(build))
        if place.split(os.sep, 1)[0] not in tops:
            continue
        found.append((source, output))
    return found


def symbols_of(objects):
    """object path -> (defined symbols, needed symbols), mangled."""
    table = {path: (set(), set()) for _, path in objects}
    paths = [path for _, path in objects]
    for start in range(0, len(paths), 200):
        batch = paths[start:start + 200]
        done = subprocess.run(["nm", "-A", "-P", "-g"] + batch, capture_output=True, text=True)
        if done.returncode != 0:
            raise OSError(done.stderr.strip() or "nm failed")
        for line in done.stdout.splitlines():
            # "object: symbol type [value size]"
            path, _, rest = line.partition(": ")
            words = rest.split()
            if path not in table or len(words) < 2:
                continue
            name, kind = words[0], words[1]
            if kind == "U":
                table[path][1].add(name)
            elif kind in DEFINED:
                table[path][0].add(name)
    return table


def demangle(names):
    if not names:
        return {}
    done = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    plain = done.stdout.splitlines() if done.returncode == 0 else names
    return dict(zip(names, plain)) if len(plain) == len(names) else {n: n for n in names}


def breach(floors, mine, theirs):
    """What is wrong with an arrow from folder mine to folder theirs (a
    higher floor, a sibling it may not use, a folder kept apart from it), or
    None when it runs to a lower floor or a sibling a "may" line names."""
    if floors.kept_apart(mine, theirs):
        return "a folder kept apart from it"
    up, down = floors.floor_of[mine], floors.floor_of[theirs]
    if down < up or (mine, theirs) in floors.allowed:
        return None
    return "a higher floor" if down > up else "a sibling it may not use"


def arrows(root, build, floors):
    """The arrows between folders of the build's product objects: (user
    folder, defining folder) -> symbol -> the user's source files; and the
    number of objects read."""
    # A build that leaves a target out (the ThreadSanitizer build makes no
    # windows) checks the objects it has; one with none has not been built.
    objects = [(source, path) for source, path in objects_of(root, build, floors)
               if os.path.exists(path)]
    if not objects:
        raise OSError(f"{build}: no product object built")
    table = symbols_of(objects)
    folder_of_object = {path: floors.folder_of(source) for source, path in objects}
    definers = collections.defaultdict(set)
    for path, (defined, _) in table.items():
        for name in defined:
            definers[name].add(folder_of_object[path])
    found = collections.defaultdict(lambda: collections.defaultdict(set))
    for source, path in objects:
        mine = folder_of_object[path]
        for name in table[path][1]:
            for theirs in definers.get(name, ()):
                if theirs != mine:
                    found[(mine, theirs)][name].add(source)
    return found, len(objects)


def check(root, build, floors):
    found, _ = arrows(root, build, floors)
    uses = {pair: symbols for pair, symbols in found.items() if breach(floors, *pair)}
    plain = demangle(sorted({n for pair in uses.values() for n in pair}))
    problems = []
    for (mine, theirs), symbols in sorted(uses.items()):
        up, down = floors.floor_of[mine], floors.floor_of[theirs]
        problems.append(f"{mine} (floor {up}) uses symbols of {breach(floors, mine, theirs)}, "
                        f"{theirs} (floor {down}):")
        for name in sorted(symbols, key=lambda n: plain.get(n, n)):
            files = ", ".join(sorted(symbols[name]))
            problems.append(f"    {plain.get(name, name)}  <- {files}")
    return problems, len(uses)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the tree's root")
    parser.add_argument("--build", help="the build folder (default: ROOT/build/default)")
    parser.add_argument("--floors", help="the floor file (default: ROOT/scripts/layers.txt)")
    args = parser.parse_args()
    floors_path = args.floors or os.path.join(args.root, "scripts", "layers.txt")
    build = args.build or os.path.join(args.root, "build", "default")
    try:
        floors = load_floor_file(here)(floors_path)
        problems, pairs = check(args.root, build, floors)
    except (OSError, ValueError, KeyError, json.JSONDecodeError) as error:
        print(f"check-links: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-links: {pairs} pair(s) of folders break the floor order of {floors_path}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
