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
    expression, on either side. A kind expression is `X->kind`, `X.kind`,
    `X[i].kind`, a code's index `HardwareKindIndex(code)`, a local named kind,
    record_kind, device_kind, hardware_kind or kind_index, or a local that
    holds a kind (`const int k = int(d->kind);`, `unsigned k =
    HardwareKindIndex(code);`, known to the end of its block), each also
    inside a cast (`int(...)`, `static_cast<int>(...)`, `(int)...`);
  - each `case N:` of a switch on such an expression (to the switch's closing
    brace, however many lines it takes);
  - a list of numbers beside a kind: a literal list handed to a call with a
    kind (`in_range(kind, {{341, 352}})`, `..._kinds({140, 141})`), a named
    array of numbers looked up with a kind (`std::find(.., kKinds, .., kind)`),
    and a loop over numbers whose variable is compared with a kind;
  - a table of kind numbers: in a file that holds a brace list of numbers
    (`{136, 136, "VANTREL ..."}`, `{{2, 24}, {26, 41}}`), a kind compared
    with a field of a row (`kind >= c.first`, `k <= row->last`) or handed to
    a call beside one (`in_spans(kind, a.kinds)`).
Reported apart: a span, a kind ordered (< <= > >=) against a named kind or
another kind value (`kind >= kinds::iboot && kind <= kinds::moxa_relay_out`,
`k >= HardwareKindIndex(first)`), a set that only a predicate should name; and
a kind expression compared with a constant of the file's own
(`d->kind == kClockSign`, or `case kClockSign:` in a switch on a kind), a
private copy of a row of the kinds table.
Index guards (`kind >= 0`, `kind < 0`, `kind > kinds::none`) name no kind and
are not hits. The kinds table, the predicates (both the index and the
kind-code ones) and the files whose `kind` means something else (log line,
timer, schedule, distribution and multimedia kinds) are not read. Timer records
(`t->kind`) are not device kinds.

It prints `file:line: code` for every hit and the three totals, and exits 0;
with --strict it exits 1 when there is a hit of any sort (the gate).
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
              "database/tables/schedules/gsch.cpp", "engine/media/multimedia_command.cpp"}

# A kind expression: a member `kind` reached through -> or . (not a timer's
# `t->kind`), a local of a kind name, a local that holds a kind (see
# KIND_LOCAL), or a code's kind index (`HardwareKindIndex(code)`); optionally
# inside a cast.
MEMBER = r'(?:\b(?!t->)[A-Za-z_]\w*(?:\[[^\]]*\])?(?:(?:->|\.)\w+(?:\[[^\]]*\])?)*(?:->|\.)kind\b)'
KIND_NAMES = ("kind", "record_kind", "device_kind", "hardware_kind", "kind_index")
INDEX_OF_CODE = r'\bHardwareKindIndex\s*\([^()]*(?:\([^()]*\)[^()]*)*\)'
OPERATOR = r'(?:==|!=|<=|>=|<(?!<)|>(?!>))'
ORDER = r'(?:<=|>=|<(?![<=])|>(?![>=]))'
LITERAL = r'(?<![\w\.\'"])(?:0[xX][0-9a-fA-F]+|\d+)(?![\w\.])'
# The start of a brace list of numbers (or of pairs of numbers).
LITERAL_LIST = r'\{\s*(?:\{\s*)?' + LITERAL
# A named kind: a row of the kinds table.
NAMED = r'\bkinds::(?!none\b)\w+'
# `kind >= 0` and `kind < 0` guard an index into the table; they name no kind.
GUARDS = {(">=", "0"), ("<", "0")}
CASE = re.compile(r'\bcase\s+(?:0[xX][0-9a-fA-F]+|\d+)\s*(?:\.\.\.\s*\d+\s*)?:')
PRIVATE = r'\bk[A-Z]\w*\b'
PRIVATE_CASE = re.compile(r'\bcase\s+' + PRIVATE + r'\s*:')
KIND_LIST = re.compile(r'_kinds?\s*\(\s*\{[\d,\s]+\}')
# A row of numbers in a table (a brace list that opens with two numbers,
# inside another list): the rows of a table of kind numbers.
NUMBER_ROWS = re.compile(r'[{,]\s*\{\s*' + LITERAL + r'\s*,\s*' + LITERAL + r'\s*[,}]')
# A field of a row that is no kind (`c.first`, `row->last`, `a.kinds`).
ROW_FIELD = r'(?:\b[A-Za-z_]\w*(?:\[[^\]]*\])?(?:->|\.)(?!kind\b)\w+\b(?!\s*\())'
WORKS_ON_KINDS = re.compile(r'_hardware\b|#include\s+"(?:[\w/]*/)?(?:device_kinds|type_predicates)\.h"')
# A named array or list of numbers: `const int kTickers[] = {121, 136}`,
# `std::array<int, 2> kTickers{121, 136}`, `std::initializer_list<int> t = {..}`.
NUMBER_ARRAY = re.compile(r'(?:\b(?:int|unsigned|long|short|u?int(?:8|16|32|64)_t)\s+(\w+)\s*'
                          r'(?:\[[^\]]*\])+\s*=?\s*|'
                          r'\bstd::(?:array|initializer_list|vector|set|unordered_set)\s*<\s*'
                          r'(?:int|unsigned|long|short|u?int(?:8|16|32|64)_t)\b[^;=]*>\s*'
                          r'(\w+)\s*=?\s*)' + LITERAL_LIST)
TYPE = (r'(?:\b(?:const\s+|constexpr\s+|static\s+)*(?:unsigned|signed|int|long|short|auto|'
        r'std::size_t|size_t|u?int(?:8|16|32|64)_t)(?:\s+(?:int|long))?\s+)')


class Patterns:
    """The regular expressions of one set of kind locals and number lists."""

    def __init__(self, kind_locals, number_lists, elements):
        names = "|".join(sorted(set(KIND_NAMES) | set(kind_locals), key=len, reverse=True))
        local = r'(?<![\.\w>])(?:' + names + r')\b(?!\s*\()'
        name = r'(?:' + MEMBER + r'|' + local + r'|' + INDEX_OF_CODE + r')'
        kind = (r'(?:(?:\bint|\bunsigned|\bstatic_cast\s*<\s*(?:unsigned\s+)?int\s*>)\s*\(\s*' +
                name + r'\s*\)|\(\s*(?:unsigned\s+)?int\s*\)\s*' + name + r'|' + name + r')')
        self.kind = re.compile(kind)
        # A number, or a variable that walks a list of numbers.
        value = LITERAL
        if elements:
            value = r'(?:' + LITERAL + r'|(?<![\.\w>])(?:' + "|".join(sorted(elements)) + r')\b)'
        self.forward = re.compile(kind + r'\s*(' + OPERATOR + r')\s*(' + value + ')')
        self.reverse = re.compile('(' + value + r')\s*(' + OPERATOR + r')(?!=)\s*' + kind)
        self.switch = re.compile(r'switch\s*\(\s*' + kind + r'\s*\)')
        # A span: a kind ordered against a named kind or another kind value.
        other = r'(?:' + NAMED + r'|' + kind + r')'
        self.span_forward = re.compile(kind + r'\s*' + ORDER + r'\s*' + other)
        self.span_reverse = re.compile(NAMED + r'\s*' + ORDER + r'\s*' + kind)
        self.private_forward = re.compile(kind + r'\s*' + OPERATOR + r'\s*' + PRIVATE)
        self.private_reverse = re.compile(PRIVATE + r'\s*' + OPERATOR + r'(?!=)\s*' + kind)
        # A list handed over beside a kind: `in_range(kind, {{341, 352}})`,
        # `has({121, 136}, d->kind)`.
        self.list_after = re.compile(kind + r'\s*,\s*' + LITERAL_LIST)
        self.list_before = re.compile(r'\{[\s\dxXa-fA-F,{}]*\}\s*,\s*' + kind)
        # A kind against a row's field, or beside one in a call (a table of
        # kind numbers, in a file that holds number rows).
        self.row_forward = re.compile(kind + r'\s*' + OPERATOR + r'\s*' + ROW_FIELD)
        self.row_reverse = re.compile(ROW_FIELD + r'\s*' + OPERATOR + r'(?!=)\s*' + kind)
        self.row_call = re.compile(kind + r'\s*,\s*' + ROW_FIELD + r'\s*\)')
        self.named_list = None
        if number_lists:
            self.named_list = re.compile(r'(?<![\.\w>])(?:' + "|".join(sorted(number_lists)) +
                                         r')\b(?!\s*\[)')
        # A local that holds a kind: `const int k = int(d->kind);`,
        # `unsigned k = HardwareKindIndex(code);`, `if (const int k = ...; k ...)`.
        self.local = re.compile(TYPE + r'(\w+)\s*(?:=\s*' + kind + r'\s*[;)]|\{\s*' + kind +
                                r'\s*\})')
        # A loop over numbers: `for (int v : {121, 136})`, `for (int v : kTickers)`.
        over = LITERAL_LIST
        if number_lists:
            over = r'(?:' + LITERAL_LIST + r'|(?:' + "|".join(sorted(number_lists)) + r')\s*\))'
        self.walk = re.compile(r'\bfor\s*\(\s*' + TYPE + r'&?\s*(\w+)\s*:\s*' + over)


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


LABELS = {"bare": "", "span": "span of kinds: ", "private": "private kind constant: "}


def braces(text):
    return text.count("{") - text.count("}")


def hits_in(code):
    number_rows = NUMBER_ROWS.search(code) is not None
    return hits_of(code, number_rows)


def hits_of(code, number_rows):
    """(line number, line, what) of each hit in one file's code, a line once
    per hit; what is "bare" for a number or a list of numbers, "span" for a
    span over named kinds and "private" for a constant of the file's own."""
    hits = []
    in_switch, depth, opened = False, 0, False
    # Names seen so far, each with the brace depth it was declared at; a name
    # is forgotten when its block closes.
    kind_locals, number_lists, elements = {}, {}, {}
    level = 0
    cache = {}
    for number, line in enumerate(code.splitlines(), 1):
        key = (tuple(sorted(kind_locals)), tuple(sorted(number_lists)), tuple(sorted(elements)))
        if key not in cache:
            cache[key] = Patterns(*key)
        p = cache[key]
        for m in NUMBER_ARRAY.finditer(line):
            number_lists[m.group(1) or m.group(2)] = level + braces(line[:m.start()])
        for m in p.local.finditer(line):
            kind_locals[m.group(1)] = level + braces(line[:m.start()])
        for m in p.walk.finditer(line):
            elements[m.group(1)] = level + braces(line[:m.start()])
        key2 = (tuple(sorted(kind_locals)), tuple(sorted(number_lists)), tuple(sorted(elements)))
        if key2 != key:
            if key2 not in cache:
                cache[key2] = Patterns(*key2)
            p = cache[key2]

        n = sum((op, lit) not in GUARDS for op, lit in p.forward.findall(line)) + \
            sum((op, lit) not in GUARDS for lit, op in
                ((lit, {"<=": ">=", ">=": "<=", "<": ">", ">": "<"}.get(op, op))
                 for lit, op in p.reverse.findall(line))) + \
            len(KIND_LIST.findall(line)) + len(p.list_after.findall(line)) + \
            len(p.list_before.findall(line))
        if number_rows:
            n += len(p.row_forward.findall(line)) + len(p.row_reverse.findall(line)) + \
                len(p.row_call.findall(line))
        if p.named_list and p.named_list.search(line) and p.kind.search(line) and \
                not p.walk.search(line) and not NUMBER_ARRAY.search(line):
            n += 1
        span = len(p.span_forward.findall(line)) + len(p.span_reverse.findall(line))
        head = p.switch.search(line)
        if head:
            in_switch, depth, opened = True, 0, False
            line_rest = line[head.end():]
        else:
            line_rest = line
        private = len(p.private_forward.findall(line)) + len(p.private_reverse.findall(line))
        if in_switch:
            n += len(CASE.findall(line_rest))
            private += len(PRIVATE_CASE.findall(line_rest))
            depth += braces(line_rest)
            opened = opened or "{" in line_rest
            if opened and depth <= 0:
                in_switch = False
        hits.extend([(number, line.strip(), "bare")] * n)
        hits.extend([(number, line.strip(), "span")] * span)
        hits.extend([(number, line.strip(), "private")] * private)
        level += braces(line)
        for names in (kind_locals, number_lists, elements):
            for name in [k for k, d in names.items() if d > level]:
                del names[name]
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
    totals = {what: [0, 0] for what in ("bare", "span", "private")}
    for rel, path in sorted(product_files(args.root)):
        if rel in KIND_TABLE or rel in KIND_OTHER:
            continue
        text = open(path, errors="replace").read()
        if not WORKS_ON_KINDS.search(text):
            continue
        hits = hits_in(code_of(text))
        for what, total in totals.items():
            mine = [h for h in hits if h[2] == what]
            total[0] += len(mine)
            total[1] += 1 if mine else 0
        for number, line, what in hits:
            print(f"{rel}:{number}: {LABELS[what]}{line}")
    print(f"check-kinds: {totals['bare'][0]} bare device-kind comparisons in {totals['bare'][1]} files")
    print(f"check-kinds: {totals['span'][0]} spans over named kinds in {totals['span'][1]} files")
    print(f"check-kinds: {totals['private'][0]} comparisons with a private kind constant in "
          f"{totals['private'][1]} files")
    return 1 if args.strict and any(total[0] for total in totals.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
