#!/usr/bin/env python3
"""Tests of the walk measure (scripts/walk.py).

    walk_test.py SOURCE_ROOT

The tree's own routes (scripts/walks/*.txt) must hold: every stop defined in
its file. Then routes planted in a temporary folder, over a small tree of
their own (the tree itself is never written): a stop its file only calls or
declares, or a file that is gone, fails with exit 1 naming the stop; a route
that holds is measured (stops, rooms, folders, returns, steps up, crossings
of the engine/drivers wall).
"""

import glob
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = None
SCRIPT = None


def run_walk(root, *routes):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root, *routes],
                          capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


class WalkTest(unittest.TestCase):
    def test_the_tree_routes_hold(self):
        routes = sorted(glob.glob(os.path.join(ROOT, "scripts", "walks", "*.txt")))
        self.assertTrue(routes)
        code, out = run_walk(ROOT, *routes)
        self.assertEqual(code, 0, out)
        self.assertNotIn("not defined", out)

    def test_planted_routes(self):
        with tempfile.TemporaryDirectory(prefix="tg-walk-") as top:
            def write(path, text):
                os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
                with open(os.path.join(top, path), "w", encoding="utf-8") as f:
                    f.write(textwrap.dedent(text))

            write("scripts/layers.txt", "floor low\nfloor high\n")
            write("low/a.cpp", """\
                // hands_on() is only named in this comment
                int start(int x) { return x; }
                int hands_on(int);
                int Loop::run(const char* text,
                              int n) const {
                    return go(n);
                }
                """)
            write("high/b.cpp", "void up()\n{\n    start(1);\n}\n")
            write("good.txt", "# a comment\nlow/a.cpp::start\nhigh/b.cpp::up\n"
                              "low/a.cpp::run\n")
            write("bad.txt", "low/a.cpp::hands_on\nlow/a.cpp::go\nlow/gone.cpp::start\n"
                             "low/a.cpp\n")
            code, out = run_walk(top, os.path.join(top, "good.txt"))
            self.assertEqual(code, 0, out)
            self.assertIn("good.txt: 3 stops, 2 rooms, 2 folders, 1 returns to a room, "
                          "1 steps up a floor", out)
            # Engine to drivers and back is two crossings; a stop elsewhere
            # between them breaks none.
            write("engine/e.cpp", "void hand() {}\n")
            write("drivers/d.cpp", "void show() {}\n")
            write("wall.txt", "engine/e.cpp::hand\ndrivers/d.cpp::show\nengine/e.cpp::hand\n"
                              "low/a.cpp::start\ndrivers/d.cpp::show\n")
            code, out = run_walk(top, os.path.join(top, "wall.txt"))
            self.assertEqual(code, 0, out)
            self.assertIn("2 crossings of the engine/drivers wall", out)
            code, out = run_walk(top, os.path.join(top, "bad.txt"))
            self.assertEqual(code, 1, out)
            for stop in ("low/a.cpp::hands_on", "low/a.cpp::go",
                         "low/gone.cpp::start (no such file)", "low/a.cpp (not path::function)"):
                self.assertIn("not defined in its file: " + stop, out)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.getcwd()
    SCRIPT = os.path.join(ROOT, "scripts", "walk.py")
    unittest.main()
