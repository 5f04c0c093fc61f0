#!/usr/bin/env python3
"""Tests of the layer check (scripts/check-layers.py).

    check_layers_test.py SOURCE_ROOT

The real tree must pass. Then each case plants one include in a copy of the
product code in a temporary folder (the tree itself is never written) and the
check must fail, exit 1, and name the file, the line and the include; a sibling
that its floor's "may" line allows, and an include of a lower floor, must pass.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = None
SCRIPT = None


def run_check(root, floors=None):
    args = [sys.executable, SCRIPT, "--root", root]
    if floors:
        args += ["--floors", floors]
    done = subprocess.run(args, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


class CheckLayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A copy of the product code and the floor file only: what the check reads.
        cls.temp = tempfile.TemporaryDirectory(prefix="tg-layers-")
        cls.copy = cls.temp.name
        keep = shutil.ignore_patterns("*.txt", "*.md", "*.sh", "*.py", "*.wav", "*.json")
        for top in ("platform", "foundation", "database", "devices", "messages", "engine",
                    "drivers", "commands", "desktop", "server"):
            shutil.copytree(os.path.join(ROOT, top), os.path.join(cls.copy, top), ignore=keep)
        os.makedirs(os.path.join(cls.copy, "scripts"))
        shutil.copy(os.path.join(ROOT, "scripts", "layers.txt"),
                    os.path.join(cls.copy, "scripts", "layers.txt"))

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def plant(self, path, include):
        """Appends the include to a copied file; returns its line number and
        a function that takes the line away again."""
        full = os.path.join(self.copy, path)
        with open(full, encoding="utf-8") as f:
            before = f.read()
        with open(full, "a", encoding="utf-8") as f:
            f.write(f'#include "{include}"\n')
        line = before.count("\n") + 1
        def restore():
            with open(full, "w", encoding="utf-8") as f:
                f.write(before)

        self.addCleanup(restore)
        return line

    def first_file(self, folder):
        for where, dirs, files in sorted(os.walk(os.path.join(self.copy, folder))):
            for name in sorted(files):
                if name.endswith(".cpp"):
                    return os.path.relpath(os.path.join(where, name), self.copy)
        self.fail(f"no source file in {folder}")

    def test_the_tree_passes(self):
        code, out = run_check(ROOT)
        self.assertEqual(code, 0, out)
        code, out = run_check(self.copy)
        self.assertEqual(code, 0, out)

    def test_a_planted_include_fails_by_name(self):
        # (file that includes, header it includes, what the report says)
        cases = [
            ("engine/state/node_state.cpp", "engine/node/banner_main.h", "a higher floor"),
            ("engine/media/sound_queue.cpp", "engine/inputs/input_reader.h",
             "a sibling it may not use"),
            ("foundation/log.cpp", "engine/hardware/hardware_list.h", "a higher floor"),
            ("server/server.cpp", "desktop/window_message.h", "a sibling it may not use"),
            ("database/link/tio.h", "database/isam/isam.h", "a sibling it may not use"),
            # The command engine's floors: the speech road stands below the
            # executors, and the launch road below them too.
            ("commands/voice/device_files.cpp", "commands/executors/loop_steps.h",
             "a higher floor"),
            ("commands/launch/cap_events.cpp", "commands/executors/message_executors.h",
             "a higher floor"),
            # The table families stand on floors: the messages may not reach
            # the voice records above them.
            ("database/tables/messages/bann.cpp", "database/tables/voice/voice.h",
             "a higher floor"),
            # The ground floor of the tables: the records stand below the
            # link and the engines, which stand below the table modules; none
            # reaches back up (the link gets the buffers it carries from the
            # modules that own them).
            ("database/records/key_defs.cpp", "database/link/tio.h", "a higher floor"),
            ("database/link/text_record.cpp", "database/tables/system/syspa.h",
             "a higher floor"),
            ("database/isam/sqlite_engine.cpp", "database/tables/core/table_support.h",
             "a higher floor"),
            ("database/system_switches.cpp", "database/tables/system/syspa.h",
             "a higher floor"),
            # The drivers and the command engine are kept apart on every floor,
            # the lower one included.
            ("commands/loop/server_dispatch.cpp", "drivers/signs/alpha_sign.h",
             "a folder kept apart from it"),
            ("drivers/signs/alpha_sign.cpp", "commands/voice/device_files.h",
             "a folder kept apart from it"),
        ]
        for path, include, kind in cases:
            with self.subTest(path=path, include=include):
                self.assertTrue(os.path.exists(os.path.join(ROOT, include)), include)
                line = self.plant(path, include)
                code, out = run_check(self.copy)
                self.assertEqual(code, 1, out)
                self.assertIn(f'{path}:{line}: #include "{include}"', out)
                self.assertIn(kind, out)
                self.assertEqual(len([l for l in out.splitlines() if l.startswith(path)]), 1, out)
                self.doCleanups()

    def test_lower_floors_and_allowed_siblings_pass(self):
        cases = [
            ("engine/node/banner_main.cpp", "engine/state/node_state.h"),
            ("engine/inputs/input_reader.cpp", "database/link/tio.h"),
            # The table modules (in whichever sub-folder) stand above the link.
            (self.first_file("database/tables"), "database/link/tio.h"),
            # The device family stands above the system family.
            ("database/tables/devices/input.cpp", "database/tables/system/wtc.h"),
            # Every floor of the table layer reads the records.
            ("database/isam/sqlite_engine.cpp", "database/records/wtc_record.h"),
            # The loop stands above the clients and the executors.
            ("commands/loop/server_countdown.cpp", "commands/clients/client_sync.h"),
            ("commands/loop/server_countdown.cpp", "commands/executors/loop_steps.h"),
            # A lower floor of the command engine.
            ("commands/clients/device_requests.cpp", "commands/voice/intercom_zones.h"),
        ]
        for path, include in cases:
            with self.subTest(path=path, include=include):
                self.plant(path, include)
                code, out = run_check(self.copy)
                self.assertEqual(code, 0, out)
                self.doCleanups()

    def test_a_file_outside_every_floor_and_a_bad_floor_file_fail(self):
        stray = os.path.join(self.copy, "engine", "stray.cpp")
        with open(stray, "w", encoding="utf-8") as f:
            f.write('#include "engine/state/node_state.h"\n')
        self.addCleanup(os.remove, stray)
        code, out = run_check(self.copy)
        self.assertEqual(code, 1, out)
        self.assertIn("engine/stray.cpp: a product file in no floor's folder", out)

        # (floor file, what the refusal says)
        cases = [
            ("floor platform\nmay platform foundation\n", "foundation is on no floor"),
            ("floor platform foundation database\nfloor devices\n"
             "may platform foundation devices\n", "platform and devices are not siblings"),
            ("floor platform\nfloor foundation\napart platform engine\n",
             "engine holds no floor"),
            ("floor engine/state\nfloor engine/node\napart engine engine/node\n",
             "engine and engine/node overlap"),
            # Siblings that may use each other, directly or through others.
            ("floor platform foundation\nmay platform foundation\nmay foundation platform\n",
             "the may lines run round, foundation -> platform -> foundation"),
            ("floor a b c\nmay a b c\nmay b c\nmay c a\n", "the may lines run round"),
        ]
        for number, (text, refusal) in enumerate(cases):
            with self.subTest(floors=text):
                bad = os.path.join(self.copy, f"bad-floors-{number}.txt")
                with open(bad, "w", encoding="utf-8") as f:
                    f.write(text)
                code, out = run_check(self.copy, bad)
                self.assertEqual(code, 2, out)
                self.assertIn(refusal, out)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.getcwd()
    SCRIPT = os.path.join(ROOT, "scripts", "check-layers.py")
    unittest.main()
