#!/usr/bin/env python3
"""Tests of the link check (scripts/check-links.py).

    check_links_test.py SOURCE_ROOT BUILD_DIR CXX

The real build must pass. Then a small tree of folders is compiled with CXX in
a temporary folder, each function declared by hand beside its call (so that no
include shows the use), and the check must name each use that breaks its floor
file and pass the rest; the house figures (scripts/house-figures.py) count the
same arrows wrong as the check fails on.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = None
BUILD = None
CXX = None
SCRIPT = None

FLOORS = """\
floor low
floor drivers
floor mid/x mid/y mid/z mid/w
may mid/x mid/y mid/z
may mid/y mid/z
floor high
apart drivers mid
"""

# source path -> its code
SOURCES = {
    "low/low.cpp": "int low_f() { return 1; }\n",
    "drivers/driver.cpp": "int driver_f() { return 2; }\n",
    "mid/z/z.cpp": "int z_f() { return 3; }\n",
    "mid/y/y.cpp": "int z_f();\nint y_f() { return z_f(); }\n",
    # x's object needs z (through y's inline code): its may line names z too.
    "mid/x/x.cpp": "int y_f(); int z_f();\nint x_f() { return y_f() + z_f(); }\n",
    "high/high.cpp": "int low_f(); int x_f();\nint high_f() { return low_f() + x_f(); }\n",
    # A test's own source is outside the floors.
    "tests/t.cpp": "int high_f();\nint t_f() { return high_f(); }\n",
}

# (source, code, what the report says of the pair)
BREAKS = [
    ("low/upward.cpp", "int high_f();\nint up_f() { return high_f(); }\n",
     "low (floor 0) uses symbols of a higher floor, high (floor 3):"),
    ("mid/w/w.cpp", "int y_f();\nint w_f() { return y_f(); }\n",
     "mid/w (floor 2) uses symbols of a sibling it may not use, mid/y (floor 2):"),
    ("mid/x/drive.cpp", "int driver_f();\nint drive_f() { return driver_f(); }\n",
     "mid/x (floor 2) uses symbols of a folder kept apart from it, drivers (floor 1):"),
    # y may use z, but z may not use y back: a may line runs one way.
    ("mid/z/back.cpp", "int y_f();\nint back_f() { return y_f(); }\n",
     "mid/z (floor 2) uses symbols of a sibling it may not use, mid/y (floor 2):"),
]


def run_check(*args):
    done = subprocess.run([sys.executable, SCRIPT] + list(args), capture_output=True,
                          text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


class SmallTree:
    """Sources compiled into build/<folder>/<name>.o with a compile_commands.json
    that names them, as CMake writes it."""

    def __init__(self, base, sources):
        self.root = os.path.join(base, "src")
        self.build = os.path.join(base, "build")
        self.floors = os.path.join(base, "layers.txt")
        os.makedirs(base, exist_ok=True)
        with open(self.floors, "w", encoding="utf-8") as f:
            f.write(FLOORS)
        entries = []
        for path, code in sources.items():
            source = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(source), exist_ok=True)
            with open(source, "w", encoding="utf-8") as f:
                f.write(code)
            output = os.path.join(os.path.dirname(path), "CMakeFiles", "t.dir",
                                  os.path.basename(path) + ".o")
            os.makedirs(os.path.join(self.build, os.path.dirname(output)), exist_ok=True)
            command = [CXX, "-O0", "-c", "-o", output, source]
            subprocess.run(command, cwd=self.build, check=True, timeout=120)
            entries.append({"directory": self.build, "command": " ".join(command),
                            "file": source})
        with open(os.path.join(self.build, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump(entries, f)

    def check(self):
        return run_check("--root", self.root, "--build", self.build, "--floors", self.floors)

    def figures(self):
        """The house figures of the tree, its floor file where they read it."""
        os.makedirs(os.path.join(self.root, "scripts"), exist_ok=True)
        shutil.copy(self.floors, os.path.join(self.root, "scripts", "layers.txt"))
        for script in ("check-layers.py", "check-links.py"):
            shutil.copy(os.path.join(ROOT, "scripts", script),
                        os.path.join(self.root, "scripts", script))
        done = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "house-figures.py"),
                               "--root", self.root, "--build", self.build],
                              capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout + done.stderr


class CheckLinksTest(unittest.TestCase):
    def setUp(self):
        temp = tempfile.TemporaryDirectory(prefix="tg-links-")
        self.addCleanup(temp.cleanup)
        self.base = temp.name

    def test_the_build_passes(self):
        code, out = run_check("--root", ROOT, "--build", BUILD)
        self.assertEqual(code, 0, out)

    def test_allowed_uses_pass(self):
        code, out = SmallTree(self.base, SOURCES).check()
        self.assertEqual(code, 0, out)

    def test_a_use_by_hand_breaking_the_floors_fails_by_name(self):
        sources = dict(SOURCES)
        sources.update({path: code for path, code, _ in BREAKS})
        code, out = SmallTree(self.base, sources).check()
        self.assertEqual(code, 1, out)
        for path, _, pair in BREAKS:
            with self.subTest(path=path):
                lines = out.splitlines()
                self.assertIn(pair, lines, out)
                # The pair's symbol and the file that uses it, on the next line.
                following = lines[lines.index(pair) + 1]
                self.assertTrue(following.startswith("    ") and following.endswith(path),
                                following)
        self.assertIn(f"check-links: {len(BREAKS)} pair(s) of folders", out)
        self.assertNotIn("tests/t.cpp", out)

    def test_a_sibling_reached_through_another_is_named_on_its_own_line(self):
        # y's inline code calls z, so x's object needs z: without z on x's may
        # line the arrow from x to z breaks the floors, though x may use y.
        tree = SmallTree(self.base, SOURCES)
        with open(tree.floors, "w", encoding="utf-8") as f:
            f.write(FLOORS.replace("may mid/x mid/y mid/z\n", "may mid/x mid/y\n"))
        code, out = tree.check()
        self.assertEqual(code, 1, out)
        self.assertIn("mid/x (floor 2) uses symbols of a sibling it may not use, mid/z (floor 2):",
                      out)
        self.assertIn("check-links: 1 pair(s) of folders", out)

    def test_may_lines_that_run_round_are_refused(self):
        tree = SmallTree(self.base, SOURCES)
        for ring in ("may mid/z mid/y\n", "may mid/z mid/x\n"):
            with self.subTest(ring=ring):
                with open(tree.floors, "w", encoding="utf-8") as f:
                    f.write(FLOORS + ring)
                code, out = tree.check()
                self.assertEqual(code, 2, out)
                self.assertIn("the may lines run round", out)

    def test_the_house_figures_count_what_the_check_fails_on(self):
        sources = dict(SOURCES)
        sources.update({path: code for path, code, _ in BREAKS})
        tree = SmallTree(self.base, sources)
        code, out = tree.check()
        self.assertEqual(code, 1, out)
        code, figures = tree.figures()
        self.assertEqual(code, 0, figures)
        self.assertRegex(figures, rf"link arrows between folders: \d+ arrows from {len(sources) - 1} "
                                  rf"objects, {len(BREAKS)} running up or sideways")
        # Without the breaks both say none.
        tree = SmallTree(os.path.join(self.base, "clean"), SOURCES)
        code, out = tree.check()
        self.assertEqual(code, 0, out)
        code, figures = tree.figures()
        self.assertIn(" 0 running up or sideways", figures)

    def test_a_build_without_objects_is_refused(self):
        tree = SmallTree(self.base, {"low/low.cpp": SOURCES["low/low.cpp"]})
        os.remove(os.path.join(tree.build, "low", "CMakeFiles", "t.dir", "low.cpp.o"))
        code, out = tree.check()
        self.assertEqual(code, 2, out)
        self.assertIn("no product object built", out)
        code, out = run_check("--root", tree.root, "--build", self.base, "--floors", tree.floors)
        self.assertEqual(code, 2, out)
        self.assertIn("compile_commands.json", out)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1))
    BUILD = os.path.abspath(sys.argv.pop(1))
    CXX = sys.argv.pop(1)
    SCRIPT = os.path.join(ROOT, "scripts", "check-links.py")
    unittest.main()
