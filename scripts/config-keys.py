#!/usr/bin/env python3
"""Lists the keys of tollgar.cfg that the programs read, and checks that the
example configuration names every one.

    config-keys.py [--root DIR] [--list | --check FILE]

--list prints each key with the files that read it; --check FILE exits 1 and
names every key the programs read that FILE does not name (a line "KEY" or
"#KEY" at its start, the key followed by a blank, a TAB or the line's end),
and every key FILE names that nothing reads.

The product code is read, not run (the folders below; tests and benchmarks
are not the programs). A key is read where a configuration reader
(config_get_key, config_get_int, config_get_long, config_get_int_range,
config_get_string, config_read_key) is given the main configuration file
(nullptr, or "\\tollgar.cfg"), or a watched setting of it is declared
(ConfigWatchedInt name("KEY", default)), with a key that is
  - a string literal: the key;
  - a constant kSomethingKey: the literal it is defined as;
  - a parameter of the calling function (a helper such as get_int(key, ...)):
    the literal keys the file passes to that helper;
  - a member of a row (k.key, p.key2, T::config_key): the literal keys in the
    rows and the table definitions of the file (config_key = "...": the
    table files, in every file).
Keys made at run time are listed by the rows of DYNAMIC below, with the
names the example uses for them.
"""

import argparse
import os
import re
import sys

FOLDERS = ("platform", "foundation", "database", "devices", "messages", "engine", "drivers",
           "desktop", "commands", "server")
READERS = r"config_(?:get_key|get_int|get_long|get_int_range|get_string|read_key)"
# The reader's first two arguments: the file, then the key.
CALL = re.compile(READERS + r"\(\s*(nullptr|NULL|0|\"\\\\tollgar\.cfg\")\s*,\s*([^,()]+(?:\(\))?)")
# A watched setting of the main file (config.h): its key is the first argument.
WATCHED = re.compile(r"ConfigWatchedInt\s+\w+\s*\(\s*\"([A-Z][A-Z0-9_]*[A-Z0-9])\"")
KEY = re.compile(r"^[A-Z][A-Z0-9_]*[A-Z0-9]$")
LITERAL = re.compile(r"\"([A-Z][A-Z0-9_]*[A-Z0-9])\"")

# Keys the code builds at run time: the pattern in the code, the keys the
# example names for it.
DYNAMIC = {
    "COM%d_DEVICE": ["COM%d_DEVICE" % n for n in range(1, 9)],
    "APPLIANCE_": ["APPLIANCE_<NAME>"],
    "_DESTINATION": ["<DEVICEID>_DESTINATION"],
}


def sources(root):
    for folder in FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(base, name)


def enclosing_function(text, at):
    """The name of the function whose body holds the offset: the last
    definition head before it that starts a line (a name, its parameter list,
    then "{" at the end of the head)."""
    heads = list(re.finditer(r"^[A-Za-z_][\w:<>,*& ]*?\b(\w+)\(([^;{}]*)\)\s*(?:const\s*)?\{",
                             text[:at], re.M))
    return (heads[-1].group(1), heads[-1].group(2)) if heads else (None, "")


def split_top(text):
    """The comma-separated parts of an argument or parameter list."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return [p.strip() for p in parts]


def call_arguments(text, start):
    """The argument text of the call whose "(" is at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
    return ""


def keys_read(root):
    found = {}  # key -> set of files

    def add(key, path):
        found.setdefault(key, set()).add(os.path.relpath(path, root))

    texts = {path: open(path, encoding="utf-8", errors="replace").read() for path in sources(root)}
    for path, text in texts.items():
        rows = False  # a key comes from a row's member: the file's rows hold keys
        for m in CALL.finditer(text):
            arg = m.group(2).strip()
            literal = LITERAL.fullmatch(arg)
            if literal:
                add(literal.group(1), path)
            elif re.fullmatch(r"k[A-Z]\w*", arg):
                # A constant of this file or of the tree.
                for other_path, other in [(path, text)] + list(texts.items()):
                    d = re.search(r"\b" + arg + r"\s*(?:\[\])?\s*=\s*\"([A-Z][A-Z0-9_]*)\"", other)
                    if d:
                        add(d.group(1), path)
                        break
            elif re.fullmatch(r"\w+(?:\.c_str\(\))?", arg):
                # A helper's parameter: the keys the file passes to the helper.
                name, params = enclosing_function(text, m.start())
                param = arg.replace(".c_str()", "")
                index = [i for i, p in enumerate(split_top(params))
                         if re.search(r"\b" + param + r"$", p)]
                if not name or not index:
                    continue
                for call in re.finditer(r"\b" + name + r"\s*\(", text):
                    args = split_top(call_arguments(text, call.end() - 1))
                    if len(args) <= index[0]:
                        continue
                    literal = LITERAL.fullmatch(args[index[0]])
                    if literal:
                        add(literal.group(1), path)
                    elif re.fullmatch(r"\w+\.\w+", args[index[0]]):
                        rows = True
            elif re.fullmatch(r"\w+\.\w+", arg):
                rows = True
            elif arg == "T::config_key":
                for other_path, other in texts.items():
                    for d in re.finditer(r"config_key\s*=\s*\"([A-Z][A-Z0-9_]*)\"", other):
                        add(d.group(1), other_path)
        if rows:
            # A row's member: the keys of the file's rows (a row's first
            # text, unless a number follows it; or a key, a default and a
            # second key).
            for row in re.finditer(r"\{\s*\"([A-Z][A-Z0-9_]*[A-Z0-9])\"\s*,\s*(?=[^\s0-9])", text):
                add(row.group(1), path)
            for row in re.finditer(r"=\s*\{\s*\"([A-Z][A-Z0-9_]*[A-Z0-9])\"\s*,\s*\"[^\"]*\"\s*,"
                                   r"\s*\"([A-Z][A-Z0-9_]*[A-Z0-9])\"", text):
                add(row.group(1), path)
                add(row.group(2), path)
        for m in WATCHED.finditer(text):
            add(m.group(1), path)
    for pattern, names in DYNAMIC.items():
        if any(pattern in text for text in texts.values()):
            for name in names:
                add(name, "(made at run time)")
    return {k: v for k, v in found.items() if KEY.match(k) or "<" in k}


def keys_named(path):
    named = set()
    for line in open(path, encoding="utf-8"):
        m = re.match(r"#?([A-Z<][A-Za-z0-9_<>]*)(?:[ \t]|$)", line.rstrip("\n"))
        if m:
            named.add(m.group(1))
    return named


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--list", action="store_true")
    group.add_argument("--check", metavar="FILE")
    a = parser.parse_args()
    root = os.path.abspath(a.root)
    read = keys_read(root)
    if a.list:
        for key in sorted(read):
            print("%-40s %s" % (key, " ".join(sorted(read[key]))))
        return 0
    named = keys_named(a.check)
    missing = sorted(set(read) - named)
    unread = sorted(named - set(read))
    for key in missing:
        print("%s: key %s is read (%s) but not named" % (a.check, key, " ".join(sorted(read[key]))))
    for key in unread:
        print("%s: key %s is named but nothing reads it" % (a.check, key))
    return 1 if missing or unread else 0


if __name__ == "__main__":
    sys.exit(main())
