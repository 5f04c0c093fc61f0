#!/usr/bin/env python3
"""Lists the names the product declares and nothing uses.

    scripts/unused-names.py [--root DIR] [--build DIR] [--tests-only] [--files LIST]
                            [--library LIST] [--missing-library]

What it counts: every function, variable, constant, type (class, struct, union,
enum, typedef, alias) enumerator and macro that universal-ctags finds declared
in a product file (platform, foundation, database, devices, messages, engine,
drivers, commands, desktop, server), whose name appears nowhere in the code of
the tree (product, tests, bench, the CMake files and the scripts with their
walks) except where it is declared or defined. A name is one word: when the
same word is declared twice (an overload, a member and a free function, two
files' private helpers) it counts as used when any of them is, so the figure
errs towards keeping. A static helper used only in its own file is used: its
own file's uses count like any other.

How a use is seen: the files are read without their comments; a string literal
counts as a use when it is exactly one word (a name looked up by its text:
Qt's invokeMethod, a configuration key), other strings do not. With --build
(the default is build/default when it exists), the objects' relocations are
read too (`objdump -r`, debug and unwind sections left out): a function some
object calls or takes the address of is used, even when its name was built by
a macro, so the token scan can never drop such a one.

What it leaves out, by design: record fields and other data members of
classes (they hold a layout; a static constant member is counted), namespaces,
parameters and locals, constructors, destructors and operators, an
enumerator whose enum has a used one (a set of codes: taking one out leaves a
hole or moves the values after it), a variable whose initialiser may do
something ([[maybe_unused]], attributes, a call or a lambda), every member
function of a class that inherits (an override the framework calls by its
place in the vtable, with or without `override`), virtual functions, main(),
and the names inside an extern "C" block (entry points found by their symbol).
Nor, ever, a routine of the shared library: scripts/library-routines.txt (or
--library LIST) names them, one a line (a member as Class::name), and they
stay whether or not this tree calls them, since the suite's other programs
do. --missing-library lists instead each name of that list that the product
code no longer declares (no function or prototype of it outside an anonymous
namespace; for a member, none in its class), and exits 1 when there is one.

Each line names a name, its kind and where it is declared (file:line); a name
the tests or benchmarks use and the product does not is listed apart with
--tests-only. --files keeps the lines of the files named one a line in LIST
(and prints the rest). The last line is the count. Exits 0 whatever the count
(with --missing-library, 1 when a routine is missing); exits 2 when ctags
cannot run.
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys

PRODUCT = ["platform", "foundation", "database", "devices", "messages", "engine", "drivers",
           "commands", "desktop", "server"]
# Folders and files whose code may use a product name.
USERS = PRODUCT + ["tests", "bench", "scripts", "cmake", "resources"]
USER_SUFFIXES = (".h", ".cpp", ".c", ".cc", ".txt", ".cmake", ".in", ".py", ".sh")

# ctags kinds counted, and those that only name something declared elsewhere.
COUNTED = {"function", "prototype", "variable", "externvar", "member", "enumerator", "struct",
           "class", "union", "enum", "typedef", "alias", "macro"}
TYPES = {"struct", "class", "union", "enum", "typedef", "alias"}

LEXEME = re.compile(r'//[^\n]*'
                    r'|/\*.*?\*/'
                    r'|R"([^(\s"]*)\(.*?\)\1"'
                    r'|"((?:\\.|[^"\\\n])*)"'
                    r"|'(?:\\.|[^'\\\n])*'"
                    r"|\d[\w.']*"
                    r'|([A-Za-z_]\w*)', re.S)
WORD = re.compile(r'[A-Za-z_]\w*$')
# The finder's own lists of names under scripts/: naming a name there is no use of it.
LISTS = ("unused-names-left.txt", "library-routines.txt")


def words(text):
    """The words of a file's code: identifiers, and one-word string literals."""
    for m in LEXEME.finditer(text):
        if m.group(3):
            yield m.group(3)
        elif m.group(2) is not None and WORD.match(m.group(2)):
            yield m.group(2)


def user_files(root):
    for top in USERS:
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for folder, dirs, names in os.walk(base):
            dirs[:] = [d for d in dirs if d not in ("golden", "corpus", "kept", "__pycache__")]
            for name in sorted(names):
                if name in LISTS:  # lists of these names, not uses
                    continue
                if name.endswith(USER_SUFFIXES) or name == "CMakeLists.txt":
                    yield os.path.relpath(os.path.join(folder, name), root)
    for name in ("CMakeLists.txt",):
        if os.path.exists(os.path.join(root, name)):
            yield name


def read_tags(root):
    cmd = ["ctags", "-R", "--languages=C++", "--map-C++=+.h", "--kinds-C++=+p+x+A",
           "--fields=+nKSZie", "--extras=-q", "--output-format=json", "-f", "-"] + PRODUCT
    try:
        out = subprocess.run(cmd, cwd=root, capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit(f"unused-names: universal-ctags cannot run ({e})")
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def extern_c_lines(root, path, cache={}):
    """The line spans of a file's extern "C" blocks."""
    if path not in cache:
        spans = []
        lines = open(os.path.join(root, path), errors="replace").read().split("\n")
        start = None
        depth = 0
        for i, line in enumerate(lines, 1):
            if start is None and 'extern "C"' in line:
                start, depth = i, 0
            if start is not None:
                depth += line.count("{") - line.count("}")
                if depth <= 0 and "{" in "".join(lines[start - 1:i]):
                    spans.append((start, i))
                    start = None
        cache[path] = spans
    return cache[path]


def left_out(root, tag, inheriting):
    """Why a declaration is not counted, or None when it is."""
    name, kind = tag["name"], tag["kind"]
    scope = tag.get("scope", "")
    line = tag.get("pattern", "")
    if kind not in COUNTED:
        return "kind"
    if kind == "member" and not re.search(r'\b(static|constexpr)\b', line):
        return "data member"
    if name.startswith("__anon") or "::" in name:
        return "anonymous"
    if "[[maybe_unused]]" in line or "__attribute__" in line:
        return "kept for its initialiser"
    if kind == "variable" and re.search(r'=\s*[\w:]*\s*[(\[]', line):
        return "kept for its initialiser"
    if name == "main" or name.startswith("operator") or name.startswith("~"):
        return "special"
    if scope and name == scope.split("::")[-1]:
        return "constructor"
    if kind in ("function", "prototype"):
        if re.search(r'\b(virtual|override|final)\b', line):
            return "virtual"
        if tag.get("scopeKind") in ("class", "struct") and scope in inheriting:
            return "member of an inheriting class"
    if any(a <= tag["line"] <= b for a, b in extern_c_lines(root, tag["path"])):
        return "extern C"
    return None


def read_library(path):
    """The routines of the list: plain names, and (class, name) pairs of members."""
    plain, members = set(), set()
    if not path or not os.path.exists(path):
        return plain, members
    with open(path, encoding="utf-8") as f:
        for line in f:
            entry = line.split("#", 1)[0].strip()
            if not entry:
                continue
            if "::" in entry:
                klass, name = entry.rsplit("::", 1)
                members.add((klass.split("::")[-1], name))
            else:
                plain.add(entry)
    return plain, members


def scope_tail(tag):
    """The innermost scope of a tag ("" at namespace level)."""
    return tag.get("scope", "").split("::")[-1]


def in_library(tag, library):
    """A routine of the list: a function (of its class, for a member) of that name."""
    plain, members = library
    if tag["kind"] not in ("function", "prototype"):
        return False
    if tag.get("scopeKind") in ("class", "struct"):
        return (scope_tail(tag), tag["name"]) in members
    return tag["name"] in plain


def missing_library(tags, library):
    """The names of the list that no function or prototype of the product declares."""
    plain, members = library
    declared_plain, declared_members = set(), set()
    for tag in tags:
        if tag["kind"] not in ("function", "prototype"):
            continue
        if tag.get("scopeKind") in ("class", "struct"):
            declared_members.add((scope_tail(tag), tag["name"]))
        elif "__anon" not in tag.get("scope", ""):
            declared_plain.add(tag["name"])
    missing = sorted(plain - declared_plain)
    missing += sorted("%s::%s" % m for m in members - declared_members)
    return missing


def object_references(build):
    """Every function name an object of the build calls or takes the address of."""
    names = set()
    db = os.path.join(build, "compile_commands.json")
    if not os.path.exists(db):
        return None
    objects = []
    for entry in json.load(open(db)):
        m = re.search(r'-o\s+(\S+\.o)\b', entry.get("command", ""))
        if m:
            obj = os.path.join(entry["directory"], m.group(1))
            if os.path.exists(obj):
                objects.append(obj)
    for i in range(0, len(objects), 64):
        out = subprocess.run(["objdump", "-r", "-C"] + objects[i:i + 64], capture_output=True,
                             text=True).stdout
        counted = False
        for line in out.splitlines():
            if line.startswith("RELOCATION RECORDS FOR ["):
                section = line[len("RELOCATION RECORDS FOR ["):-2]
                counted = not section.startswith((".debug", ".eh_frame", ".rela.debug"))
                continue
            if not counted:
                continue
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1].startswith("R_"):
                symbol = re.sub(r'[-+]0x[0-9a-f]+$', "", parts[2])
                head = symbol.split("(", 1)[0]
                names.add(re.split(r'::', re.sub(r'<[^<>]*>', "", head))[-1])
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--build", default=None)
    parser.add_argument("--tests-only", action="store_true")
    parser.add_argument("--files", default=None)
    parser.add_argument("--library", default=None)
    parser.add_argument("--missing-library", action="store_true")
    args = parser.parse_args()
    root = args.root
    library = read_library(args.library or os.path.join(root, "scripts", "library-routines.txt"))

    # ctags reads static_assert(f()) as a declaration of f; it is a use.
    tags = [t for t in read_tags(root) if t.get("_type") == "tag"
            and not t.get("pattern", "").lstrip("/^ ").startswith("static_assert")]
    inheriting = {t.get("scope", "") + ("::" if t.get("scope") else "") + t["name"]
                  for t in tags if t["kind"] in ("class", "struct") and t.get("inherits")}

    if args.missing_library:
        missing = missing_library(tags, library)
        for name in missing:
            print(name)
        print(f"{len(missing)} library routines not declared")
        return 1 if missing else 0

    sites = collections.Counter(t["name"] for t in tags if t["kind"] in COUNTED)
    product_uses = collections.Counter()
    other_uses = collections.Counter()
    for rel in user_files(root):
        text = open(os.path.join(root, rel), errors="replace").read()
        counter = product_uses if rel.split("/")[0] in PRODUCT else other_uses
        counter.update(words(text))

    build = args.build or os.path.join(root, "build", "default")
    referenced = object_references(build) if os.path.isdir(build) else None

    unused, tests_only = {}, {}
    kept_for = collections.Counter()
    for tag in tags:
        why = left_out(root, tag, inheriting)
        name = tag["name"]
        if why:
            if why != "kind" and why != "data member":
                kept_for[why] += 1
            continue
        if in_library(tag, library):
            kept_for["library routine"] += 1
            continue
        if product_uses[name] + other_uses[name] <= sites[name]:
            if referenced is not None and tag["kind"] in ("function", "prototype") and name in referenced:
                kept_for["referenced by an object"] += 1
                continue
            unused.setdefault(name, []).append(tag)
        elif product_uses[name] <= sites[name]:
            tests_only.setdefault(name, []).append(tag)

    # A type that declares a variable or member is used, named or not.
    for tag in tags:
        ref = tag.get("typeref", "").split(":", 1)[-1].split("::")[-1]
        if ref in unused and tag["kind"] in ("variable", "member"):
            del unused[ref]
            kept_for["type of a declared variable"] += 1

    # An enum whose enumerators are used is used, though its own name is not.
    for tag in tags:
        if tag["kind"] == "enum" and tag["name"] in unused:
            scope = (tag.get("scope", "") + "::" if tag.get("scope") else "") + tag["name"]
            if any(t["kind"] == "enumerator" and t.get("scope") == scope and t["name"] not in unused
                   for t in tags):
                del unused[tag["name"]]
                kept_for["enum whose enumerators are used"] += 1

    # An enumerator whose siblings are used is kept: the enum is a set of codes
    # (a dialog's controls, a wire's commands, an index range), and taking one out
    # leaves a hole that reads as a free code, or moves the values after it.
    for tag in tags:
        if tag["kind"] == "enumerator" and tag["name"] in unused:
            if any(t["kind"] == "enumerator" and t.get("scope") == tag.get("scope")
                   and t["name"] not in unused for t in tags):
                del unused[tag["name"]]
                kept_for["enumerator of a used enum"] += 1

    # A name declared both as a left-out kind and as a counted one is kept.
    left = {t["name"] for t in tags if left_out(root, t, inheriting) not in (None, "kind", "data member")}
    for name in list(unused):
        if name in left:
            del unused[name]
            kept_for["same word declared in a left-out kind"] += 1
    for name in list(tests_only):
        if name in left:
            del tests_only[name]

    chosen = None
    if args.files:
        chosen = {line.strip() for line in open(args.files) if line.strip()}

    shown = tests_only if args.tests_only else unused
    count = 0
    for name in sorted(shown, key=lambda n: (shown[n][0]["path"], shown[n][0]["line"])):
        for tag in sorted(shown[name], key=lambda t: (t["path"], t["line"])):
            if chosen is not None and tag["path"] not in chosen:
                continue
            print(f"{name}\t{tag['kind']}\t{tag['path']}:{tag['line']}")
        if chosen is None or any(t["path"] in chosen for t in shown[name]):
            count += 1
    label = "used by tests or benchmarks only" if args.tests_only else "unused"
    print(f"{count} names {label}"
          + ("" if referenced is not None else " (no build: object references not read)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
