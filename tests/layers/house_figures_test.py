#!/usr/bin/env python3
"""Tests of the house figures (scripts/house-figures.py).

    house_figures_test.py SOURCE_ROOT

The tree is measured whole (exit 0, every division printed). Then a small
tree planted in a temporary folder (the tree itself is never written) is
measured, and each rule counts what it says it counts: bare kind numbers,
record offset reads (in each form: a cast used at once or kept in a variable,
a C cast, a table of offsets, a helper given a number), a helper of its own
beside the home, a shared header without its threads, a long file without a
division map.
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


def run_figures(root):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root],
                          capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


class HouseFiguresTest(unittest.TestCase):
    def test_the_tree_is_measured(self):
        code, out = run_figures(ROOT)
        self.assertEqual(code, 0, out)
        for division in ("## Floors", "## Device kinds", "## Records", "## Helpers",
                         "## Sub-folders", "## Threads", "## Sizes"):
            self.assertIn(division, out)

    def test_each_rule_counts_a_planted_case(self):
        with tempfile.TemporaryDirectory(prefix="tg-figures-") as top:
            def write(path, text):
                os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
                with open(os.path.join(top, path), "w", encoding="utf-8") as f:
                    f.write(textwrap.dedent(text))

            write("scripts/layers.txt", "floor foundation\nfloor engine/a engine/b\n")
            write("scripts/include-floors.py", "import sys\n")
            write("foundation/strings.cpp", "std::string trimmed(std::string s) { return s; }\n")
            write("engine/a/kinds.cpp", """\
                // _hardware devices by kind.
                int f(_hardware* d) {
                    if (d->kind == 24) return 1;  // one
                    if (145 != kind) return 2;  // two
                    switch (d->kind) {
                        case 3: return 3;  // three
                    }
                    return bann_byte(1459);  // an offset read
                }
                std::string my_trim(std::string s) { return s; }
                """)
            write("engine/a/shared.h", "// Shared, says nothing of who calls it.\nint g();\n")
            write("engine/b/user.cpp", '#include "engine/a/shared.h"\n')
            write("engine/b/long.cpp", "// Long, with no map.\n" + "int x;\n" * 601)
            code, out = run_figures(top)
            self.assertEqual(code, 0, out)
            self.assertIn("bare device-kind comparisons: 3 on 3 lines in 1 files", out)
            self.assertIn("offset reads of records: 1 in 1 files", out)
            self.assertIn("private trim helpers: 1 definitions in 1 files", out)
            self.assertIn("shared headers that name their threads: 0 of 1", out)
            self.assertIn("product files over 600 lines without a division map: 1 of 1", out)

    def test_record_offset_reads_are_found_in_every_form(self):
        # Each line marked "read" reads a record field by its byte offset;
        # those marked "named" take the offset from the field's name, or walk
        # the record's bytes by its size, and are not counted.
        with tempfile.TemporaryDirectory(prefix="tg-figures-") as top:
            os.makedirs(os.path.join(top, "engine", "a"))
            with open(os.path.join(top, "engine", "a", "bytes.cpp"), "w") as f:
                f.write(textwrap.dedent("""\
                    // Records read as bytes.
                    bool privacy(const _syspa* s) {
                        auto* p = reinterpret_cast<const char*>(s);
                        return p[1184] ||  // read
                               p[1188];  // read
                    }
                    bool coded(const _dist& r) {
                        const unsigned char* b = (const unsigned char*)&r;
                        return *(b + 12) == 'A';  // read
                    }
                    constexpr int kOptionBytes[] = {812, 923};
                    void clear(_staff* s) {
                        for (int o : kOptionBytes) reinterpret_cast<uint8_t*>(s)[o] = 0;  // read
                    }
                    char* text_at(_bann& b, int offset) {
                        return reinterpret_cast<char*>(&b) + offset;
                    }
                    void texts(_bann& b) {
                        text_at(b, 276)[0] = 0;  // read
                        text_at(b, offsetof(_bann, dbn_code_276))[0] = 0;  // named
                    }
                    int speed() {
                        const _bann* m = db_bann_record();
                        const int speed = reinterpret_cast<const uint8_t*>(m)[280];  // read
                        return speed + reinterpret_cast<const uint8_t*>(m)[
                            offsetof(_bann, dbn_speed)];  // named
                    }
                    size_t packed(const _wtc& rec) {
                        const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
                        size_t n = sizeof rec;
                        while (n > 0 && bytes[n - 1] == 0) --n;  // named
                        return n;
                    }
                    #define TG_B(field) int(offsetof(_bann, field))
                    constexpr int kNamedBytes[] = {TG_B(dbn_opt_73[0]), TG_B(dbn_speed)};
                    void named_rows(_bann* b) {
                        for (int o : kNamedBytes) reinterpret_cast<uint8_t*>(b)[o] = 0;  // named
                    }
                    int text(const char* buffer) {
                        const unsigned char* in = reinterpret_cast<const unsigned char*>(buffer);
                        return in[2];  // named: a text, no record
                    }
                    """))
            done = subprocess.run([sys.executable, SCRIPT, "--root", top, "--detail"],
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn("offset reads of records: 6 in 1 files", done.stdout)
            with open(os.path.join(top, "engine", "a", "bytes.cpp")) as f:
                planted = f.read().splitlines()
            reads = [n for n, line in enumerate(planted, 1) if line.endswith("// read")]
            listed = [int(m) for m in re.findall(r'engine/a/bytes\.cpp:(\d+):', done.stdout)]
            self.assertEqual(sorted(set(listed)), reads, done.stdout)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.getcwd()
    SCRIPT = os.path.join(ROOT, "scripts", "house-figures.py")
    unittest.main()
