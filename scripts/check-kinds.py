#!/usr/bin/env python3
"""Reports device kinds compared as bare numbers in the product code.

    check-kinds.py [--root DIR] [--strict]

A device kind is named by a constant of `namespace kinds` (the kinds table's
header, database/tables/devices/device_kinds.h) or a set of kinds by a
predicate of devices/type_predicates.h; anywhere else, a number beside a kind
is a place that a reader cannot follow and that a change of the table misses.

A hit is, in a file that works on device kinds (names the device record
`_hardware`, or includes the kinds table or the predicates), outside comments
and quoted text:
  - a comparison (== != < <= > >=) of an integer literal with a kind
    expression, on either side: `X->kind`, `X.kind`, `X[i].kind`, a cast of
    one (`int(X->kind)`, `static_cast<int>(X->kind)`, `(int)X->kind`), or a
    local named kind, record_kind, device_kind, hardware_kind or kind_index;
  - each `case N:` of a switch on such an expression (to the switch's closing
    brace, however many lines it takes);
  - a literal list handed to a kind look-up (`..._kinds({140, 141})`).
Reported apart: a kind expression compared with a constant of the file's own
(`d->kind == kClockSign`, or `case kClockSign:` in a switch on a kind), a
private copy of a row of the kinds table.
Index guards (`kind >= 0`, `kind < 0`) name no kind and are not hits. The
kinds table, the predicates (both the index and the kind-code ones) and the
files whose `kind` means something
else (log line, timer, schedule and distribution kinds) are not read. Timer
records (`t->kind`) are not device kinds.

It prints `file:line: code` for every hit and the two totals, and exits 0;
with --strict it exits 1 when there is a hit of either sort (the gate, once
none is left).
"""

import argparse
import os
import re
import sys

PRODUCT = ["platform", "foundation", "database", "devices", "messages", "engine", "commands",
           "desktop", "server", "drivers"]
KIND_TABLE = {"devices/type_predicates.cpp", "devices/type_predicates.h",
              "database/tables/devices/device_kinds.cpp",
              "database/tables/devices/device_kinds.h",
              "database/tables/devices/kind_predicates.cpp"}
KIND_OTHER = {"foundation/log.cpp", "engine/timers/engine_timers.cpp", "messages/distribution.cpp",
              "database/tables/schedules/gsch.cpp"}

# A kind expression: a member `kind` reached through -> or . (not a timer's
# `t->kind`), or a local of a kind name; optionally inside a cast.
MEMBER = r'(?:\b(?!t->)[A-Za-z_]\w*(?:\[[^\]]*\])?(?:(?:->|\.)\w+(?:\[[^\]]*\])?)*(?:->|\.)kind\b)'
LOCAL = r'(?<![\.\w>])(?:kind|record_kind|device_kind|hardware_kind|kind_index)\b'
NAME = r'(?:' + MEMBER + r'|' + LOCAL + r')'
KIND = (r'(?:(?:\bint|\bstatic_cast\s*<\s*int\s*>)\s*\(\s*' + NAME + r'\s*\)|'
        r'\(\s*int\s*\)\s*' + NAME + r'|' + NAME + r')')
OPERATOR = r'(?:==|!=|<=|>=|<(?!<)|>(?!>))'
LITERAL = r'(?<![\w\.\'"])(?:0[xX][0-9a-fA-F]+|\d+)(?![\w\.])'

FORWARD = re.compile(KIND + r'\s*(' + OPERATOR + r')\s*(' + LITERAL + ')')
REVERSE = re.compile('(' + LITERAL + r')\s*(' + OPERATOR + r')(?!=)\s*' + KIND)
# `kind >= 0` and `kind < 0` guard an index into the table; they name no kind.
GUARDS = {(">=", "0"), ("<", "0")}
SWITCH = re.compile(r'switch\s*\(\s*' + KIND + r'\s*\)')
CASE = re.compile(r'\bcase\s+(?:0[xX][0-9a-fA-F]+|\d+)\s*(?:\.\.\.\s*\d+\s*)?:')
# A private copy of a row of the kinds table: a kind expression compared
# with a constant of the file's own (`kFoo`), either side, or a `case kFoo:`
# of a switch on a kind.
PRIVATE = r'\bk[A-Z]\w*\b'
PRIVATE_FORWARD = re.compile(KIND + r'\s*' + OPERATOR + r'\s*' + PRIVATE)
PRIVATE_REVERSE = re.compile(PRIVATE + r'\s*' + OPERATOR + r'(?!=)\s*' + KIND)
PRIVATE_CASE = re.compile(r'\bcase\s+' + PRIVATE + r'\s*:')
KIND_LIST = re.compile(r'_kinds?\s*\(\s*\{[\d,\s]+\}')
WORKS_ON_KINDS = re.compile(r'_hardware\b|#include\s+"(?:[\w/]*/)?(?:device_kinds|type_predicates)\.h"')


def code_of(text):
    """The text without comments and quoted text; line breaks are kept, so a
    hit keeps its line number."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is not a quote.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def hits_in(code):
    """(line number, line, what) of each hit in one file's code, a line once
    per hit; what is "bare" for a number and "private" for a constant of the
    file's own."""
    hits = []
    in_switch, depth, opened = False, 0, False
    for number, line in enumerate(code.splitlines(), 1):
        n = sum((op, lit) not in GUARDS for op, lit in FORWARD.findall(line)) + \
            sum((op, lit) not in GUARDS for lit, op in
                ((lit, {"<=": ">=", ">=": "<=", "<": ">", ">": "<"}.get(op, op))
                 for lit, op in REVERSE.findall(line))) + \
            len(KIND_LIST.findall(line))
        head = SWITCH.search(line)
        if head:
            in_switch, depth, opened = True, 0, False
            line_rest = line[head.end():]
        else:
            line_rest = line
        private = len(PRIVATE_FORWARD.findall(line)) + len(PRIVATE_REVERSE.findall(line))
        if in_switch:
            n += len(CASE.findall(line_rest))
            private += len(PRIVATE_CASE.findall(line_rest))
            depth += line_rest.count("{") - line_rest.count("}")
            opened = opened or "{" in line_rest
            if opened and depth <= 0:
                in_switch = False
        hits.extend([(number, line.strip(), "bare")] * n)
        hits.extend([(number, line.strip(), "private")] * private)
    return hits


def product_files(root):
    for top in PRODUCT:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root), path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--strict", action="store_true",
                        help="exit 1 when a bare kind is found")
    args = parser.parse_args()
    total, files, private, private_files = 0, 0, 0, 0
    for rel, path in sorted(product_files(args.root)):
        if rel in KIND_TABLE or rel in KIND_OTHER:
            continue
        text = open(path, errors="replace").read()
        if not WORKS_ON_KINDS.search(text):
            continue
        hits = hits_in(code_of(text))
        bare = [h for h in hits if h[2] == "bare"]
        own = [h for h in hits if h[2] == "private"]
        files += 1 if bare else 0
        total += len(bare)
        private_files += 1 if own else 0
        private += len(own)
        for number, line, what in hits:
            print(f"{rel}:{number}: {'private kind constant: ' if what == 'private' else ''}{line}")
    print(f"check-kinds: {total} bare device-kind comparisons in {files} files")
    print(f"check-kinds: {private} comparisons with a private kind constant in {private_files} files")
    return 1 if args.strict and (total or private) else 0


if __name__ == "__main__":
    sys.exit(main())
