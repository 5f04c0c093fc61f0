#!/usr/bin/env python3
"""Tests of the list of the shared library's routines (scripts/library-routines.txt).

    library_routines_test.py SOURCE_ROOT

The library carries routines for the suite's other programs, which this tree
may never call. The list keeps them out of the unused-names finder's findings;
these tests keep the list itself honest: every name of it is still declared
by the product code (so no clean-up removes a routine without this test
naming it), the finder run on the tree lists none of them, and the list is
one well-formed name a line, sorted, without repeats.
"""

import os
import re
import subprocess
import sys
import unittest

ROOT = None
SCRIPT = None
LIST = None


def run_finder(*args):
    done = subprocess.run([sys.executable, SCRIPT, "--root", ROOT, "--build",
                           os.path.join(ROOT, "no-build"), *args],
                          capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


def entries():
    """The names of the list, in their order (comments and blank lines left out)."""
    out = []
    with open(LIST, encoding="utf-8") as f:
        for line in f:
            entry = line.split("#", 1)[0].strip()
            if entry:
                out.append(entry)
    return out


class LibraryRoutinesTest(unittest.TestCase):
    def test_every_routine_is_still_declared(self):
        code, out = run_finder("--missing-library")
        self.assertEqual(out.splitlines()[-1], "0 library routines not declared", out)
        self.assertEqual(code, 0, out)

    def test_the_finder_lists_none_of_them(self):
        names = set(entries())
        members = {name.rsplit("::", 1)[1] for name in names if "::" in name}
        for mode in ([], ["--tests-only"]):
            code, out = run_finder(*mode)
            self.assertEqual(code, 0, out)
            for line in out.splitlines():
                if line.count("\t") != 2:
                    continue
                name = line.split("\t")[0]
                # A member's word may stand for another class's member.
                if name in members:
                    continue
                self.assertNotIn(name, names, f"{' '.join(mode)} {line}")

    def test_one_name_a_line_sorted_without_repeats(self):
        names = entries()
        self.assertGreater(len(names), 2000)
        for name in names:
            self.assertRegex(name, r"^([A-Za-z_]\w*::)?~?[A-Za-z_]\w*$")
        plain = [n for n in names if "::" not in n]
        members = [n for n in names if "::" in n]
        self.assertEqual(names, plain + members, "plain names first, then the members")
        self.assertEqual(plain, sorted(set(plain)))
        self.assertEqual(members, sorted(set(members)))
        with open(LIST, encoding="utf-8") as f:
            head = f.readline()
        self.assertTrue(head.startswith("# The shared library's routines"), head)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv[1])
    SCRIPT = os.path.join(ROOT, "scripts", "unused-names.py")
    LIST = os.path.join(ROOT, "scripts", "library-routines.txt")
    unittest.main(argv=[sys.argv[0]], verbosity=2)
