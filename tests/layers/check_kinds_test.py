#!/usr/bin/env python3
"""Tests of the bare-kind report (scripts/check-kinds.py).

    check_kinds_test.py SOURCE_ROOT

The tree is read and must hold no bare kind and no private kind constant
(--strict, the gate).
Then a small tree planted in a temporary folder (the tree itself is never
written): every form of a bare kind and of a private kind constant is found by
file and line, the named forms,
the index guards, comments, quoted text, timer kinds and the kinds table are
not, and --strict fails on a hit and passes on a clean tree.
"""

import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = None
SCRIPT = None


def run_check(root, *args):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root, *args],
                          capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


def write(top, path, text):
    os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
    with open(os.path.join(top, path), "w", encoding="utf-8") as f:
        f.write(textwrap.dedent(text))


class CheckKindsTest(unittest.TestCase):
    def test_the_tree_holds_no_bare_kind(self):
        code, out = run_check(ROOT, "--strict")
        self.assertEqual(code, 0, out)
        self.assertIn("check-kinds: 0 bare device-kind comparisons in 0 files", out)
        self.assertIn("check-kinds: 0 spans over named kinds in 0 files", out)

    def test_planted_spans_lists_and_locals(self):
        with tempfile.TemporaryDirectory(prefix="tg-kinds-") as top:
            write(top, "engine/c.cpp", """\
                #include "devices/type_predicates.h"
                void f(const _hardware* d, const char* code) {
                    const int k = int(d->kind);
                    if (k == 121 || k >= 145) {}                   // 4: a local, two
                    const unsigned c = HardwareKindIndex(code);
                    if (c > 55 && c < 114) {}                      // 6: two
                    if (HardwareKindIndex(code) == 314) {}         // 7
                    if (in_range(k, {{341, 352}, {355, 364}})) {}  // 8: a list
                    if (d->kind >= kinds::iboot && d->kind <= kinds::moxa_relay_out) {}  // 9
                    if (kinds::acu < k) {}                         // 10: span
                    if (c >= HardwareKindIndex("DR IPIO2 I")) {}   // 11: span
                    static const int kTickers[] = {121, 136};
                    if (std::find(std::begin(kTickers), std::end(kTickers), k) != 0) {}  // 13
                    for (int t : kTickers) if (t == d->kind) {}    // 14
                    for (int t : {121, 136}) if (k == t) {}        // 15
                    if (has({121, 136}, d->kind)) {}               // 16
                    if (k == kinds::acu || k != kinds::none) {}
                    if (k > kinds::none && k < DEVICE_KIND_COUNT) {}
                    const char sync[2] = {1, 1};
                    write(d->kind == kinds::acu ? sync : sync, 2);
                }
                int g(int rate) {
                    const int k = rate;
                    return k == 9600;
                }
                void h(const _hardware* d) {
                    { const int k = int(d->kind); use(k); }
                    int k = 5; if (k == 5) {}
                }
                """)
            code, out = run_check(top, "--strict")
            self.assertEqual(code, 1, out)
            found = re.findall(r"^engine/c\.cpp:(\d+): (?!span|private)", out, re.M)
            self.assertEqual([int(n) for n in found], [4, 4, 6, 6, 7, 8, 13, 14, 15, 16], out)
            spans = re.findall(r"^engine/c\.cpp:(\d+): span of kinds: ", out, re.M)
            self.assertEqual([int(n) for n in spans], [9, 9, 10, 11], out)
            self.assertIn("check-kinds: 10 bare device-kind comparisons in 1 files", out)
            self.assertIn("check-kinds: 4 spans over named kinds in 1 files", out)

            # A span over named kinds alone fails the gate.
            write(top, "engine/c.cpp", """\
                #include "devices/type_predicates.h"
                bool f(int kind) { return kind >= kinds::alpha_eclipse; }
                """)
            code, out = run_check(top, "--strict")
            self.assertEqual(code, 1, out)
            self.assertIn("engine/c.cpp:2: span of kinds:", out)

    def test_planted_tables_of_kind_numbers(self):
        with tempfile.TemporaryDirectory(prefix="tg-kinds-") as top:
            # Rows of numbers looked up with a kind: a loop that orders a
            # kind against a row's fields, a call handed a row's list.
            write(top, "engine/t.cpp", """\
                #include "devices/type_predicates.h"
                struct Choice { int first, last; const char* name; };
                static const Choice kChoices[] = {
                    {136, 136, "VANTREL LOST CONNECTION"},
                    {145, 148, "LUMICASTER LOST CONNECT"},
                };
                struct Names { const char* name; std::initializer_list<Span> kinds; };
                const Names kNames[] = {{"SIGN", {{2, 24}, {26, 41}}}};
                const char* f(const _hardware* d, int kind) {
                    for (const Choice& c : kChoices)
                        if (kind >= c.first && kind <= c.last) return c.name;  // 11: two
                    for (const Names& a : kNames)
                        if (in_spans(int(d->kind), a.kinds)) return a.name;    // 13
                    if (d->kind == kinds::acu && d->port.number > 2) {}
                    return nullptr;
                }
                """)
            # Without rows of numbers, a kind beside a row's field is none.
            write(top, "engine/u.cpp", """\
                #include "devices/type_predicates.h"
                void g(const _hardware* d, const Row& row) {
                    for (int kind : {321, 323}) use(kind);
                    if (d->kind == row.kind_index) {}
                    pick(d->kind, row.flags);
                }
                """)
            code, out = run_check(top, "--strict")
            self.assertEqual(code, 1, out)
            found = re.findall(r"^engine/t\.cpp:(\d+): (?!span|private)", out, re.M)
            self.assertEqual([int(n) for n in found], [11, 11, 13], out)
            self.assertNotIn("engine/u.cpp", out)

    def test_planted_kinds(self):
        with tempfile.TemporaryDirectory(prefix="tg-kinds-") as top:
            write(top, "engine/a.cpp", """\
                #include "database/tables/devices/device_kinds.h"
                void f(_hardware* hw, int kind, const Rec& r) {
                    if (hw->kind == 24) {}                     // 3: member
                    if (int(hw->kind) != 145) {}               // 4: cast
                    if (153 == kind) {}                        // 5: reversed
                    if (kind >= 216 && kind <= 229) {}         // 6: a range, two hits
                    if (r.dev[2].kind < 0x30) {}               // 7: dot member, hex
                    switch (static_cast<int>(hw->kind)) {      // 8
                        case 1:                                // 9
                        case kinds::acu:
                            break;
                        case 2: {                              // 12
                            break;
                        }
                    }
                    lookup_kinds({140, 141});                  // 16
                    if (hw->kind == kinds::acu) {}
                    if (kind >= 0 && kind < 0) {}
                    // if (kind == 7) {}
                    /* if (kind == 8) {}
                       if (kind == 9) {} */
                    log("kind == 10");
                    if (t->kind == 3) {}
                    if (TypeIsHX(kind) != 0) {}
                    switch (other) { case 5: break; }
                    if (hw->kind == kClockSign || kAcu != int(hw->kind)) {}  // 26: private, two
                    switch (kind) { case kAcu: break; }        // 27: private
                    if (kind == kinds::acu || kCount == 3) {}
                }
                """)
            write(top, "devices/type_predicates.cpp", "int g(int kind) { return kind == 5; }\n")
            write(top, "engine/b.cpp", "int h(int kind) { return kind == 5; }\n")
            code, out = run_check(top)
            self.assertEqual(code, 0, out)
            found = re.findall(r"^engine/a\.cpp:(\d+): (?!private)", out, re.M)
            self.assertEqual([int(n) for n in found], [3, 4, 5, 6, 6, 7, 9, 12, 16], out)
            private = re.findall(r"^engine/a\.cpp:(\d+): private kind constant: ", out, re.M)
            self.assertEqual([int(n) for n in private], [26, 26, 27], out)
            self.assertNotIn("type_predicates", out)
            self.assertNotIn("engine/b.cpp", out)  # it never names a device kind
            self.assertIn("check-kinds: 9 bare device-kind comparisons in 1 files", out)
            self.assertIn("check-kinds: 3 comparisons with a private kind constant in 1 files",
                          out)
            code, out = run_check(top, "--strict")
            self.assertEqual(code, 1, out)

            # A private constant alone fails the gate too.
            write(top, "engine/a.cpp", """\
                #include "devices/type_predicates.h"
                bool f(const _hardware* d) { return d->kind != kVirtualPager; }
                bool g(const _hardware* d) { return d->kind < kJTech || kTnpp < d->kind; }
                """)
            code, out = run_check(top, "--strict")
            self.assertEqual(code, 1, out)
            self.assertIn("engine/a.cpp:2: private kind constant:", out)
            self.assertIn("check-kinds: 3 comparisons with a private kind constant in 1 files",
                          out)

            os.remove(os.path.join(top, "engine/a.cpp"))
            code, out = run_check(top, "--strict")
            self.assertEqual(code, 0, out)
            self.assertIn("check-kinds: 0 bare device-kind comparisons in 0 files", out)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1))
    SCRIPT = os.path.join(ROOT, "scripts", "check-kinds.py")
    unittest.main()
