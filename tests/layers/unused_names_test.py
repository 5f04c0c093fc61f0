#!/usr/bin/env python3
"""Tests of the unused-names finder (scripts/unused-names.py).

    unused_names_test.py SOURCE_ROOT

The tree is read and the script ends with its count line. Then a small tree
planted in a temporary folder (the tree itself is never written): the names
nothing uses are listed by name, kind and line; a helper used in its own file,
a name used by its text, an override, a member of an inheriting class, an
extern "C" entry, a registration kept for its initialiser, an enumerator of a
used enum and a constant a static_assert reads are not; a name used by tests
only is listed apart; a comment naming a function is no use of it. A routine
of the library list is never listed (a member only in its own class; a
constant the list names still is), and the names of the list that the code
no longer declares as routines are found.
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = None
SCRIPT = None


def run_finder(root, *args):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root, "--build",
                           os.path.join(root, "no-build"), *args],
                          capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


def plant(top, files):
    """Writes each file of the small tree (path: text, dedented) under top."""
    for path, text in files.items():
        full = os.path.join(top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))


def listed(out):
    """The (name, kind, file:line) rows of the output."""
    return {tuple(line.split("\t")) for line in out.splitlines() if line.count("\t") == 2}


class UnusedNamesTest(unittest.TestCase):
    def test_the_tree_is_read(self):
        code, out = run_finder(ROOT)
        self.assertEqual(code, 0, out)
        self.assertRegex(out.splitlines()[-1], r"^\d+ names unused")

    def test_planted_names(self):
        with tempfile.TemporaryDirectory(prefix="tg-unused-") as top:
            plant(top, {"foundation/parts.h": """\
                // Parts.
                #pragma once
                int never_called(int x);
                int called(int x);
                int tested_only();
                constexpr int kDead = 3;
                enum class Mode { kOne = 1, kTwo = 2 };
                enum Lone { kLoneA = 1, kLoneB = 2 };
                struct Plain {
                    void idle();
                };
                class Base {
                  public:
                    virtual ~Base() = default;
                    virtual void run();
                };
                class Derived : public Base {
                  public:
                    void run() override;
                    void showEvent();
                };
                extern "C" {
                int entry_by_symbol(int x);
                }
                """,
                        "foundation/parts.cpp": """\
                // Parts.
                #include "foundation/parts.h"
                namespace {
                int own_helper(int x) { return x + 1; }
                [[maybe_unused]] const int g_registered = register_me();
                constexpr bool looks_right() { return true; }
                static_assert(looks_right());
                }  // namespace
                // never_called is described here, which is no use of it.
                int never_called(int x) { return x; }
                int called(int x) { return own_helper(x); }
                int tested_only() { return 2; }
                void Plain::idle() {}
                void Base::run() {}
                void Derived::run() {}
                void Derived::showEvent() {}
                int entry_by_symbol(int x) { return x; }
                """,
                        "engine/user.cpp": """\
                // A user.
                #include "foundation/parts.h"
                int use() {
                    invoke("by_text_only");
                    return called(1) + int(Mode::kOne);
                }
                void by_text_only() {}
                """,
                        "tests/parts_test.cpp": """\
                // Tests.
                #include "foundation/parts.h"
                int t = tested_only() + use();
                """})
            code, out = run_finder(top)
            self.assertEqual(code, 0, out)
            self.assertEqual(listed(out), {
                ("never_called", "prototype", "foundation/parts.h:3"),
                ("never_called", "function", "foundation/parts.cpp:10"),
                ("kDead", "variable", "foundation/parts.h:6"),
                ("Lone", "enum", "foundation/parts.h:8"),
                ("kLoneA", "enumerator", "foundation/parts.h:8"),
                ("kLoneB", "enumerator", "foundation/parts.h:8"),
                ("idle", "prototype", "foundation/parts.h:10"),
                ("idle", "function", "foundation/parts.cpp:13"),
            }, out)
            self.assertIn("6 names unused", out)

            code, out = run_finder(top, "--tests-only")
            self.assertEqual(code, 0, out)
            self.assertEqual({row[0] for row in listed(out)}, {"tested_only", "use"}, out)
            self.assertIn("2 names used by tests or benchmarks only", out)

    def test_library_routines_are_kept_and_missing_ones_found(self):
        with tempfile.TemporaryDirectory(prefix="tg-unused-") as top:
            plant(top, {"foundation/lib.h": """\
                // Library.
                #pragma once
                int kept_routine(int x);
                int plain_unused(int x);
                int tested_routine();
                constexpr int kept_routine_limit = 3;
                struct Plain {
                    void idle();
                };
                struct Other {
                    void idle();
                };
                """,
                        "foundation/lib.cpp": """\
                // Library.
                #include "foundation/lib.h"
                namespace {
                int hidden_helper() { return 1; }
                }  // namespace
                int kept_routine(int x) { return x; }
                int plain_unused(int x) { return x; }
                int tested_routine() { return hidden_helper(); }
                void Plain::idle() {}
                void Other::idle() {}
                """,
                        "tests/lib_test.cpp": """\
                // Tests.
                #include "foundation/lib.h"
                int t = tested_routine();
                """,
                        # The list names a routine, a tested one, a member, one
                        # the code lost, a member of a lost class, a name only
                        # a file-private helper carries and a constant.
                        "scripts/library-routines.txt": """\
                # The shared library's routines.
                kept_routine
                tested_routine
                Plain::idle
                gone_routine
                Gone::idle
                hidden_helper
                kept_routine_limit
                """})
            code, out = run_finder(top)
            self.assertEqual(code, 0, out)
            self.assertEqual({row[0] + "@" + row[2] for row in listed(out)}, {
                "plain_unused@foundation/lib.h:4",
                "plain_unused@foundation/lib.cpp:7",
                "kept_routine_limit@foundation/lib.h:6",  # a constant, no routine
                "idle@foundation/lib.h:11",  # Other::idle
                "idle@foundation/lib.cpp:10",
            }, out)
            self.assertIn("3 names unused", out)
            code, out = run_finder(top, "--tests-only")
            self.assertEqual(listed(out), set(), out)

            code, out = run_finder(top, "--missing-library")
            self.assertEqual(code, 1, out)
            self.assertEqual(out.splitlines(),
                             ["gone_routine", "hidden_helper", "kept_routine_limit",
                              "Gone::idle", "4 library routines not declared"], out)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv[1])
    SCRIPT = os.path.join(ROOT, "scripts", "unused-names.py")
    unittest.main(argv=[sys.argv[0]], verbosity=2)
