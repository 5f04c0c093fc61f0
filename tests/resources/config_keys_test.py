#!/usr/bin/env python3
"""Tests of the configuration key check (scripts/config-keys.py).

    config_keys_test.py SOURCE_ROOT

The example configuration (resources/tollgar.cfg.example) names every key the
programs read, and nothing else. Then each case plants a read of a new key in
a copy of the product code in a temporary folder (the tree itself is never
written), in each form the code reads keys in, and the check must fail and
name the key; a key the example names that nothing reads fails too.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = None
SCRIPT = None
EXAMPLE = os.path.join("resources", "tollgar.cfg.example")


def run_check(root):
    done = subprocess.run(
        [sys.executable, SCRIPT, "--root", root, "--check", os.path.join(root, EXAMPLE)],
        capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


class ConfigKeysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="tg-config-keys-")
        cls.copy = cls.temp.name
        keep = shutil.ignore_patterns("*.txt", "*.md", "*.sh", "*.py", "*.wav", "*.json")
        for top in ("platform", "foundation", "database", "devices", "messages", "engine",
                    "drivers", "commands", "desktop", "server"):
            shutil.copytree(os.path.join(ROOT, top), os.path.join(cls.copy, top), ignore=keep)
        os.makedirs(os.path.join(cls.copy, "resources"))
        shutil.copy(os.path.join(ROOT, EXAMPLE), os.path.join(cls.copy, EXAMPLE))

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def plant(self, path, text):
        """Appends the text to a copied file, until the test's clean-up."""
        full = os.path.join(self.copy, path)
        with open(full, encoding="utf-8") as f:
            before = f.read()
        with open(full, "a", encoding="utf-8") as f:
            f.write(text)

        def restore():
            with open(full, "w", encoding="utf-8") as f:
                f.write(before)
        self.addCleanup(restore)

    def test_the_example_names_every_key_read_and_no_other(self):
        code, out = run_check(ROOT)
        self.assertEqual(code, 0, out)
        code, out = run_check(self.copy)
        self.assertEqual(code, 0, out)

    def test_a_key_read_in_any_form_must_be_named(self):
        cases = [
            ("a literal", "foundation/log.cpp",
             'int planted() { return config_get_int(nullptr, "PLANTED_LITERAL", 0); }\n',
             "PLANTED_LITERAL"),
            ("the main file by name", "foundation/log.cpp",
             'int planted() { return config_get_int("\\\\tollgar.cfg", "PLANTED_NAMED", 0); }\n',
             "PLANTED_NAMED"),
            ("a constant", "engine/node/hardware_sync.cpp",
             'constexpr const char* kPlantedKey = "PLANTED_CONSTANT";\n'
             'int planted() { char v[9]; return config_get_key(nullptr, kPlantedKey, v, 9); }\n',
             "PLANTED_CONSTANT"),
            ("a helper's parameter", "commands/executors/loop_steps.cpp",
             'int planted_flag(int fallback, const char* key) {\n'
             '    return config_get_int(nullptr, key, fallback);\n}\n'
             'int planted() { return planted_flag(1, "PLANTED_HELPER"); }\n',
             "PLANTED_HELPER"),
            ("a row's member", "desktop/bridge.cpp",
             'struct PlantedRow { const char* key; int width; };\n'
             'const PlantedRow kPlantedRows[] = {{"PLANTED_ROW", kPlantedWidth}};\n'
             'int planted() { char v[9]; return config_get_key(nullptr, kPlantedRows[0].key, v, 9)'
             ' + config_get_key(nullptr, r.key, v, 9); }\n',
             "PLANTED_ROW"),
        ]
        for form, path, text, key in cases:
            with self.subTest(form=form):
                self.plant(path, text)
                code, out = run_check(self.copy)
                self.assertEqual(code, 1, out)
                self.assertIn(f"key {key} is read ({path}) but not named", out)
                self.doCleanups()

    def test_a_key_of_another_file_is_not_one_of_tollgar_cfg(self):
        self.plant("foundation/log.cpp",
                   'int planted() { return config_get_int("\\\\alias.cfg", "PLANTED_ALIAS", 0); }\n')
        code, out = run_check(self.copy)
        self.assertEqual(code, 0, out)

    def test_a_key_nothing_reads_fails(self):
        self.plant(EXAMPLE, "# Nothing reads this.\n#PLANTED_UNREAD 1\n")
        code, out = run_check(self.copy)
        self.assertEqual(code, 1, out)
        self.assertIn("key PLANTED_UNREAD is named but nothing reads it", out)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv[1])
    SCRIPT = os.path.join(ROOT, "scripts", "config-keys.py")
    unittest.main(argv=sys.argv[:1], verbosity=2)
