#!/usr/bin/env python3
"""Prints the figures of the house: how the product code is laid out, read as a
newcomer reads it, from its includes, definitions and (with --build) its
objects' symbols.

    scripts/house-figures.py [--root DIR] [--build DIR] [--detail]

Divisions, in order: the walk over the product files; the floors (includes
from devices/ up, driver-table entries the engine defines, the driver table's
size, include cycles); device kinds compared as bare numbers; records read by
byte offset; record fields without a comment; private helpers (trimming, field
copies, connects, URL escaping); the sub-folders of commands/ and
database/tables/ (pairs, module cycles); the link arrows (--build); thread
lines in shared headers and detached threads; file sizes and division maps.

Each figure is measured by a rule written beside it, so the same rule can be
run before and after a change; a figure is a count, not a verdict, and the
script fails only when it cannot read the tree. --detail lists what each
figure counts (file by file).
"""

import argparse
import collections
import importlib.util
import os
import re
import subprocess
import sys

PRODUCT = ["platform", "foundation", "database", "devices", "messages", "engine", "drivers",
           "commands", "desktop", "server"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)

# ----------------------------------------------------------------- the walk


class Tree:
    """The product's source files, read once, with and without comments."""

    def __init__(self, root):
        self.root = root
        self.files = {}
        for top in PRODUCT:
            for folder, _, names in os.walk(os.path.join(root, top)):
                for name in sorted(names):
                    if name.endswith((".h", ".cpp")):
                        path = os.path.join(folder, name)
                        rel = os.path.relpath(path, root)
                        self.files[rel] = open(path, errors="replace").read()
        self._code = {}

    def code(self, rel):
        """The file without its comments (line breaks kept)."""
        if rel not in self._code:
            text = re.sub(r'/\*.*?\*/', lambda m: "\n" * m.group(0).count("\n"), self.files[rel],
                          flags=re.S)
            self._code[rel] = re.sub(r'//[^\n]*', "", text)
        return self._code[rel]

    def opening(self, rel):
        """The file's opening comment: its lines up to the first line of code."""
        lines = []
        for line in self.files[rel].splitlines():
            if not (line.startswith("//") or not line.strip()):
                break
            lines.append(line)
        return "\n".join(lines)

    def sources(self, suffix=(".h", ".cpp")):
        return [f for f in sorted(self.files) if f.endswith(suffix)]


def rule_of(function):
    """A function's docstring as one line: the rule of its figure."""
    return " ".join(function.__doc__.split())


class Report:
    def __init__(self, detail):
        self.detail = detail

    def head(self, title):
        print(f"\n## {title}")

    def figure(self, name, value, rule):
        print(f"- {name}: {value}")
        if self.detail:
            print(f"    rule: {rule}")

    def lines(self, rows):
        if self.detail:
            for row in rows:
                print(f"    {row}")

# --------------------------------------------------------------- the floors


# A definition at the top level of a file: the style puts its head at column 0.
TOP_DEFINITION = re.compile(r'^(?!return\b|else\b)[A-Za-z_][\w:<>,\*&\s]*?\b(\w+)\s*\([^;{}]*\)\s*'
                            r'(?:const\s*)?(?:noexcept\s*)?\{', re.M)


def defined_functions(tree, prefix):
    """Function name -> the file under prefix that defines it."""
    names = {}
    for rel in tree.sources(".cpp"):
        if rel.startswith(prefix):
            for m in TOP_DEFINITION.finditer(tree.code(rel)):
                names.setdefault(m.group(1), rel)
    return names


def floors_figures(tree, report):
    report.head("Floors")
    up = collections.Counter()
    files = collections.defaultdict(set)
    for rel in tree.sources():
        if not rel.startswith("devices/"):
            continue
        for target in INCLUDE.findall(tree.files[rel]):
            top = target.split("/")[0]
            if top in ("engine", "messages", "commands"):
                up[top] += 1
                files[top].add(rel)
    for top in ("engine", "messages", "commands"):
        report.figure(f"include lines from devices/ into {top}/",
                      f"{up[top]} from {len(files[top])} files",
                      "an #include in a file under devices/ naming a header of that folder")
    drivers = "drivers/drivers.cpp" if "drivers/drivers.cpp" in tree.files \
        else "devices/drivers/drivers.cpp"
    if drivers in tree.files:
        engine_functions = defined_functions(tree, "engine/")
        code = tree.code(drivers)
        own = {m.group(1): m.end() for m in TOP_DEFINITION.finditer(code)}
        engine_defined = []
        for entry, function in re.findall(r'\b\w+\.(\w+)\s*=\s*(\w+)\s*;', code):
            if function in engine_functions:
                engine_defined.append(f"{entry} = {function} ({engine_functions[function]})")
            elif function in own:
                # A wrapper of this file that only hands the call to the engine.
                body = code[own[function]:code.find("\n}", own[function])]
                called = [c for c in re.findall(r'\b(\w+)\s*\(', body) if c in engine_functions]
                if called:
                    engine_defined.append(f"{entry} = {function} -> {called[0]} "
                                          f"({engine_functions[called[0]]})")
        report.figure("driver-table entries that the engine defines", len(engine_defined),
                      f"an entry assigned in {drivers} whose function, or the function its "
                      "wrapper there calls, is defined under engine/")
        report.lines(engine_defined)
    table = "engine/state/device_drivers.h"
    if table in tree.files:
        body = re.search(r'struct DeviceDrivers\s*\{(.*?)\n\};', tree.code(table), re.S)
        entries = re.findall(r'\(\*(\w+)\)\s*\(', body.group(1)) if body else []
        writers = [e for e in entries if re.match(r'send_(?:to|data_to)_\w+$|send_page$', e)]
        report.figure("DeviceDrivers entries", f"{len(entries)}, of which {len(writers)} "
                      "per-protocol writers", "function pointers of struct DeviceDrivers; "
                      "writers: send_to_*, send_data_to_*, send_page")
        report.lines(writers)
    cycles = subprocess.run([sys.executable, os.path.join(tree.root, "scripts",
                                                          "include-floors.py"),
                             "--root", tree.root] +
                            sorted({"/".join(f.split("/")[:2]) for f in tree.files
                                    if f.startswith("engine/") and f.count("/") >= 2}),
                            capture_output=True, text=True)
    if cycles.returncode == 0:
        total = 0
        rows = []
        for line in cycles.stdout.splitlines():
            m = re.search(r'(\d+) upward', line)
            if m:
                total += int(m.group(1))
                rows.append(line.strip())
        report.figure("include-cycle arrows inside the engine's sub-folders", total,
                      "scripts/include-floors.py over each engine sub-folder, upward arrows")
        report.lines(rows)

# -------------------------------------------------------------------- kinds


KIND_TABLE = {"devices/type_predicates.cpp", "database/tables/devices/device_kinds.cpp",
              "database/tables/devices/device_kinds.h"}
# Files whose `kind` is something else (log line, timer, schedule and
# distribution kinds).
KIND_OTHER = {"foundation/log.cpp", "engine/timers/engine_timers.cpp", "messages/distribution.cpp",
              "database/tables/schedules/gsch.cpp"}
KIND = (r'(?:int\s*\(\s*)?(?:\b(?!t->)[A-Za-z_]\w*(?:\.\w+)*->kind\b|'
        r'(?<![\.\w>])(?:kind|record_kind|device_kind|hardware_kind|kind_index)\b)\)?')
OPERATOR = r'(?:==|!=|<=|>=|<|>)'
LITERAL = r'(?<![\w\.\'"])\d+(?![\w\.])'


def kinds_figures(tree, report):
    """A hit: a comparison of an integer literal with a device-kind
    expression (either side), a `case N:` of a switch on one, or a literal
    list handed to a kind look-up (`..._kinds({140, 141})`), in a file that
    works on the device record (names `_hardware`)."""
    forward = re.compile(KIND + r'\s*' + OPERATOR + r'\s*' + LITERAL)
    reverse = re.compile(LITERAL + r'\s*' + OPERATOR + r'\s*' + KIND)
    switch = re.compile(r'switch\s*\(\s*' + KIND + r'\s*\)')
    case = re.compile(r'\bcase\s+\d+\s*:')
    kind_list = re.compile(r'_kinds?\s*\(\s*\{[\d,\s]+\}')
    per, lines_per = collections.Counter(), collections.Counter()
    for rel in tree.sources():
        if rel in KIND_TABLE or rel in KIND_OTHER or "_hardware" not in tree.files[rel]:
            continue
        hits = lines = 0
        in_switch, depth = False, 0
        for line in tree.code(rel).splitlines():
            n = len(forward.findall(line)) + len(reverse.findall(line)) + \
                len(kind_list.findall(line))
            if switch.search(line):
                in_switch, depth = True, 0
            if in_switch:
                n += len(case.findall(line))
                depth += line.count("{") - line.count("}")
                if depth <= 0 and "}" in line:
                    in_switch = False
            hits += n
            lines += 1 if n else 0
        if hits:
            per[rel], lines_per[rel] = hits, lines
    report.head("Device kinds")
    report.figure("bare device-kind comparisons",
                  f"{sum(per.values())} on {sum(lines_per.values())} lines in {len(per)} files",
                  rule_of(kinds_figures))
    report.lines(f"{n:4d} ({lines_per[f]:3d} lines) {f}" for f, n in per.most_common())

# ------------------------------------------------------------------ records

# A pointer to bytes, the target of a cast that reads a record as bytes.
BYTES = (r'(?:const\s+)?(?:unsigned\s+char|signed\s+char|char|(?:std::)?u?int8_t|std::byte)'
         r'\s*(?:const\s*)?\*')
OPERAND = r'&?\s*(?:\*\s*)?[\w\.]+(?:->\w+)*(?:\(\))?'
BYTE_CAST = (r'(?:reinterpret_cast<\s*' + BYTES + r'\s*>\s*\(\s*(?P<o1>' + OPERAND + r')\s*\)|'
             r'\(\s*' + BYTES + r'\s*\)\s*(?P<o2>' + OPERAND + r'))')
# Where the bytes are taken: indexed, or a sum (either side reads one field).
AT = r'\s*(?:\[\s*(?P<i>[^\]]+?)\s*\]|\+\s*(?P<p>[\w\.\[\]]+(?:\s*\*\s*\w+)?))'


def split_arguments(text):
    """The arguments of a call, text from after its '(' : the top-level
    commas up to the closing parenthesis."""
    args, depth, start = [], 0, 0
    for n, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                args.append(text[start:n].strip())
                return args
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[start:n].strip())
            start = n + 1
    return args


class ByteReads:
    """The reads of one file's records as bytes: which names are records,
    which offsets are numbers, which functions take an offset."""

    def __init__(self, code):
        self.code = code
        self.loops = [(m.start(), m.group(1), m.group(2)) for m in re.finditer(
            r'for\s*\([^:;()]*?\b(\w+)\s*:\s*(\{[^{}]*(?:\{[^{}]*\}[^{}]*)*\}|\w+)\s*\)', code)]
        # Macros that take an offset with offsetof: a row written with one
        # names its field.
        self.naming = ["offsetof"] + re.findall(r'#\s*define\s+(\w+)\s*\([^)]*\)[^\n]*offsetof',
                                                code)

    def names_fields(self, text):
        return any(re.search(r'\b' + n + r'\s*\(', text) for n in self.naming)

    def loop_source(self, name, at):
        """What the nearest range-for before `at` that binds `name` walks."""
        sources = [source for start, var, source in self.loops if var == name and start < at]
        return sources[-1] if sources else None

    def is_record(self, operand):
        operand = re.sub(r'^[&\*\s]+', "", operand)
        if operand.endswith("()"):
            f = operand[:-2].split(".")[-1]
            return bool(re.match(r'db_\w+_record$', f) or
                        re.search(r'\b_[a-z]\w*\s*\*\s*' + re.escape(f) + r'\s*\(', self.code))
        name = re.split(r'\.|->', operand)[-1]
        return bool(re.search(r'\b_[a-z]\w*\s*(?:const\s*)?[\*&]?\s*' + re.escape(name) +
                              r'\b\s*[=;,)\[]', self.code) or
                    re.search(r'\b' + re.escape(name) + r'\s*=\s*db_\w+_record\s*\(', self.code))

    def table_by_number(self, name):
        """A named constant or table whose value is written as numbers, not
        as the offsets of named fields."""
        m = re.search(r'\b' + re.escape(name) + r'\s*(?:\[[^\]]*\])*\s*=\s*([^;]*);', self.code)
        return bool(m) and not self.names_fields(m.group(1)) and \
            bool(re.search(r'(?<![\w\.])\d+(?![\w\.])', m.group(1)))

    def by_number(self, expr, at):
        """An offset expression (used at `at`) that names no field: a
        literal, a constant or table of numbers, or a row of such a table met
        in a loop."""
        expr = expr.strip()
        if re.match(r'(?:size_t|int)\s*\(', expr):
            expr = expr[expr.index("(") + 1:]
        if re.match(r'\d', expr):
            return True
        if expr.startswith("{"):
            return not self.names_fields(expr) and bool(re.match(r'\{\s*\d', expr))
        base = re.match(r'\w+', expr)
        if not base:
            return False
        base = base.group(0)
        source = self.loop_source(base, at)
        if source:
            return (source.startswith("{") and not self.names_fields(source)) or \
                self.table_by_number(source)
        if re.match(r'k[A-Z]\w*$|[A-Z][A-Z0-9_]+$', base):
            return self.table_by_number(base)
        return False

    def reads(self):
        """(line, text) of each read: a cast record indexed or offset by a
        number, kept in a variable or not; a call of a function that offsets a
        record by one of its parameters, given a number."""
        found = []
        kept = re.compile(r'(?:\bauto|' + BYTES + r')\s*\*?\s*(?:const\s+)?(\w+)\s*=\s*' +
                          BYTE_CAST + r'\s*;')
        direct = re.compile(BYTE_CAST + AT)
        for m in direct.finditer(self.code):
            offset = m.group("i") or m.group("p")
            if self.is_record(m.group("o1") or m.group("o2")) and self.by_number(offset, m.start()):
                found.append(m.start())
        for m in kept.finditer(self.code):
            if not self.is_record(m.group("o1") or m.group("o2")):
                continue
            use = re.compile(r'(?<![\w\.>])' + m.group(1) + AT)
            for u in use.finditer(self.code, m.end(), self.block_end(m.end())):
                if self.by_number(u.group("i") or u.group("p"), u.start()):
                    found.append(u.start())
        for name, index in self.helpers():
            for call in re.finditer(r'(?<![\w\.>:])' + name + r'\s*\(', self.code):
                args = split_arguments(self.code[call.end():])
                if index < len(args) and self.by_number(args[index], call.start()) and \
                        not self.code[:call.start()].rstrip().endswith(("*", "&")) and \
                        not re.search(r'[\w>]\s*$', self.code[:call.start()].rstrip()[-1:]):
                    found.append(call.start())
        return sorted((self.code.count("\n", 0, at) + 1, self.code[at:at + 60].split("\n")[0])
                      for at in set(found))

    def block_end(self, at):
        depth = 0
        for n in range(at, len(self.code)):
            c = self.code[n]
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
                if depth < 0:
                    return n
        return len(self.code)

    def helpers(self):
        """(name, parameter index) of each function that offsets a record
        cast to bytes by one of its parameters (or a member of one)."""
        found = []
        for m in TOP_DEFINITION.finditer(self.code):
            head = self.code[m.start():m.end()]
            params = split_arguments(head[head.index("(", head.index(m.group(1))) + 1:])
            names = [re.findall(r'\w+', p)[-1] if re.findall(r'\w+', p) else "" for p in params]
            body = self.code[m.end():self.block_end(m.end())]
            for c in re.finditer(BYTE_CAST + AT, body):
                offset = (c.group("i") or c.group("p")).strip()
                base = re.match(r'\w+', offset)
                if base and base.group(0) in names and \
                        self.is_record(c.group("o1") or c.group("o2")):
                    found.append((m.group(1), names.index(base.group(0))))
        return sorted(set(found))


def offsets_figures(tree, report):
    """An offset read: a call of a by-offset accessor (bann_byte, bann_i32,
    bann_set_i32, bann_text, bann_bytes, message_byte; their definitions are
    not reads); a record cast to bytes (reinterpret_cast or a C cast to a char,
    uint8_t or byte pointer, used at once or kept in a variable) and indexed
    or offset by a number (a literal, a constant or table written in numbers,
    or a row of such a table in a loop; an offset taken with offsetof names
    its field); a call of a function that so offsets a record by its
    parameter, given a number; or a table of literal offsets walked over a
    record base (`base + x`). A record is a name declared with a record type
    (`_name`) or taken from a db_..._record() call."""
    accessor = re.compile(r'\b(?:bann_byte|bann_i32|bann_set_i32|bann_text|message_byte|'
                          r'bann_bytes)\s*\(')
    definition = re.compile(r'\b(?:int|std::string|unsigned char\s*\*|void|int32_t)\s+'
                            r'(?:bann_byte|message_byte|bann_text|bann_i32|bann_set_i32|'
                            r'bann_bytes)\s*\(\s*(?:int|const|_bann|unsigned)')
    base = re.compile(r'\bbase\s*\+\s*\w+')
    rows, total = [], 0
    for rel in tree.sources():
        if rel == "engine/state/server_message_fields.h":
            continue
        code = tree.code(rel)
        a = len(accessor.findall(code)) - len(definition.findall(code))
        casts = ByteReads(code).reads()
        c, b = len(casts), len(base.findall(code))
        if a + c + b:
            rows.append((a + c + b, a, c, b, rel, casts))
            total += a + c + b
    rows.sort(reverse=True)
    report.head("Records")
    report.figure("offset reads of records", f"{total} in {len(rows)} files",
                  rule_of(offsets_figures))
    for r in rows:
        report.lines([f"{r[0]:4d} (accessor {r[1]}, cast {r[2]}, base {r[3]}) {r[4]}"] +
                     [f"       {r[4]}:{line}: {text}" for line, text in r[5]])


RECORDS = [("database/records/bann_record.h", "_bann"),
           ("database/records/syspa_record.h", "_syspa"),
           ("database/records/hardware_record.h", "_hard"),
           ("engine/hardware/hardware_list.h", "_hardware"),
           ("database/records/wtc_record.h", "_wtc")]
MEMBER = re.compile(r'^\s*(?:const\s+)?[\w:<>]+(?:\s*\*)?\s+\**(\w+)\s*(?:\[[^\]]*\])*\s*'
                    r'(?::\s*\d+)?\s*(?:=[^;]*)?;')


def record_fields(text, struct):
    """(fields, without a comment, named by offset, of them uncommented,
    reserved) of the struct: a member is commented when its line carries `//`
    or the line before it is a comment."""
    inside, depth, prev_comment = False, 0, False
    total = bare = by_offset = by_offset_bare = reserved = 0
    for line in text.splitlines():
        if not inside:
            if re.match(r'^\s*struct\s+' + re.escape(struct) + r'\b[^;]*\{', line):
                inside, depth = True, 1
            continue
        stripped = line.strip()
        depth += line.count("{") - line.count("}")
        if depth <= 0:
            break
        m = MEMBER.match(line)
        if depth == 1 and m and "(" not in line.split("//")[0] and \
                not stripped.startswith(("static", "using", "friend", "return")):
            name = m.group(1)
            if name.startswith("reserved"):
                reserved += 1
            else:
                total += 1
                commented = "//" in line or prev_comment
                bare += 0 if commented else 1
                if re.search(r'_\d{2,4}$', name):
                    by_offset += 1
                    by_offset_bare += 0 if commented else 1
        prev_comment = stripped.startswith("//")
    return total, bare, by_offset, by_offset_bare, reserved


def fields_figures(tree, report):
    for path, struct in RECORDS:
        candidates = [path] + [f for f in tree.sources(".h")
                               if os.path.basename(f) == os.path.basename(path)]
        found = next((f for f in candidates if f in tree.files and
                      re.search(r'struct\s+' + re.escape(struct) + r'\b[^;]*\{', tree.files[f])),
                     None)
        if not found:
            report.figure(f"fields of {struct}", "struct not found", "")
            continue
        t, n, o, on, r = record_fields(tree.files[found], struct)
        report.figure(f"fields of {struct} without a comment ({found})",
                      f"{n} of {t} (+{r} reserved); {o} named by their offset, {on} of them "
                      "without a comment", rule_of(record_fields))

# ------------------------------------------------------------------ helpers


def helpers_figures(tree, report):
    report.head("Helpers")
    # The homes: what they define is the one copy, not a private one.
    home = {"foundation/strings.cpp", "foundation/strings.h", "foundation/text.cpp",
            "foundation/text.h", "foundation/sockets.cpp", "foundation/sockets.h"}
    trim_def = re.compile(r'^[\w:<>\s\*&]*?\b(\w*trim\w*)\s*\([^;{]*\)\s*(?:const\s*)?\{',
                          re.M | re.I)
    trail_loop = re.compile(r'while\s*\([^;{]*(?:==|!=)\s*\' \'[^;{]*\)\s*\{?\s*[^;]*--|'
                            r'while\s*\([^;{]*--[^;{]*(?:==|!=)\s*\' \'')
    field_array = re.compile(r'\b(?:field|text_of|field_text)\s*\(\s*const\s+char\s*\(\s*&\s*\w*\s*'
                             r'\)\s*\[\s*\w+\s*\]')
    field_pointer = re.compile(r'^[\w:<>\s]*\b(?:field|text|text_of)\s*\(\s*const\s+char\s*\*\s*'
                               r'\w+\s*,\s*(?:std::)?(?:size_t|int)\s+\w+\s*\)\s*\{', re.M)
    connect = re.compile(r'(?<![\w.>])(?:::)?connect\s*\(\s*[\w.>-]+\s*,[^;]*(?:sockaddr|ai_addr)')
    escape = re.compile(r'"%%%02[xX]"')
    url = re.compile(r'^[\w:<>\s\*&]*?\b(\w*(?:url_?(?:escape|encode)|(?:escape|encode)_?url)'
                     r'\w*)\s*\([^;{]*\)\s*\{', re.M | re.I)
    found = collections.defaultdict(list)
    for rel in tree.sources():
        code = tree.code(rel)
        if rel not in home:
            for m in trim_def.finditer(code):
                # Log trimming cuts files, not texts.
                if "log" not in m.group(1).lower():
                    found["trim"].append(f"{rel}: {m.group(1)}")
            for m in field_array.finditer(code):
                found["field_array"].append(rel)
            for m in field_pointer.finditer(code):
                found["field_pointer"].append(rel)
        loops = len(trail_loop.findall(code))
        if loops:
            found["loops"].extend([rel] * loops)
        for m in connect.finditer(code):
            found["connect" if rel not in home else "connect_home"].append(rel)
        for m in url.finditer(code):
            found["url" if rel not in home else "url_home"].append(f"{rel}: {m.group(1)}")
        if rel not in home:
            found["escape"].extend([rel] * len(escape.findall(code)))

    def files(key):
        return len({x.split(":")[0] for x in found[key]})

    report.figure("private trim helpers", f"{len(found['trim'])} definitions in {files('trim')} "
                  f"files, plus {len(found['loops'])} open-coded trailing-blank loops in "
                  f"{files('loops')} files", "a function whose name holds 'trim' (not a log's) "
                  "defined outside the homes; a while loop over a blank with a decrement")
    report.lines(found["trim"])
    report.figure("private field copies", f"{len(found['field_array'])} of the form "
                  f"field(const char(&)[N]) and {len(found['field_pointer'])} of the form "
                  "field(const char*, size)", "definitions outside foundation/strings")
    report.lines(sorted(set(found["field_array"] + found["field_pointer"])))
    report.figure("connect calls of their own", f"{len(found['connect'])} in {files('connect')} "
                  f"files (the home, foundation/sockets: {len(found['connect_home'])})",
                  "calls of the socket connect (an address argument) outside the home")
    report.lines(sorted(set(found["connect"])))
    report.figure("URL escaping of its own", f"{len(found['url'])} functions, "
                  f"{len(found['escape'])} open-coded escapes (the home, foundation/text: "
                  f"{len(found['url_home'])} functions)", "definitions whose name says url escape "
                  "or encode, and \"%%%02X\" formats, outside the home")
    report.lines(found["url"] + sorted(set(found["escape"])))

# ------------------------------------------------------------- sub-folders


def sub_of(path, top):
    if not path.startswith(top + "/"):
        return None
    rest = path[len(top) + 1:]
    return rest.split("/")[0] if "/" in rest else "(top)"


def subfolder_figures(tree, report):
    report.head("Sub-folders")
    for top in ("commands", "database/tables"):
        arrows = collections.Counter()
        for rel in tree.sources():
            a = sub_of(rel, top)
            if a is None:
                continue
            for target in INCLUDE.findall(tree.files[rel]):
                b = sub_of(target, top)
                if b and b != a:
                    arrows[(a, b)] += 1
        pairs = {tuple(sorted(k)) for k in arrows}
        both = sorted(p for p in pairs if (p[0], p[1]) in arrows and (p[1], p[0]) in arrows)
        report.figure(f"{top}/ sub-folder pairs", f"{len(pairs)} linked pairs, {len(both)} of "
                      f"them both ways ({sum(1 for k in arrows if tuple(sorted(k)) in both)} of "
                      f"{len(arrows)} arrows)", "include lines between two sub-folders, by pair")
        report.lines(f"{a} <-> {b}: {arrows[(a, b)]} and {arrows[(b, a)]}" for a, b in both)
        report.figure(f"{top}/ module cycles across sub-folders",
                      ", ".join(str(len(c)) for c in module_cycles(tree, top)) or "none",
                      "a module is foo.h with foo.cpp; strongly connected parts of the include "
                      "graph that span more than one sub-folder, their sizes")
        report.lines(" ".join(sorted(c)) for c in module_cycles(tree, top))


def module_cycles(tree, top):
    modules = collections.defaultdict(list)
    for rel in tree.sources():
        if rel.startswith(top + "/"):
            modules[os.path.splitext(rel)[0]].append(rel)
    arrows = collections.defaultdict(set)
    for module, files in modules.items():
        for rel in files:
            for target in INCLUDE.findall(tree.files[rel]):
                t = os.path.splitext(target)[0]
                if t in modules and t != module:
                    arrows[module].add(t)
    index, low, stack, on, parts = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(arrows[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            parts.append(part)

    sys.setrecursionlimit(10000)
    for v in sorted(modules):
        if v not in index:
            visit(v)
    return [p for p in parts
            if len(p) > 1 and len({sub_of(m + ".h", top) for m in p}) > 1]

# -------------------------------------------------------------------- links


def load_script(root, name):
    """A script of scripts/ as a module (its name has a dash)."""
    spec = importlib.util.spec_from_file_location(name.replace("-", "_"),
                                                  os.path.join(root, "scripts", f"{name}.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def link_figures(root, build, report):
    """The arrows of scripts/check-links.py, by its own code: each product
    object of the build (compile_commands.json) takes symbols (nm U) that
    another folder defines (code or data; weak symbols are not counted); an
    arrow runs from the taking folder to the defining one. It is wrong by
    the link check's rule (breach): it runs up, to a sibling that no "may"
    line of the floor file names, or to a folder kept apart."""
    report.head("Links")
    links = load_script(root, "check-links")
    floors = load_script(root, "check-layers").FloorFile(
        os.path.join(root, "scripts", "layers.txt"))
    found, objects = links.arrows(root, build, floors)
    bad = sorted(pair for pair in found if links.breach(floors, *pair))
    report.figure("link arrows between folders", f"{len(found)} arrows from {objects} "
                  f"objects, {len(bad)} running up or sideways",
                  rule_of(link_figures))
    example = {pair: min((sorted(files)[0], name) for name, files in found[pair].items())
               for pair in bad}
    report.lines(f"{a} -> {b}: e.g. {example[(a, b)][0]} takes {example[(a, b)][1]}"
                 for a, b in bad)

# ------------------------------------------------------------------ threads


def library_of(path):
    parts = path.split("/")
    if parts[0] in ("engine", "database") and len(parts) > 2:
        return "/".join(parts[:2])
    if parts[0] == "devices" and len(parts) > 2 and parts[1] == "drivers":
        return "drivers"  # an older tree, which kept the drivers inside devices/
    return parts[0]


def thread_figures(tree, report):
    """A header is shared when a file of another library includes it (a
    library: a top folder, or a sub-folder of engine/ or database/); it names
    its threads when its opening comment holds the word 'thread'."""
    users = collections.defaultdict(set)
    for rel in tree.sources():
        for target in INCLUDE.findall(tree.files[rel]):
            if target.endswith(".h") and target in tree.files:
                users[target].add(library_of(rel))
    shared = sorted(h for h, u in users.items() if u - {library_of(h)})
    named = []
    for header in shared:
        if re.search(r'\bthreads?\b', tree.opening(header), re.I):
            named.append(header)
    report.head("Threads")
    report.figure("shared headers that name their threads",
                  f"{len(named)} of {len(shared)} (of {len(tree.sources('.h'))} headers)",
                  rule_of(thread_figures))
    report.lines(h for h in shared if h not in named)
    detached = [f"{rel}:{n}" for rel in tree.sources(".cpp")
                for n, line in enumerate(tree.code(rel).splitlines(), 1) if ".detach()" in line]
    report.figure("detached threads", len(detached), "calls of .detach() in the product code")
    report.lines(detached)

# -------------------------------------------------------------------- sizes


def size_figures(tree, report):
    """A file over 600 lines has a division map when its opening comment
    holds the word 'Divisions' (or 'division')."""
    report.head("Sizes")
    big, unmapped = [], []
    for rel in tree.sources():
        count = tree.files[rel].count("\n")
        if count <= 600:
            continue
        big.append((count, rel))
        if not re.search(r'\bdivisions?\b', tree.opening(rel), re.I):
            unmapped.append((count, rel))
    largest = max(big) if big else (0, "-")
    report.figure("largest product file", f"{largest[1]}, {largest[0]} lines", "lines")
    report.figure("product files over 600 lines without a division map",
                  f"{len(unmapped)} of {len(big)}", rule_of(size_figures))
    report.lines(f"{n:5d} {rel}" for n, rel in sorted(unmapped, reverse=True))


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=here, help="top of the tree (default: this tree)")
    parser.add_argument("--build", help="a build folder: also measure the link arrows")
    parser.add_argument("--detail", action="store_true", help="list what each figure counts")
    args = parser.parse_args()
    tree = Tree(args.root)
    report = Report(args.detail)
    print(f"# House figures of {os.path.abspath(args.root)}: {len(tree.files)} product files")
    floors_figures(tree, report)
    kinds_figures(tree, report)
    offsets_figures(tree, report)
    fields_figures(tree, report)
    helpers_figures(tree, report)
    subfolder_figures(tree, report)
    if args.build:
        link_figures(args.root, args.build, report)
    thread_figures(tree, report)
    size_figures(tree, report)
    return 0


if __name__ == "__main__":
    sys.exit(main())
