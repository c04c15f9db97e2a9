#!/usr/bin/env python3
"""The layer check on small trees of its own: each case builds a src/ of a few
files and their objects, and the check must pass or name the fault."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_layers.py")


def run_check(files):
    """Writes files (path under src/ -> text), compiles the .cpp ones, runs the check: (status, output)."""
    with tempfile.TemporaryDirectory() as top:
        src, obj = os.path.join(top, "src"), os.path.join(top, "obj")
        for path, text in files.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        for path in files:
            if path.endswith(".cpp"):
                out = os.path.join(obj, path + ".o")
                os.makedirs(os.path.dirname(out), exist_ok=True)
                subprocess.run(["g++", "-c", "-I", src, os.path.join(src, path), "-o", out], check=True)
        done = subprocess.run([sys.executable, CHECK, src, obj], capture_output=True, text=True)
        return done.returncode, done.stdout


GOOD = {
    "state.h": "extern int shared;\n",
    "state.cpp": '#include "state.h"\nint shared;\n',
    "platform/pads.h": "int pads();\n",
    "platform/pads.cpp": '#include "platform/pads.h"\n#include "state.h"\nint pads() { return shared; }\n',
    "menu/menu.cpp": '#include "platform/pads.h"\nint menu() { return pads(); }\n',
}


class LayerCheck(unittest.TestCase):
    def test_uses_that_run_down_pass(self):
        status, out = run_check(GOOD)
        self.assertEqual(status, 0, out)
        self.assertIn("menu -> platform", out)

    def test_faults_are_refused_and_named(self):
        cases = [
            ("an include that runs up",
             {"platform/sound.cpp": '#include "menu/menu.h"\n', "menu/menu.h": "constexpr int ITEMS = 6;\n"},
             "runs up a layer: platform -> menu (platform/sound.cpp includes menu/menu.h)"),
            ("a call that runs up without an include",
             {"platform/sound.cpp": "int menu();\nint sound() { return menu(); }\n"},
             "runs up a layer: platform -> menu (platform uses _Z4menuv)"),
            ("a root file that uses a folder",
             {"version.cpp": '#include "platform/pads.h"\nint v() { return pads(); }\n'},
             "runs up a layer: /version -> platform"),
            ("a folder that is not a layer",
             {"extras/x.cpp": '#include "state.h"\nint x() { return shared; }\n'},
             "not a layer: extras"),
            ("uses each way between two layers, a circle",
             {"data/a.cpp": '#include "platform/pads.h"\nint a() { return pads(); }\nint data_thing() { return 1; }\n',
              "platform/b.cpp": "int data_thing();\nint b() { return data_thing(); }\n"},
             "circle: data -> platform -> data"),
        ]
        for what, extra, expected in cases:
            with self.subTest(what):
                status, out = run_check({**GOOD, **extra})
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
